// CModuleHost: the child window that fills the frame's client area. It owns
// the launcher list, the tab strip and every module page, switches between
// them, keeps the pages of some modules cached, forwards commands to the
// current page and runs the five-second refresh of the live modules.
#pragma once

#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "common/module_ids.h"
#include "framework/module_page.h"
#include "shell/module_policy.h"

namespace korvane {

class CModuleHost : public wxWindow {
 public:
  explicit CModuleHost(wxWindow* parent);
  ~CModuleHost() override;

  void ShowModule(int moduleId);
  // Find: shows `moduleId` and selects the item `key` names in its page;
  // false when the page has no such item (the module is shown all the same).
  bool ShowItem(int moduleId, const std::wstring& key);
  // The Find dialog, then the chosen hit's item.
  void RunFind();
  void ShowLauncher();
  void RefreshOnDeviceChange();
  void RefreshCachedModule(int moduleId);
  void SetLauncherView(int mode);
  int LauncherView() const { return m_nLauncherView; }

  // The host's command table; false for commands the frame handles.
  bool HandleCommand(int command);
  // WM_HOST_RESHOW: re-shows `moduleId` once the caller's handler is done.
  void PostHostReshow(int moduleId);
  void OnHostReshow(int moduleId);
  // WM_CLOSE: the current page is deactivated.
  void OnClose();
  // The launcher list was tapped on `item`.
  void OnLauncherClick(long item);
  // Timer 9999.
  void OnAutoRefresh();
  // Stops timer 9999, or starts it again while the current module is one
  // that refreshes itself (a page's modal dialog pauses it).
  void PauseAutoRefresh(bool paused);
  bool IsAutoRefreshTimerRunning() const { return m_timer.IsRunning(); }

  CModulePage* CurrentPage() const { return m_pCurrentPage; }
  CModulePage* PageOf(int moduleId) const;
  const PageCache<CModulePage>& Cache() const { return m_cache; }
  bool IsAutoRefreshing() const { return m_bAutoRefresh; }
  wxListCtrl* LauncherList() const { return m_pLauncher; }
  wxNotebook* TabStrip() const { return m_pTabs; }

 private:
  void CreateLauncher();
  void FillLauncher();
  void StopAutoRefresh();
  void StartAutoRefresh();
  bool SetUpTabs(CModulePage& page);
  void LayOut(CModulePage& page, bool tabbed);
  void PlaceTabbedPage();
  void DeletePage(int moduleId);
  void OnSize(wxSizeEvent& event);
  void OnTabChanged(wxBookCtrlEvent& event);

  std::array<std::unique_ptr<CModulePage>, kModuleCount> m_pages;
  PageCache<CModulePage> m_cache;
  CModulePage* m_pCurrentPage = nullptr;
  CModulePage* m_pTabbedPage = nullptr;
  bool m_bAutoRefresh = false;
  wxTimer m_timer;
  int m_nLauncherView = 1;
  wxListCtrl* m_pLauncher = nullptr;
  wxNotebook* m_pTabs = nullptr;
  std::unique_ptr<wxImageList> m_pLargeImages, m_pSmallImages;
};

}  // namespace korvane
