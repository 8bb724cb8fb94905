/*
 * Shows the installed programs in a virtual list with a count, a total and a link in a band below
 * it. Refresh refills m_list from the current device; the list control works on m_model, a
 * reference to the model inside m_list, so a refill needs Reload to reach the screen. OnInitDialog
 * must run first, as it sets m_pList and measures the band that LayOut later keeps under the list.
 * Taps and the menu lead to the Installed Files window by way of the selection, and SaveReport
 * hands the same m_list to one of two report writers.
 */
#include "modules/hardware/instsoftware_page.h"

#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/wx.h>

#include <algorithm>

#include "common/message_box.h"
#include "common/module_ids.h"
#include "common/shell_helpers.h"
#include "common/suite_services.h"
#include "framework/dialog_builder.h"
#include "framework/frame_commands.h"
#include "framework/list_page_wx.h"
#include "framework/virtual_list_ctrl.h"
#include "modules/hardware/hardware_find.h"
#include "modules/hardware/hardware_modules.h"
#include "modules/hardware/instsoftware_files_dlg.h"
#include "platform/current_device.h"
#include "platform/device_image.h"
#include "report/module_report.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "resources/string_table.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

using Page = CInstalledSoftwarePage;

constexpr const wchar_t* kDetailQuestion = L"Would you like to save detailed information?";
// The template's width and the list's height: the labels and the link
// keep their places under the list when the page is sized.
constexpr int kPageUnitsWide = 161;
constexpr int kListUnitsHigh = 130;
// 153 less the list's 130 leaves 23 units for the labels and the link.
constexpr int kPageUnitsHigh = 153;

DialogTemplate InstalledSoftwareTemplate() {
  using K = ControlKind;
  DialogTemplate t;
  t.id = Page::kTemplate;
  t.w = kPageUnitsWide;
  t.h = kPageUnitsHigh;
  t.controls = {
      Ctl(Page::kListId, K::ListView, L"", 0, 0, 160, kListUnitsHigh),
      Ctl(Page::kTotalId, K::Static, L"Total size:", 2, 131, 70, 8),
      Ctl(Page::kCountId, K::Static, L"", 2, 140, 95, 8),
      Ctl(Page::kRemoveProgramsId, K::Link, L"Remove Programs", 99, 130, 60, 8, style::kCentre),
  };
  return t;
}

const DialogTemplateRegistration kTemplateRegistration(InstalledSoftwareTemplate);
const PageRegistration kRegistration(kInstalledSoftware,
                                     [] { return std::make_unique<CInstalledSoftwarePage>(); });

// Null when no device is current. The callers pass that on, and the detailed report then has no
// programs.
ce::FileSystem* DeviceFileSystem() {
  ce::DeviceImage* device = ce::CurrentDevice();
  return device ? &device->GetFileSystem() : nullptr;
}

// Puts a control of the template at `top` in the band under the list, at
// the height and width the builder gave it; `fromRight` keeps its distance
// from the page's right edge.
void PlaceUnderList(wxWindow* control, const DialogControl& c, int top, int pageWidth,
                    bool fromRight) {
  if (!control) return;
  const wxSize designed = ui::DialogSizeToPixels(c.w, c.h);
  // The larger of the template's size and the control's present size wins, so a control the
  // toolkit made taller or wider is not cut off.
  const int height = std::max(designed.y, control->GetSize().y);
  const int width = std::max(designed.x, control->GetSize().x);
  // For the link, 161 - 99 - 60 leaves 2 units between it and the right edge; that gap is
  // converted to pixels and kept at each page width. The labels keep their distance from the left
  // edge instead.
  const int x = fromRight
                    ? pageWidth - ui::DialogSizeToPixels(kPageUnitsWide - c.x - c.w, 0).x - width
                    : ui::DialogUnitsToPixels(c.x, 0).x;
  control->SetSize(x, top, width, height);
}

}  // namespace

// The list is built as a CVirtualListCtrl under its template id, which is why OnInitDialog can
// fetch it back as that type.
CInstalledSoftwarePage::CInstalledSoftwarePage() : CModulePage(kTemplate) {
  BuildControlAs<CVirtualListCtrl>(kListId);
}

CInstalledSoftwarePage::~CInstalledSoftwarePage() {
  // The records go before the window does; the list must not paint them.
  if (m_pList) m_pList->SetModel(nullptr);
}

void CInstalledSoftwarePage::OnInitDialog() {
  m_pList = ControlAs<CVirtualListCtrl>(kListId);
  // The model gets its columns before the control sees it: BuildColumns and the FieldWidth calls
  // below depend on them.
  SetUpInstalledColumns(m_model);
  m_pList->SetModel(&m_model);
  m_pList->SetRowImages(ui::SharedSmallImages());
  // The model itself is reordered, so a report saved afterwards follows the order on screen.
  m_pList->SetSortHandler(
      [this](int field, int direction) { SortInstalledApps(m_model, field, direction); });
  m_pList->BuildColumns();
  m_pList->SetColumnWidths({ui::Scaled(m_model.FieldWidth(kInstalledName)),
                            ui::Scaled(m_model.FieldWidth(kInstalledSize))});

  BindListPageEvents(*this, *m_pList,
                     {[this] { UpdatePropertiesCommand(); }, [this](int row) { OnDoubleTap(row); },
                      [this](const wxPoint& at) { OnContextMenu(at); }});
  GetWindow()->Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemovePrograms(); }, ui::WxId(kRemoveProgramsId));
  // The band keeps the rows the builder made under the list, taller than
  // the template's where the toolkit's controls need it.
  const int listBottom = m_pList->GetRect().GetBottom() + 1;
  // GetBottom is the last pixel inside the list, so listBottom is the first one below it. The
  // offsets are taken from there before the first LayOut moves anything.
  for (int id : {kTotalId, kCountId, kRemoveProgramsId})
    if (wxWindow* control = Control(id)) m_bandTops[id] = control->GetPosition().y - listBottom;
  // Takes whichever is taller: the template's 23 units, or the space down to the lowest control as
  // built plus a scaled pixel of margin.
  m_nBandHeight = std::max(ui::DialogSizeToPixels(0, kPageUnitsHigh - kListUnitsHigh).y,
                           ui::ControlsBottom(GetWindow()) + ui::Scaled(1) - listBottom);
  GetWindow()->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    LayOut();
    // Skip lets other handlers of the size event run as well.
    e.Skip();
  });
  LayOut();
}

void CInstalledSoftwarePage::LayOut() {
  const DialogTemplate* t = FindDialogTemplate(kTemplate);
  if (!t || !m_pList) return;
  const wxSize size = GetWindow()->GetClientSize();
  // With a 40 pixel band, a page 300 pixels high gives a list of 260; a page lower than the band
  // gives 0 rather than a negative height.
  const int listHeight = std::max(0, size.y - m_nBandHeight);
  m_pList->SetSize(0, 0, size.x, listHeight);
  for (const auto& [id, top] : m_bandTops)
    if (const DialogControl* c = t->Find(id))
      PlaceUnderList(Control(id), *c, listHeight + top, size.x, id == kRemoveProgramsId);
  m_pList->StretchLastColumn();
}

void CInstalledSoftwarePage::SetLabel(int id, const std::wstring& text) {
  SetPageLabel(*this, id, text);
}

std::wstring CInstalledSoftwarePage::LabelText(int id) const { return PageLabelText(*this, id); }

void CInstalledSoftwarePage::Refresh(bool reload) {
  if (!reload || !m_pList) return;
  wxBusyCursor wait;
  // Painting is held from here to Thaw, so the list is not drawn while its records are being
  // replaced.
  m_pList->Freeze();
  // The rows come back in enumeration order: no column is sorted.
  m_pList->Sorting() = SortState{kInstalledName, 1};
  m_pList->Header().ShowSortArrow(false);
  CollectInstalledSoftware(m_list, SuiteRegistry(), DeviceFileSystem());
  m_pList->Reload();
  SetLabel(kCountId, InstalledCountText(m_model.RowCount()));
  SetLabel(kTotalId, InstalledTotalText(m_list.total));
  m_pList->StretchLastColumn();
  m_pList->Thaw();
  // A refill can change what is selected, so the command is brought into line with the selection
  // as it is now.
  UpdatePropertiesCommand();
  if (CurrentModuleId() == kInstalledSoftware) m_pList->Refresh();
}

bool CInstalledSoftwarePage::SelectItem(const std::wstring& key) {
  // The key is turned into a row first; if that row cannot be selected, the command state is left
  // as it was.
  if (!SelectListRow(m_pList, ProgramRowOfKey(m_list, key))) return false;
  UpdatePropertiesCommand();
  return true;
}

void CInstalledSoftwarePage::Activate(bool active) {
  if (!active) return;
  SetDefaultReportFileName(InstalledSoftwareModule().report.fileName);
  ShowCommand(cmd::kProperties, true, m_model.Selection() >= 0);
  ShowCommand(cmd::kSave, true, true);
}

bool CInstalledSoftwarePage::SaveReport(int, int format, const std::wstring& path,
                                        std::wstring& title) {
  const int answer = SuiteMessageBox(kDetailQuestion, L"", MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) return false;
  // The logs are read from the device shown now.
  m_list.fs = DeviceFileSystem();
  // Cancel has returned by now, so an answer other than Yes means the short report.
  const ModuleReport& report =
      answer == IDYES ? InstalledSoftwareDetailedReport() : InstalledSoftwareModule().report;
  return SaveModuleReport(report, m_list, format, path, title);
}

void CInstalledSoftwarePage::UpdatePropertiesCommand() {
  EnableCommand(cmd::kProperties, m_model.Selection() >= 0);
}

std::wstring CInstalledSoftwarePage::RowName(int row) const {
  // The sign is tested before the cast: -1 would otherwise become a huge index.
  const InstalledApp* app = row >= 0 ? m_model.RecordAt(static_cast<std::size_t>(row)) : nullptr;
  return app ? app->name : std::wstring();
}

void CInstalledSoftwarePage::OpenInstalledFiles(int row) {
  const InstalledApp* app = row >= 0 ? m_model.RecordAt(static_cast<std::size_t>(row)) : nullptr;
  if (!app) return;
  CInstalledFilesDlg dialog(GetWindow(), app->name);
  dialog.ShowModal();
}

void CInstalledSoftwarePage::ShowProperties() { OpenInstalledFiles(m_model.Selection()); }

void CInstalledSoftwarePage::OnDoubleTap(int) { ShowProperties(); }

void CInstalledSoftwarePage::OnRemovePrograms() { OpenControlPanel(kRemoveProgramsApplet, -1); }

void CInstalledSoftwarePage::OnContextMenu(const wxPoint& at) {
  // The menu acts on the selected row, so without one it is not shown.
  if (m_model.Selection() < 0) return;
  wxMenu menu;
  menu.Append(ui::WxId(kMenuProperties), LoadString(IDS_PROPERTIES));
  const int chosen = m_pList->GetPopupMenuSelectionFromUser(menu, at);
  // Closing the menu without a choice gives wxID_NONE. A chosen id is a toolkit id and must be
  // mapped back before it can be compared with kMenuProperties.
  if (chosen != wxID_NONE) OnContextCommand(ui::SuiteId(chosen));
}

void CInstalledSoftwarePage::OnContextCommand(int command) {
  if (command == kMenuProperties) ShowProperties();
}

}  // namespace korvane
