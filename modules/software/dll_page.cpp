/*
 * Runs the page that lists the DLLs of the current device. Refresh fills m_list through
 * CollectDlls and shows its model in the virtual list; sorting, paths, existence checks and
 * deletion go through the inventory in m_list. That inventory can be null, so most handlers test
 * it first. Option and column changes end in a full Refresh, and the Properties command follows
 * the selection.
 */
#include "modules/software/dll_page.h"

#include <wx/menu.h>
#include <wx/stattext.h>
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
#include "framework/option_dialog.h"
#include "framework/virtual_list_ctrl.h"
#include "modules/software/file_property_sheet.h"
#include "modules/software/software_find.h"
#include "modules/software/software_modules.h"
#include "platform/current_device.h"
#include "report/module_report.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "resources/string_table.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

// Saving and loading the widths in Activate must use the same code.
constexpr const wchar_t* kWidthsCode = L"dcw";
constexpr const wchar_t* kDeleteQuestion = L"Are you sure you want to delete this file?";
constexpr const wchar_t* kDeleteText = L"Delete";  // string 65022
// Label row under the list, in dialog units.
constexpr int kLabelRowHeight = 11;

// In dialog units the list takes the top 136 of 148, and the two labels share the row at 138: the
// total from 2 to 92, the count from 92 to 159, aligned right.
DialogTemplate DllTemplate() {
  DialogTemplate t;
  t.id = CDllPage::kTemplate;
  t.w = 161;
  t.h = 148;
  t.controls = {
      Ctl(CDllPage::kListId, ControlKind::ListView, L"", 0, 0, 161, 136),
      Ctl(CDllPage::kTotalId, ControlKind::Static, L"", 2, 138, 90, 9),
      Ctl(CDllPage::kCountId, ControlKind::Static, L"", 92, 138, 67, 9, style::kRight),
  };
  return t;
}

const DialogTemplateRegistration kTemplateRegistration(DllTemplate);
const PageRegistration kRegistration(kDlls, [] { return std::make_unique<CDllPage>(); });

// Returns null without a current device; Refresh passes that on to CollectDlls.
ce::FileSystem* DeviceFileSystem() {
  ce::DeviceImage* device = ce::CurrentDevice();
  return device ? &device->GetFileSystem() : nullptr;
}

}  // namespace

// Requests the list control as a CVirtualListCtrl, the type OnInitDialog later fetches it as.
CDllPage::CDllPage() : CModulePage(kTemplate) { BuildControlAs<CVirtualListCtrl>(kListId); }
CDllPage::~CDllPage() = default;

void CDllPage::OnInitDialog() {
  // Read before any refresh, because Refresh hands this setting to CollectDlls.
  m_bHideRom = ReadDllHideRom(SuiteRegistry());
  m_pList = ControlAs<CVirtualListCtrl>(kListId);
  m_pList->SetModel(&m_model);
  m_pList->SetRowImages(ui::SharedSmallImages());
  m_pList->SetSortHandler([this](int field, int direction) {
    // Before the first refresh there may be no inventory, and a tap on a column header then does
    // nothing.
    if (m_list.inventory) m_list.inventory->Sort(m_model, field, direction);
  });
  BuildColumns();

  BindListPageEvents(*this, *m_pList,
                     {[this] { UpdatePropertiesCommand(); }, [this](int row) { OnDoubleTap(row); },
                      [this](const wxPoint& at) { OnContextMenu(at); }});
  LayOutListAboveLabels(*this, *m_pList, kTotalId, kCountId, kLabelRowHeight);
}

// The model gets its fields first, as the control then builds its columns from the model.
void CDllPage::BuildColumns() {
  std::wstring order;
  ReadColumnOrder(DllModule().columns, order);
  SetUpDllColumns(m_model, order);
  m_pList->BuildColumns();
}

void CDllPage::SetLabel(int id, const std::wstring& text) { SetPageLabel(*this, id, text); }

std::wstring CDllPage::LabelText(int id) const { return PageLabelText(*this, id); }

void CDllPage::Refresh(bool reload) {
  // A call without `reload` keeps the present rows, and one before OnInitDialog has no list to
  // fill.
  if (!reload || !m_pList) return;
  m_bLoaded = true;
  wxBusyCursor wait;
  m_pList->BeginRefill();
  // The records of the old list go with the rows; a new device gets a new
  // inventory.
  CollectDlls(m_list, DeviceFileSystem(), m_bHideRom);
  // Each refill starts from this sort state again, whatever column the user had sorted by.
  m_pList->Sorting() = SortState{0, 1};
  m_pList->Reload();
  SetLabel(kCountId, DllCountText(m_model.RowCount()));
  m_pList->AutoSizeColumns();
  m_pList->EndRefill();
  SetLabel(kTotalId, DllTotalText(m_list.inventory ? m_list.inventory->TotalSize() : 0));
  UpdatePropertiesCommand();
}

// A key without a row returns false and leaves the Properties command as it was.
bool CDllPage::SelectItem(const std::wstring& key) {
  if (!SelectListRow(m_pList, DllRowOfKey(m_list, key))) return false;
  UpdatePropertiesCommand();
  return true;
}

// Leaving the page stores the column widths and entering it loads them, so changes made by the
// user survive the switch.
void CDllPage::Activate(bool active) {
  if (!active) {
    if (m_pList) m_pList->SaveWidths(kWidthsCode);
    return;
  }
  // The host has shown the module's toolbar commands.
  SetDefaultReportFileName(DllModule().report.fileName);
  UpdatePropertiesCommand();
  if (m_pList) m_pList->LoadWidths(kWidthsCode);
}

bool CDllPage::SaveReport(int, int format, const std::wstring& path, std::wstring& title) {
  return SaveModuleReport(DllModule().report, m_list, format, path, title);
}

void CDllPage::UpdatePropertiesCommand() {
  EnableCommand(cmd::kProperties, m_model.Selection() >= 0);
}

// Gives an empty path when there is no such row, no record or no inventory.
std::wstring CDllPage::RowPath(int row) const {
  const auto* record = row >= 0 ? m_model.RecordAt(static_cast<std::size_t>(row)) : nullptr;
  return record && m_list.inventory ? m_list.inventory->FullPath(*record) : std::wstring();
}

void CDllPage::OpenProperties(int row) {
  const auto* record = row >= 0 ? m_model.RecordAt(static_cast<std::size_t>(row)) : nullptr;
  // A library deleted behind the list's back has nothing to show.
  if (!record || !m_list.inventory || !m_list.inventory->PathExists(*record)) return;
  ShowFileProperties(m_list.inventory->FullPath(*record), GetWindow());
}

void CDllPage::ShowProperties() { OpenProperties(m_model.Selection()); }

void CDllPage::OnDoubleTap(int row) { OpenProperties(row); }

void CDllPage::ShowOptions() {
  // If the dialog is not confirmed, the setting is not read again and the list stays as it is.
  if (!RunOptionDialog(GetWindow(), kDlls)) return;
  // The dialog stored its check box as hr4.
  m_bHideRom = ReadDllHideRom(SuiteRegistry());
  Refresh(true);
}

void CDllPage::Customize() {
  if (RunColumnCustomizeDlg(GetWindow(), DllModule().columns)) RebuildColumns();
}

// The old rows are removed before the columns change, so they are never drawn under new columns.
// Freeze hides the steps in between and needs its matching Thaw.
void CDllPage::RebuildColumns() {
  m_pList->Freeze();
  m_model.Clear();
  m_pList->Reload();
  BuildColumns();
  Refresh(true);
  m_pList->Thaw();
  m_pList->Refresh();
}

void CDllPage::OnContextMenu(const wxPoint& at) {
  if (m_model.Selection() < 0) return;
  wxMenu menu;
  menu.Append(ui::WxId(kMenuProperties), LoadString(IDS_PROPERTIES));
  menu.AppendSeparator();
  menu.Append(ui::WxId(kMenuDelete), kDeleteText);
  const int chosen = m_pList->GetPopupMenuSelectionFromUser(menu, at);
  // A menu closed without a choice gives wxID_NONE. Other results are wx ids and are mapped back
  // to the suite's ids, the reverse of the WxId calls above.
  if (chosen != wxID_NONE) OnContextCommand(ui::SuiteId(chosen));
}

void CDllPage::OnContextCommand(int command) {
  const int row = m_model.Selection();
  const auto* record = row >= 0 ? m_model.RecordAt(static_cast<std::size_t>(row)) : nullptr;
  // Checked for both commands, so a file that has vanished since the refresh gets neither a
  // property sheet nor the delete question.
  if (!record || !m_list.inventory || !m_list.inventory->PathExists(*record)) return;
  if (command == kMenuProperties) OpenProperties(row);
  if (command == kMenuDelete) DeleteRow(row);
}

// Uses the inventory without a test, so callers have to make sure it exists, as OnContextCommand
// does. Any answer but Yes leaves the file alone.
void CDllPage::DeleteRow(int row) {
  if (SuiteMessageBox(kDeleteQuestion, L"", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  if (!m_list.inventory->DeleteRow(m_model, static_cast<std::size_t>(row))) {
    // Comes directly after the failed deletion, before another call can replace the last error.
    ShowLastError();
    return;
  }
  // The count and total keep the last refresh's values.
  m_pList->Reload();
  // The deleted row was the selected one, so the command's state is worked out again.
  UpdatePropertiesCommand();
}

}  // namespace korvane
