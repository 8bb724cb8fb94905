/*
 * Shows either all databases or the mounted volumes of the device in one virtual list, with two
 * radio buttons to switch and two labels for count and total size. m_list.mode decides the
 * columns, the visible total, the saved widths, the report and whether Properties applies. SetMode
 * changes it, empties the list, rebuilds the columns and then collects again through Refresh,
 * which fills m_list and shows its rows through m_model.
 */
#include "modules/software/database_page.h"

#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/utils.h>
#include <wx/wx.h>

#include "common/message_box.h"
#include "common/module_ids.h"
#include "framework/control_rows_wx.h"
#include "framework/dialog_builder.h"
#include "framework/frame_commands.h"
#include "framework/list_page_wx.h"
#include "framework/virtual_list_ctrl.h"
#include "modules/software/database_properties_dlg.h"
#include "modules/software/software_modules.h"
#include "platform/current_device.h"
#include "platform/device_image.h"
#include "report/module_report.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "resources/string_table.h"
#include "ui/id_map.h"
#include "ui/list_helpers.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

using P = CDatabasePage;

constexpr const wchar_t* kWidthsCode = L"dbw";
// The two rows of labels and radio buttons under the list, in dialog units.
constexpr int kLabelRowHeight = 11;
constexpr int kRadioWidth = 58;

DialogTemplate DatabaseTemplate() {
  DialogTemplate t;
  t.id = P::kTemplate;
  t.w = 164;
  t.h = 155;
  t.controls = {
      Ctl(P::kListId, ControlKind::ListView, L"", 0, 0, 164, 131),
      Ctl(P::kAllId, ControlKind::Radio, L"All", 104, 133, kRadioWidth, 10, style::kGroup),
      Ctl(P::kMountedId, ControlKind::Radio, L"Mounted Vol.", 104, 144, kRadioWidth, 10),
      Ctl(P::kTotalId, ControlKind::Static, L"", 2, 133, 100, 9),
      Ctl(P::kCountId, ControlKind::Static, L"", 2, 144, 100, 9),
  };
  return t;
}

const DialogTemplateRegistration kTemplateRegistration(DatabaseTemplate);
const PageRegistration kRegistration(kDatabases, [] { return std::make_unique<CDatabasePage>(); });

}  // namespace

CDatabasePage::CDatabasePage() : CModulePage(kTemplate) {
  // OnInitDialog fetches this control as a CVirtualListCtrl and uses it without a null check, so
  // the list has to be built as that class.
  BuildControlAs<CVirtualListCtrl>(kListId);
}

CDatabasePage::~CDatabasePage() {
  // The pointer is still null when the page is destroyed without OnInitDialog having run; then
  // there are no widths to keep.
  if (!m_pList) return;
  SaveWidths();
  // The records go before the window does; the list must not paint them.
  m_pList->SetModel(nullptr);
}

void CDatabasePage::OnInitDialog() {
  m_pList = ControlAs<CVirtualListCtrl>(kListId);
  m_pList->SetModel(&m_model);
  m_pList->SetRowImages(ui::SharedSmallImages());
  m_pList->SetSortHandler(
      [this](int field, int direction) { SortDatabases(m_model, field, direction); });
  // Setting a wxRadioButton from code sends no wxEVT_RADIOBUTTON, so neither this nor the call in
  // SetMode starts another collection.
  if (auto* all = ControlAs<wxRadioButton>(kAllId)) all->SetValue(true);
  BuildColumns();
  SetFullRowSelect(m_pList);
  m_pList->Header().ShowSortArrow(true);

  BindListPageEvents(*this, *m_pList,
                     {[this] { UpdatePropertiesCommand(); }, [this](int row) { OnDoubleTap(row); },
                      [this](const wxPoint& at) { OnContextMenu(at); }});
  wxWindow* page = GetWindow();
  page->Bind(
      wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SetMode(DatabaseMode::All); }, ui::WxId(kAllId));
  page->Bind(
      wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SetMode(DatabaseMode::MountedVolumes); },
      ui::WxId(kMountedId));
  page->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    LayOut();
    e.Skip();
  });
}

void CDatabasePage::BuildColumns() {
  SetUpDatabaseColumns(m_model, m_list.mode);
  m_pList->BuildColumns();
  if (m_list.mode == DatabaseMode::MountedVolumes) StretchLastColumn(m_pList);
}

void CDatabasePage::LayOut() {
  if (!m_pList) return;
  const wxSize size = GetWindow()->GetClientSize();
  // One row height, in pixels, serves both lines below the list. With a client height of 200 and a
  // row of 14 the list gets 200 - 28 - 2 = 170, and the lines start at 172 and 186, ending exactly
  // at 200.
  const int row = ControlRowHeight(
      kLabelRowHeight, {Control(kTotalId), Control(kCountId), Control(kAllId), Control(kMountedId)},
      1);
  const int listHeight = std::max(0, size.y - 2 * row - 2);
  m_pList->SetSize(0, 0, size.x, listHeight);
  // Both buttons take the widest of the scaled template width and their own best sizes, so that
  // their left edges line up and neither text is cut.
  int radioWidth = ui::DialogSizeToPixels(kRadioWidth, 0).x;
  for (int id : {kAllId, kMountedId})
    if (wxWindow* radio = Control(id)) radioWidth = std::max(radioWidth, radio->GetBestSize().x);
  const int left = ui::Scaled(3);
  const int radioLeft = std::max(left, size.x - radioWidth - left);
  for (int line = 0; line < 2; ++line) {
    const int top = listHeight + 2 + line * row;
    if (wxWindow* label = Control(line == 0 ? kTotalId : kCountId)) {
      // The label ends one margin short of the buttons: with a width of 240, buttons of 80 and a
      // margin of 3, radioLeft is 157 and the label runs from 3 to 154. The maximum with 0 covers
      // a page too narrow for both.
      label->SetSize(left, top, std::max(0, radioLeft - 2 * left), row - 1);
      ui::FitTextToWidth(label, label->GetSize().x);
    }
    if (wxWindow* radio = Control(line == 0 ? kAllId : kMountedId))
      radio->SetSize(radioLeft, top, radioWidth, std::max(row - 1, radio->GetBestSize().y));
  }
  if (m_list.mode == DatabaseMode::MountedVolumes) StretchLastColumn(m_pList);
}

void CDatabasePage::SetLabel(int id, const std::wstring& text) { SetPageLabel(*this, id, text); }

std::wstring CDatabasePage::LabelText(int id) const { return PageLabelText(*this, id); }

bool CDatabasePage::IsLabelShown(int id) const {
  wxWindow* label = Control(id);
  return label && label->IsShown();
}

void CDatabasePage::Refresh(bool reload) {
  if (!reload || !m_pList) return;
  {
    // The inner block ends the busy cursor and this freeze before any error message opens.
    wxBusyCursor wait;
    m_pList->Freeze();
    // The rows come back in walk order: no column is sorted any more, and
    // the first tap on "Name" sorts it descending.
    m_pList->Sorting() = SortState{0, -1};
    m_pList->Header().ShowSortArrow(false);
    ce::DeviceImage* device = ce::CurrentDevice();
    // Without a current device the collector gets a null database source and a default locale. The
    // current mode is passed back in, so a refresh keeps the list that is showing.
    CollectDatabases(m_list, device ? &device->GetDatabases() : nullptr,
                     device ? device->Locale() : ce::LocaleInfo{}, m_list.mode);
    m_pList->Reload();
    SetLabel(kCountId, DatabaseCountText(m_model.RowCount()));
    SetLabel(kTotalId, DatabaseTotalText(m_list.totalSize));
    m_pList->Thaw();
  }
  UpdatePropertiesCommand();
  if (CurrentModuleId() == kDatabases) m_pList->Refresh();
  // The rows gathered before a failure stay listed behind its message.
  for (const std::wstring& message : m_list.errors)
    SuiteMessageBox(message, kDatabaseErrorCaption, MB_OK);
}

// Switches the list and collects afresh, even when the mode is unchanged. The widths must be saved
// before m_list.mode changes, because SaveWidths goes by the mode and would skip them on the way
// to the volumes.
void CDatabasePage::SetMode(DatabaseMode mode) {
  if (!m_pList) return;
  if (auto* radio = ControlAs<wxRadioButton>(mode == DatabaseMode::All ? kAllId : kMountedId))
    radio->SetValue(true);
  // The widths of the database columns are the ones worth keeping.
  SaveWidths();
  // Freezes nest in wxWidgets, so the Thaw inside Refresh does not yet repaint; the emptied list
  // and the exchanged columns stay unseen until the last Thaw here.
  m_pList->Freeze();
  m_list.mode = mode;
  // The old rows go before the columns change, so that the list never pairs rows of one mode with
  // columns of the other.
  m_model.Clear();
  m_pList->Reload();
  BuildColumns();
  if (wxWindow* total = Control(kTotalId)) total->Show(mode == DatabaseMode::All);
  // Done here because UpdatePropertiesCommand returns early for volumes and would leave the
  // command as the databases had it.
  EnableCommand(cmd::kProperties, false);
  Refresh(true);
  m_pList->Thaw();
  m_pList->Refresh();
  m_pList->Update();
}

void CDatabasePage::Activate(bool active) {
  if (!active) {
    SaveWidths();
    return;
  }
  SetDefaultReportFileName(DatabasesModule().report.fileName);
  ShowCommand(cmd::kProperties, true, m_list.mode == DatabaseMode::All && m_model.Selection() >= 0);
  ShowCommand(cmd::kSave, true, true);
  // The stored widths are considered on the first activation only; later ones keep the columns as
  // the list has them.
  if (m_bLoaded) return;
  m_bLoaded = true;
  if (m_pList && m_list.mode == DatabaseMode::All) m_pList->LoadWidths(kWidthsCode);
}

void CDatabasePage::SaveWidths() const {
  // The volumes' columns are never stored under this code, so they cannot overwrite the widths of
  // the databases.
  if (m_pList && m_list.mode == DatabaseMode::All) m_pList->SaveWidths(kWidthsCode);
}

bool CDatabasePage::SaveReport(int, int format, const std::wstring& path, std::wstring& title) {
  const ModuleReport& report =
      m_list.mode == DatabaseMode::All ? DatabasesModule().report : DatabaseVolumesReport();
  // Writes the list as last collected, without reading the device again; the report chosen has to
  // match the mode of m_list.
  return SaveModuleReport(report, m_list, format, path, title);
}

void CDatabasePage::UpdatePropertiesCommand() {
  // The volumes have no properties; their mode keeps the command disabled.
  if (m_list.mode != DatabaseMode::All) return;
  EnableCommand(cmd::kProperties, m_model.Selection() >= 0);
}

bool CDatabasePage::HasContextMenu() const {
  return m_list.mode == DatabaseMode::All && m_model.Selection() >= 0;
}

// Shared by the Properties command and a double tap. Nothing opens for a mounted volume, for a
// negative row (no selection) or for a row without a record.
void CDatabasePage::OpenProperties(int row) {
  if (m_list.mode != DatabaseMode::All || row < 0) return;
  const DatabaseRecord* record = m_model.RecordAt(static_cast<std::size_t>(row));
  if (!record) return;
  CDatabasePropertiesDlg dialog(GetWindow(), *record, m_list.store, m_list.locale);
  dialog.ShowModal();
}

void CDatabasePage::ShowProperties() { OpenProperties(m_model.Selection()); }

void CDatabasePage::OnDoubleTap(int row) { OpenProperties(row); }

void CDatabasePage::OnContextMenu(const wxPoint& at) {
  if (!HasContextMenu()) return;
  wxMenu menu;
  menu.Append(ui::WxId(kMenuProperties), LoadString(IDS_PROPERTIES));
  // The menu returns wxID_NONE when it is dismissed. Any other result is a wxWidgets id and must
  // be mapped back before it is compared with kMenuProperties.
  const int chosen = m_pList->GetPopupMenuSelectionFromUser(menu, at);
  if (chosen != wxID_NONE) OnContextCommand(ui::SuiteId(chosen));
}

void CDatabasePage::OnContextCommand(int command) {
  if (command == kMenuProperties && HasContextMenu()) ShowProperties();
}

}  // namespace korvane
