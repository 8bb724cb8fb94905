/*
 * Searches the current device for files that match the user's patterns and shows them in a virtual
 * list. OnInitDialog reads the patterns and the hide-ROM setting, Refresh(true) runs the search
 * into m_list, and the list control works on m_model, a reference into m_list. Actions on a row go
 * through RowRecord, whose null result means there is nothing to act on. The search object kept in
 * m_list does the sorting, path building, existence checks and deletion. Changed options or
 * columns end in a new search.
 */
#include "modules/hardware/mediafiles_page.h"

#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/wx.h>

#include "common/message_box.h"
#include "common/module_ids.h"
#include "common/shell_helpers.h"
#include "common/suite_services.h"
#include "framework/column_customize_dlg.h"
#include "framework/column_set.h"
#include "framework/dialog_builder.h"
#include "framework/frame_commands.h"
#include "framework/list_page_wx.h"
#include "framework/page_messages.h"
#include "framework/virtual_list_ctrl.h"
#include "modules/hardware/hardware_find.h"
#include "modules/hardware/hardware_modules.h"
#include "modules/hardware/search_options_dlg.h"
#include "modules/software/file_property_sheet.h"
#include "platform/current_device.h"
#include "report/module_report.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "resources/string_table.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

constexpr const wchar_t* kWidthsCode = L"mcw";
constexpr const wchar_t* kDeleteQuestion = L"Are you sure you want to delete this file?";
constexpr const wchar_t* kDeleteText = L"Delete";  // string 65022
// The list column sized to its contents after each search.
constexpr int kSizeColumn = 3;
// Label row under the list, in dialog units.
constexpr int kLabelRowHeight = 12;

// The list ends at 138 of the page's 150 units; the remaining 12 are the label row of
// kLabelRowHeight, so these numbers must change together.
DialogTemplate MediaFilesTemplate() {
  DialogTemplate t;
  t.id = CMediaFilesPage::kTemplate;
  t.w = 161;
  t.h = 150;
  t.controls = {
      Ctl(CMediaFilesPage::kListId, ControlKind::ListView, L"", 0, 0, 161, 138),
      Ctl(CMediaFilesPage::kTotalId, ControlKind::Static, L"Total size:", 2, 139, 74, 8),
      Ctl(CMediaFilesPage::kCountId, ControlKind::Static, L"", 88, 139, 67, 8, style::kRight),
  };
  return t;
}

const DialogTemplateRegistration kTemplateRegistration(MediaFilesTemplate);
const PageRegistration kRegistration(kMediaFiles,
                                     [] { return std::make_unique<CMediaFilesPage>(); });

MediaSearchSources CurrentDeviceSources() {
  ce::DeviceImage* device = ce::CurrentDevice();
  // With no device the search gets empty sources instead of being skipped, so Refresh takes the
  // same path either way.
  return device ? DeviceMediaSources(*device) : MediaSearchSources{};
}

}  // namespace

CMediaFilesPage::CMediaFilesPage() : CModulePage(kTemplate) {
  BuildControlAs<CVirtualListCtrl>(kListId);
}

CMediaFilesPage::~CMediaFilesPage() {
  // The list is null if OnInitDialog never ran, and then there are no widths to save.
  if (!m_pList) return;
  m_pList->SaveWidths(kWidthsCode);
  // The rows go before the window does; the list must not paint them.
  m_pList->SetModel(nullptr);
}

void CMediaFilesPage::OnInitDialog() {
  m_bHideRom = ReadMediaHideRom(SuiteRegistry());
  m_pList = ControlAs<CVirtualListCtrl>(kListId);
  m_pList->SetModel(&m_model);
  m_pList->SetRowImages(ui::SystemSmallIcons());
  m_pList->SetSortHandler([this](int field, int direction) {
    // The search object can be missing, as before the first Refresh; a sort request then does
    // nothing.
    if (m_list.search) m_list.search->Sort(m_model, field, direction);
  });
  // Comes after SetModel, since the control builds its columns from the model.
  BuildColumns();
  m_patterns = ReadMediaPatterns(SuiteRegistry());

  BindListPageEvents(*this, *m_pList,
                     {[this] { UpdateRowCommands(); }, [this](int row) { OnDoubleTap(row); },
                      [this](const wxPoint& at) { OnContextMenu(at); }});
  LayOutListAboveLabels(*this, *m_pList, kTotalId, kCountId, kLabelRowHeight);
}

// The user's order goes into the model first and the control then rebuilds its columns from it.
// OnInitDialog and RebuildColumns share this step.
void CMediaFilesPage::BuildColumns() {
  std::wstring order;
  ReadColumnOrder(MediaFilesModule().columns, order);
  SetUpMediaColumns(m_model, order);
  m_pList->BuildColumns();
}

std::wstring CMediaFilesPage::LabelText(int id) const { return PageLabelText(*this, id); }

void CMediaFilesPage::Refresh(bool reload) {
  if (!reload || !m_pList) return;
  m_bLoaded = true;
  wxBusyCursor wait;
  // Must be matched by EndRefill below: the sort state, the rows and the width of the size column
  // all change in between.
  m_pList->BeginRefill();
  m_pList->Sorting() = SortState{0, 1};
  CollectMediaFiles(m_list, CurrentDeviceSources(), m_patterns, m_bHideRom);
  m_pList->Reload();
  SetPageLabel(*this, kCountId, MediaCountText(m_model.RowCount()));
  m_pList->AutoSizeColumn(kSizeColumn);
  m_pList->EndRefill();
  // The total comes from the search object, so a list without one shows a total of 0.
  SetPageLabel(*this, kTotalId, MediaTotalText(m_list.search ? m_list.search->Total() : 0));
  UpdateRowCommands();
}

bool CMediaFilesPage::SelectItem(const std::wstring& key) {
  if (!SelectListRow(m_pList, MediaRowOfKey(m_list, key))) return false;
  UpdateRowCommands();
  return true;
}

void CMediaFilesPage::Activate(bool active) {
  if (!active) {
    // Widths are written whenever the page is left, as well as in the destructor.
    if (m_pList) m_pList->SaveWidths(kWidthsCode);
    return;
  }
  // The host has shown the module's toolbar commands.
  SetDefaultReportFileName(MediaFilesModule().report.fileName);
  UpdateRowCommands();
  // Saved widths are loaded on the first activation that finds a list; later ones return here and
  // keep the widths as they are. The flag is set after this test, so an activation without a list
  // does not use up the chance.
  if (m_bWidthsLoaded || !m_pList) return;
  m_bWidthsLoaded = true;
  m_pList->LoadWidths(kWidthsCode);
}

bool CMediaFilesPage::SaveReport(int, int format, const std::wstring& path, std::wstring& title) {
  return SaveModuleReport(MediaFilesModule().report, m_list, format, path, title);
}

void CMediaFilesPage::UpdateRowCommands() {
  const bool selected = m_model.Selection() >= 0;
  EnableCommand(cmd::kProperties, selected);
  EnableCommand(cmd::kOpen, selected);
}

const MediaFileRow* CMediaFilesPage::RowRecord(int row) const {
  // A non-null result also proves that m_list.search is set, which is why callers use it without a
  // test. The sign check keeps -1 from being cast to a huge index.
  return row >= 0 && m_list.search ? m_model.RecordAt(static_cast<std::size_t>(row)) : nullptr;
}

std::wstring CMediaFilesPage::RowPath(int row) const {
  const MediaFileRow* record = RowRecord(row);
  return record ? m_list.search->FullPath(*record) : std::wstring();
}

// A folder opens in the file explorer, a file with the shell's "open";
// ShellOpen reports a failure itself.
void CMediaFilesPage::OpenRow(int row) {
  const MediaFileRow* record = RowRecord(row);
  if (!record) return;
  ShellOpen(m_list.search->FullPath(*record), L"", m_list.search->IsFolder(*record));
}

void CMediaFilesPage::OpenProperties(int row) {
  const MediaFileRow* record = RowRecord(row);
  // A file deleted behind the list's back has nothing to show.
  if (!record || !m_list.search->PathExists(*record)) return;
  ShowFileProperties(m_list.search->FullPath(*record), GetWindow(), m_bHideRom);
}

void CMediaFilesPage::ShowProperties() { OpenProperties(m_model.Selection()); }

void CMediaFilesPage::OnDoubleTap(int row) { OpenRow(row); }

long CMediaFilesPage::OnPageMessage(int message, long, long) {
  // The result is 1 for the open message even when no row is selected and nothing opens; other
  // messages give 0.
  if (message != WM_PAGE_OPEN) return 0;
  OpenRow(m_model.Selection());
  return 1;
}

void CMediaFilesPage::ShowOptions() {
  ApplyOptions(RunSearchOptionsDlg(GetWindow(), kMediaFiles, m_patterns));
}

void CMediaFilesPage::ApplyOptions(const SearchOptionsOutcome& outcome) {
  // Either a different hide-ROM choice or the changed flag calls for a new search. If the box was
  // on and stays on and nothing else changed, the rows, the selection and the sort order are left
  // alone.
  if (outcome.hideRom == m_bHideRom && !outcome.changed) return;
  m_bHideRom = outcome.hideRom;
  Refresh(true);
}

void CMediaFilesPage::Customize() {
  // A column dialog that is not confirmed leaves columns and rows untouched.
  if (RunColumnCustomizeDlg(GetWindow(), MediaFilesModule().columns)) RebuildColumns();
}

void CMediaFilesPage::RebuildColumns() {
  // The old rows are removed, and the control told so, before the columns change, so that no row
  // is drawn against the wrong fields. The freeze spans both the empty stage and the new search.
  m_pList->Freeze();
  m_model.Clear();
  m_pList->Reload();
  BuildColumns();
  Refresh(true);
  m_pList->Thaw();
  m_pList->Refresh();
}

void CMediaFilesPage::OnContextMenu(const wxPoint& at) {
  if (m_model.Selection() < 0) return;
  wxMenu menu;
  menu.Append(ui::WxId(kMenuOpen), LoadString(IDS_OPEN));
  menu.AppendSeparator();
  menu.Append(ui::WxId(kMenuProperties), LoadString(IDS_PROPERTIES));
  menu.AppendSeparator();
  menu.Append(ui::WxId(kMenuDelete), kDeleteText);
  const int chosen = m_pList->GetPopupMenuSelectionFromUser(menu, at);
  // A dismissed menu gives wxID_NONE; a chosen toolkit id is mapped back to the kMenu values
  // before it is compared.
  if (chosen != wxID_NONE) OnContextCommand(ui::SuiteId(chosen));
}

void CMediaFilesPage::OnContextCommand(int command) {
  const int row = m_model.Selection();
  const MediaFileRow* record = RowRecord(row);
  // A file that has gone since the search: nothing happens.
  if (!record || !m_list.search->PathExists(*record)) return;
  if (command == kMenuOpen) OpenRow(row);
  if (command == kMenuProperties) OpenProperties(row);
  if (command == kMenuDelete) DeleteRow(row);
}

// The row stays in the list until the next search.
void CMediaFilesPage::DeleteRow(int row) {
  // The row must have a record: OnContextCommand has checked that, and the dereference below does
  // not repeat the test. An answer other than Yes leaves the file alone.
  if (SuiteMessageBox(kDeleteQuestion, L"", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  if (!m_list.search->DeleteFile(*RowRecord(row))) ShowLastError();
}

}  // namespace korvane
