// CMainFrame: the suite's one window. The module host fills the client
// area; the menu buttons and the toolbar share one band at the bottom.
// Every command goes to the host first.
#pragma once

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "framework/frame_commands.h"
#include "resources/menus.h"
#include "shell/device_listener.h"
#include "shell/tool_buttons_ctrl.h"
#include "shell/toolbar_state.h"

namespace korvane {

class CModuleHost;
class DeviceChangeEvent;

class CMainFrame : public wxFrame {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // The frame pages and the host talk to; nullptr when there is none.
  static CMainFrame* Main();

  void ShowCommand(int cmd, bool show, bool enable);
  void EnableCommand(int cmd, bool enable);
  const ToolbarState& Toolbar() const { return m_toolbarState; }
  // Applies the toolbar state to the tool buttons now (normally done when idle).
  void SyncToolbar();
  const CToolButtons& Tools() const { return *m_pTools; }
  wxWindow* Band() const { return m_pBand; }

  CModuleHost* Host() const { return m_pHost; }

  // The Views drop-down for the current module with its radio mark, or
  // nullptr when there is nothing to show.
  std::unique_ptr<wxMenu> BuildViewsMenu() const;
  // The menu resource as a wx menu (ids mapped).
  static std::unique_ptr<wxMenu> BuildMenu(const std::vector<MenuItem>& items);

  // Device changes. The waits come from the platform's named event; tests
  // may start the listener on their own event.
  void StartDeviceListener(DeviceChangeListener::Wait wait, DeviceChangeListener::Wake wake);
  // The listener on the platform's "OvrinEvent1" (frame creation).
  void StartPlatformListener();
  void StopDeviceListener();
  void OnDeviceChanged();    // on the UI thread
  void OnDeviceQuietOver();  // timer 9700
  bool IsListenerArmed() const { return m_listener.IsArmed(); }
  unsigned DeviceChangesTaken() const { return m_listener.ChangesTaken(); }

  // WM_FRAME_DEVICES_CHANGED.
  void OnDevicesChanged();

 protected:
  bool TryBefore(wxEvent& event) override;

 private:
  void CreateBand();
  void OnUpdateUI(wxUpdateUIEvent& event);
  void OnViewsDropDown(wxWindow* arrow);
  void OnCloseWindow(wxCloseEvent& event);
  void OnSize(wxSizeEvent& event);
  void PopupMenuAboveBand(wxMenu& menu, int x, int items);
  void ScheduleToolbarSync();

  CModuleHost* m_pHost = nullptr;
  wxWindow* m_pBand = nullptr;
  std::unique_ptr<CToolButtons> m_pTools;
  std::vector<std::unique_ptr<wxMenu>> m_menus;  // File, View, Tools, Window
  ToolbarState m_toolbarState;
  bool m_bSyncPending = false;
  std::unique_ptr<DeviceChangeEvent> m_hDeviceEvent;
  DeviceChangeListener m_listener;
  wxTimer m_deviceTimer;
};

}  // namespace korvane
