#include "shell/main_frame.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/wrapsizer.h>
#include <wx/wx.h>

#include <algorithm>

#include "common/module_ids.h"
#include "framework/page_messages.h"
#include "resources/command_ids.h"
#include "resources/string_table.h"
#include "shell/command_table.h"
#include "shell/device_switch.h"
#include "shell/module_host.h"
#include "shell/module_policy.h"
#include "shell/suite_device.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

CMainFrame* g_mainFrame = nullptr;
constexpr int kPopupItemHeight = 19;
constexpr int kScreenWidth = 240, kScreenHeight = 320;

// The band along the bottom: a one-pixel line on its top side.
class CBand : public wxPanel {
 public:
  explicit CBand(wxWindow* parent) : wxPanel(parent, ui::WxId(ctl::kBandContainer)) {
    // The theme's background under the line, without an erase event first.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      dc.SetPen(wxPen(wxColour(102, 102, 102)));
      dc.DrawLine(0, 0, GetClientSize().x, 0);
    });
  }
};

}  // namespace

CMainFrame* CMainFrame::Main() { return g_mainFrame; }

namespace {

// The main frame as the pages see it.
class MainFrameCommands : public FrameCommands {
 public:
  void ShowCommand(int cmd, bool show, bool enable) override {
    if (CMainFrame* frame = CMainFrame::Main()) frame->ShowCommand(cmd, show, enable);
  }
  void EnableCommand(int cmd, bool enable) override {
    if (CMainFrame* frame = CMainFrame::Main()) frame->EnableCommand(cmd, enable);
  }
  void PostDevicesChanged() override {
    if (CMainFrame* frame = CMainFrame::Main())
      frame->CallAfter([frame] { frame->OnDevicesChanged(); });
  }
  void PostHostReshow(int moduleId) override {
    if (CMainFrame* frame = CMainFrame::Main()) frame->Host()->PostHostReshow(moduleId);
  }
  void PauseHostRefresh(bool paused) override {
    if (CMainFrame* frame = CMainFrame::Main()) frame->Host()->PauseAutoRefresh(paused);
  }
};
MainFrameCommands g_frameCommands;

}  // namespace

CMainFrame::CMainFrame()
    : wxFrame(nullptr, wxID_ANY, LoadString(IDS_APP_TITLE)),
      m_deviceTimer(this, timer::kDeviceQuiet) {
  g_mainFrame = this;
  SetFrameCommands(&g_frameCommands);
  // Nothing handles the frame's erase event, so the theme paints its
  // background either way; skipping the event saves building a DC for it,
  // which asks the theme for the frame's colours on every repaint.
  SetBackgroundStyle(wxBG_STYLE_SYSTEM);
  // Every child takes the scale's dialog font from here: launcher labels,
  // band menus and tab labels alike.
  if (ui::DialogFont().IsOk()) SetFont(ui::DialogFont());
  m_pHost = new CModuleHost(this);
  CreateBand();

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_pHost, 1, wxEXPAND);
  sizer->Add(m_pBand, 0, wxEXPAND);
  SetSizer(sizer);
  // The handheld's portrait screen at every scale; the band wraps its tools
  // under the menus when one row cannot hold them.
  SetClientSize(ui::Scaled(kScreenWidth), ui::Scaled(kScreenHeight));
  Layout();

  ShowCommand(-1, false, false);
  SyncToolbar();
  StartPlatformListener();
  if (m_pHost->LauncherView() == 0) m_pHost->SetLauncherView(0);
  // Once the frame is up: what every page's first open would otherwise
  // make on its way (the tools it shows, the shared image lists).
  CallAfter([this] {
    m_pTools->PrepareHidden();
    ui::SharedSmallImages();
    ui::SystemSmallIcons();
  });

  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateUI, this);
  Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, ui::WxId(cmd::kExit));
  Bind(
      wxEVT_MENU, [](wxCommandEvent&) { SwitchDevice(); }, ui::WxId(cmd::kSwitchDevice));
  for (const auto& menu : m_menus)
    if (menu->FindItem(ui::WxId(cmd::kSwitchDevice)))
      menu->SetLabel(ui::WxId(cmd::kSwitchDevice), SwitchDeviceLabel());
  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnCloseWindow, this);
  Bind(
      wxEVT_TIMER, [this](wxTimerEvent&) { OnDeviceQuietOver(); }, timer::kDeviceQuiet);
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_pHost->SetFocus(); });
  // The band's menus are pop-ups, which carry no shortcuts of their own.
  wxAcceleratorEntry findKey(wxACCEL_CTRL, 'F', ui::WxId(cmd::kFind));
  SetAcceleratorTable(wxAcceleratorTable(1, &findKey));
}

CMainFrame::~CMainFrame() {
  StopDeviceListener();
  if (g_mainFrame == this) g_mainFrame = nullptr;
}

std::unique_ptr<wxMenu> CMainFrame::BuildMenu(const std::vector<MenuItem>& items) {
  auto menu = std::make_unique<wxMenu>();
  for (const auto& item : items) {
    if (item.IsSubmenu())
      menu->AppendSubMenu(BuildMenu(item.children).release(), item.text);
    else if (item.IsSeparator())
      menu->AppendSeparator();
    else
      menu->Append(ui::WxId(item.id), item.text);
  }
  return menu;
}

void CMainFrame::CreateBand() {
  m_pBand = new CBand(this);
  auto* row = new wxWrapSizer(wxHORIZONTAL);
  const auto top = LoadMenu(res::kMainMenu);
  for (const auto& popup : *top) {
    m_menus.push_back(BuildMenu(popup.children));
    wxMenu* menu = m_menus.back().get();
    auto* button = new wxButton(m_pBand, wxID_ANY, wxString(popup.text), wxDefaultPosition,
                                wxDefaultSize, wxBU_EXACTFIT | wxBORDER_NONE);
    const int items = menu->GetMenuItemCount();
    button->Bind(wxEVT_BUTTON, [this, button, menu, items](wxCommandEvent&) {
      PopupMenuAboveBand(*menu, button->GetPosition().x, items);
    });
    row->Add(button, 0, wxALIGN_CENTRE_VERTICAL | wxTOP | wxLEFT, ui::Scaled(2));
  }

  m_pTools = std::make_unique<CToolButtons>(m_pBand, row, this,
                                            [this](wxWindow* arrow) { OnViewsDropDown(arrow); });
  m_pBand->SetSizer(row);
}

void CMainFrame::ShowCommand(int cmd, bool show, bool enable) {
  m_toolbarState.ShowCommand(cmd, show, enable);
  ScheduleToolbarSync();
}

void CMainFrame::EnableCommand(int cmd, bool enable) {
  m_toolbarState.EnableCommand(cmd, enable);
  ScheduleToolbarSync();
}

// Taking a tool off the bar from inside its own click would pull it from
// under the toolkit: changes are applied once the current event is done.
void CMainFrame::ScheduleToolbarSync() {
  if (m_bSyncPending) return;
  m_bSyncPending = true;
  CallAfter([this] { SyncToolbar(); });
}

void CMainFrame::SyncToolbar() {
  m_bSyncPending = false;
  // Fewer or more tools may move them onto the menus' row or off it.
  if (m_pTools->Apply(m_toolbarState)) {
    Layout();
    m_pBand->Layout();
  }
}

void CMainFrame::OnUpdateUI(wxUpdateUIEvent& event) {
  const int command = ui::SuiteId(event.GetId());
  if (ToolbarState::IsTracked(command))
    event.Enable(m_toolbarState.IsEnabled(command));
  else if (command == cmd::kExit || LookupHostCommand(command))
    event.Enable(true);
  else
    event.Skip();
}

bool CMainFrame::TryBefore(wxEvent& event) {
  // The host's command table comes first, as for every command.
  if (event.GetEventType() == wxEVT_MENU && m_pHost &&
      m_pHost->HandleCommand(ui::SuiteId(event.GetId())))
    return true;
  return wxFrame::TryBefore(event);
}

std::unique_ptr<wxMenu> CMainFrame::BuildViewsMenu() const {
  const int current = CurrentModuleId();
  std::unique_ptr<wxMenu> menu;
  int mark = 0;
  int resource = 0;
  if (!HasPageView(current)) {
    resource = res::kLauncherViewMenu;
    mark = m_pHost->LauncherView() == 1 ? cmd::kViewAsList : cmd::kViewAsIcon;
  } else if (m_pHost->CurrentPage()) {
    resource = res::kViewKeysMenu;
    switch (m_pHost->CurrentPage()->SendPageMessage(WM_PAGE_GETVIEW, 0, 0)) {
      case kViewValues:
        mark = cmd::kViewValues;
        break;
      case kViewBoth:
        mark = cmd::kViewBoth;
        break;
      case kViewKeys:
        mark = cmd::kViewKeys;
        break;
      default:
        break;
    }
  } else {
    return nullptr;
  }
  const std::vector<MenuItem> items = LoadMenu(resource).value_or(std::vector<MenuItem>{});
  menu = std::make_unique<wxMenu>();
  // A radio group always has a checked item: with nothing to mark the items
  // are plain check items, all clear.
  for (const auto& item : items) {
    if (mark != 0)
      menu->AppendRadioItem(ui::WxId(item.id), item.text);
    else
      menu->AppendCheckItem(ui::WxId(item.id), item.text);
  }
  for (const auto& item : items)
    if (item.id == mark) menu->Check(ui::WxId(item.id), true);
  return menu;
}

void CMainFrame::OnViewsDropDown(wxWindow* arrow) {
  auto menu = BuildViewsMenu();
  if (!menu) return;
  const wxButton* views = m_pTools->ButtonOf(cmd::kChangeView);
  const int x = (views ? views : arrow)->GetPosition().x;
  PopupMenuAboveBand(*menu, x, static_cast<int>(menu->GetMenuItemCount()));
}

// GTK does not tell a menu's height before it is shown: each item is taken
// as 19 handheld pixels, so the menu opens upwards over the bottom band.
void CMainFrame::PopupMenuAboveBand(wxMenu& menu, int x, int items) {
  const wxPoint bandTop = m_pBand->GetPosition();
  PopupMenu(&menu, x, bandTop.y - ui::Scaled(kPopupItemHeight) * items);
}

void CMainFrame::StartDeviceListener(DeviceChangeListener::Wait wait,
                                     DeviceChangeListener::Wake wake) {
  m_listener.Start(std::move(wait), std::move(wake), [this] {
    // Worker thread: only hand the change over.
    CallAfter([this] { OnDeviceChanged(); });
  });
}

void CMainFrame::StartPlatformListener() {
  m_hDeviceEvent = DeviceChangeEvent::Register();
  if (!m_hDeviceEvent) return;  // no event: the listener simply never fires
  DeviceChangeEvent* event = m_hDeviceEvent.get();
  StartDeviceListener([event] { return event->Wait(); }, [event] { event->Wake(); });
}

void CMainFrame::StopDeviceListener() {
  // The stop flag is set before the wake, so the worker ends instead of
  // taking the wake for a change.
  m_listener.Stop();
  if (m_hDeviceEvent) m_hDeviceEvent->Clear();
}

void CMainFrame::OnDeviceChanged() {
  m_deviceTimer.Start(timer::kIntervalMs);
  m_pHost->RefreshOnDeviceChange();
}

void CMainFrame::OnDeviceQuietOver() {
  m_listener.Rearm();
  m_deviceTimer.Stop();
}

void CMainFrame::OnDevicesChanged() {
  for (int module : DevicesChangedModules()) m_pHost->RefreshCachedModule(module);
}

void CMainFrame::OnCloseWindow(wxCloseEvent& event) {
  StopDeviceListener();
  m_deviceTimer.Stop();
  m_pHost->OnClose();
  event.Skip();
}

}  // namespace korvane
