/*
 * Shows the registered controls in a sortable list, with the total size and the count below it.
 * OnInitDialog has to run first, because it finds the list control and gives it the model. Refresh
 * then resets the sorting and the row images and lets CollectActiveX fill the model, which asks
 * the list for icons on the way. The command, a double tap and the context menu all reach the file
 * properties through OpenProperties. Column widths are loaded on the first activation and saved on
 * deactivation and destruction.
 */
#include "modules/software/activex_page.h"

#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/wx.h>

#include "common/module_ids.h"
#include "common/suite_services.h"
#include "framework/column_customize_dlg.h"
#include "framework/column_set.h"
#include "framework/dialog_builder.h"
#include "framework/frame_commands.h"
#include "framework/icon_list_ctrl.h"
#include "framework/list_page_wx.h"
#include "modules/software/file_property_sheet.h"
#include "modules/software/software_find.h"
#include "modules/software/software_modules.h"
#include "platform/current_device.h"
#include "platform/device_image.h"
#include "platform/filesystem.h"
#include "report/module_report.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "resources/string_table.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

constexpr const wchar_t* kWidthsCode = L"acw";
// Label row under the list, in dialog units.
constexpr int kLabelRowHeight = 11;

DialogTemplate ActiveXTemplate() {
  DialogTemplate t;
  t.id = CActiveXPage::kTemplate;
  t.w = 161;
  t.h = 148;
  t.controls = {
      Ctl(CActiveXPage::kListId, ControlKind::ListView, L"", 0, 0, 161, 136),
      Ctl(CActiveXPage::kTotalId, ControlKind::Static, L"", 2, 138, 90, 9),
      Ctl(CActiveXPage::kCountId, ControlKind::Static, L"", 92, 138, 67, 9, style::kRight),
  };
  return t;
}

const DialogTemplateRegistration kTemplateRegistration(ActiveXTemplate);
const PageRegistration kRegistration(kActiveX, [] { return std::make_unique<CActiveXPage>(); });

// Null when no device is current. CollectActiveX accepts that and gives the controls size 0, while
// OpenProperties shows nothing.
ce::FileSystem* DeviceFileSystem() {
  ce::DeviceImage* device = ce::CurrentDevice();
  return device ? &device->GetFileSystem() : nullptr;
}

}  // namespace

CActiveXPage::CActiveXPage() : CModulePage(kTemplate) { BuildControlAs<CIconListCtrl>(kListId); }

CActiveXPage::~CActiveXPage() {
  // The pointer stays null when OnInitDialog never ran, and then there are no widths to save.
  if (!m_pList) return;
  m_pList->SaveWidths(kWidthsCode);
  // The records go before the window does; the list must not paint them.
  m_pList->SetModel(nullptr);
}

void CActiveXPage::OnInitDialog() {
  m_pList = ControlAs<CIconListCtrl>(kListId);
  m_pList->SetModel(&m_model);
  m_pList->SetSortHandler(
      [this](int field, int direction) { SortActiveX(m_model, field, direction); });
  BuildColumns();

  BindListPageEvents(*this, *m_pList,
                     {[this] { UpdatePropertiesCommand(); }, [this](int row) { OnDoubleTap(row); },
                      [this](const wxPoint& at) { OnContextMenu(at); }});
  LayOutListAboveLabels(*this, *m_pList, kTotalId, kCountId, kLabelRowHeight);
}

// The model must have its fields and column map before the list control builds its columns from
// them.
void CActiveXPage::BuildColumns() {
  std::wstring order;
  ReadColumnOrder(ActiveXModule().columns, order);
  SetUpActiveXColumns(m_model, order);
  m_pList->BuildColumns();
}

void CActiveXPage::SetLabel(int id, const std::wstring& text) { SetPageLabel(*this, id, text); }

std::wstring CActiveXPage::LabelText(int id) const { return PageLabelText(*this, id); }

// Without `reload` nothing happens, so the rows of the last walk stay.
void CActiveXPage::Refresh(bool reload) {
  if (!reload || !m_pList) return;
  wxBusyCursor wait;
  m_pList->Freeze();
  // The rows come back in walk order: no column is sorted any more.
  m_pList->Sorting() = SortState{0, -1};
  m_pList->Header().ShowSortArrow(false);
  // Must come before the walk, because the callback passed to CollectActiveX adds images to the
  // list and the new rows keep the returned indexes.
  m_pList->ResetImages();
  CollectActiveX(m_list, SuiteRegistry(), DeviceFileSystem(),
                 [this](const std::wstring& server, const std::wstring& icon,
                        std::span<const FileLookup> looked) {
                   return m_pList->AddIconFromLocation(server, icon, looked);
                 });
  m_pList->Reload();
  SetLabel(kCountId, ActiveXCountText(m_model.RowCount()));
  if (!WidthsAboutToLoad()) m_pList->AutoSizeColumns();
  m_pList->Thaw();
  SetLabel(kTotalId, ActiveXTotalText(m_list.totalSize));
  UpdatePropertiesCommand();
  // Repaints at once only while this module is the current one.
  if (CurrentModuleId() == kActiveX) m_pList->Refresh();
}

// The page's first show loads the stored widths after this refresh; when
// they set every column, sizing the columns to their contents first would
// measure every text for nothing.
bool CActiveXPage::WidthsAboutToLoad() const {
  // After the first activation the stored widths are not loaded again, so a later refresh sizes
  // the columns to their contents.
  if (m_bLoaded) return false;
  const auto columns = static_cast<std::size_t>(m_pList->GetColumnCount());
  // With six columns, six stored widths skip the sizing, while five still need it.
  return StoredColumnWidthCount(SuiteRegistry(), kWidthsCode, columns) == columns;
}

bool CActiveXPage::SelectItem(const std::wstring& key) {
  if (!SelectListRow(m_pList, ControlRowOfKey(m_list, key))) return false;
  UpdatePropertiesCommand();
  return true;
}

void CActiveXPage::Activate(bool active) {
  if (!active) {
    if (m_pList) m_pList->SaveWidths(kWidthsCode);
    return;
  }
  // The host has shown the module's toolbar commands.
  SetDefaultReportFileName(ActiveXModule().report.fileName);
  UpdatePropertiesCommand();
  // The stored widths are applied once. Later activations keep the widths the list has by then.
  if (m_bLoaded) return;
  m_bLoaded = true;
  if (m_pList) m_pList->LoadWidths(kWidthsCode);
}

bool CActiveXPage::SaveReport(int, int format, const std::wstring& path, std::wstring& title) {
  return SaveModuleReport(ActiveXModule().report, m_list, format, path, title);
}

void CActiveXPage::UpdatePropertiesCommand() {
  EnableCommand(cmd::kProperties, m_model.Selection() >= 0);
}

std::wstring CActiveXPage::RowPropertiesPath(int row) const {
  // Row -1, meaning no selection, gives an empty path. A location of "ctl.dll" gives
  // "\windows\ctl.dll"; one that holds a backslash is used as it is.
  const auto* record = row >= 0 ? m_model.RecordAt(static_cast<std::size_t>(row)) : nullptr;
  return record ? ActiveXPropertiesPath(record->location) : std::wstring();
}

void CActiveXPage::OpenProperties(int row) {
  const std::wstring path = RowPropertiesPath(row);
  ce::FileSystem* fs = DeviceFileSystem();
  // A control without a server, or one whose file is not there, has
  // nothing to show.
  if (path.empty() || !fs || fs->GetFileAttributes(path) == ce::INVALID_FILE_ATTRIBUTES) return;
  ShowFileProperties(path, GetWindow());
}

void CActiveXPage::ShowProperties() { OpenProperties(m_model.Selection()); }

void CActiveXPage::OnDoubleTap(int row) { OpenProperties(row); }

void CActiveXPage::Customize() {
  if (RunColumnCustomizeDlg(GetWindow(), ActiveXModule().columns)) RebuildColumns();
}

void CActiveXPage::RebuildColumns() {
  m_pList->Freeze();
  // The old rows go before the column map changes, so the list holds no rows while its columns are
  // rebuilt. Refresh then walks the registry again.
  m_model.Clear();
  m_pList->Reload();
  BuildColumns();
  Refresh(true);
  // Refresh has its own Freeze and Thaw inside this pair. wxWidgets counts them, so painting
  // resumes only here.
  m_pList->Thaw();
  m_pList->Refresh();
}

void CActiveXPage::OnContextMenu(const wxPoint& at) {
  if (m_model.Selection() < 0) return;
  wxMenu menu;
  menu.Append(ui::WxId(kMenuProperties), LoadString(IDS_PROPERTIES));
  // Returns wxID_NONE when the menu is dismissed. Other answers are wx ids and must be mapped back
  // before OnContextCommand can compare them.
  const int chosen = m_pList->GetPopupMenuSelectionFromUser(menu, at);
  if (chosen != wxID_NONE) OnContextCommand(ui::SuiteId(chosen));
}

void CActiveXPage::OnContextCommand(int command) {
  if (command == kMenuProperties) OpenProperties(m_model.Selection());
}

}  // namespace korvane
