/*
 * Switches the frame's client area between the launcher list and one module page. Launcher taps,
 * host commands, find hits and posted reshows reach ShowModule, which hides the old page, takes
 * the new one from m_cache or creates it, and lays it out; ShowLauncher leads back. m_pages owns
 * the pages, while m_cache, m_pCurrentPage and m_pTabbedPage only point at them, so DeletePage
 * clears those before it destroys one. m_bAutoRefresh records that the refresh is wanted, apart
 * from whether the timer runs, so that a dialog can pause it.
 */
#include "shell/module_host.h"

#include <wx/utils.h>
#include <wx/wx.h>

#include "common/settings_store.h"
#include "common/shell_helpers.h"
#include "common/suite_services.h"
#include "framework/page_messages.h"
#include "platform/current_device.h"
#include "report/save_report_dlg.h"
#include "resources/command_ids.h"
#include "shell/command_table.h"
#include "shell/find_dlg.h"
#include "shell/launcher_table.h"
#include "shell/main_frame.h"
#include "shell/module_list.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

// In unscaled pixels; PlaceTabbedPage scales it before use.
constexpr int kTabRowHeight = 23;

// Falls back to 1, the list layout, when there is no registry to read.
int ReadStoredLauncherView() {
  ce::Registry* registry = SuiteRegistry();
  return registry ? SettingsStore(*registry).ReadLauncherView() : 1;
}

}  // namespace

CModuleHost::CModuleHost(wxWindow* parent)
    : wxWindow(parent, ui::WxId(ctl::kFirstPane), wxDefaultPosition, wxDefaultSize,
               wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      m_timer(this, timer::kAutoRefresh) {
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
  // Unhandled erase events end in the theme's background all the same:
  // going there at once spares a DC on every repaint under a page.
  SetBackgroundStyle(wxBG_STYLE_SYSTEM);
  SetCurrentModuleId(kNoModule);
  CreateLauncher();
  m_pTabs =
      new wxNotebook(this, ui::WxId(ctl::kTabStrip), wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM);
  // The strip's own pages are empty panels that only carry labels: the module's window is a child
  // of the host and is laid over them.
  m_pTabs->AddPage(new wxPanel(m_pTabs), wxEmptyString);
  m_pTabs->Hide();
  m_pTabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CModuleHost::OnTabChanged, this);
  // Bound once both children exist, as OnSize uses the launcher and the strip without a null
  // check.
  Bind(wxEVT_SIZE, &CModuleHost::OnSize, this);
  Bind(
      wxEVT_TIMER, [this](wxTimerEvent&) { OnAutoRefresh(); }, timer::kAutoRefresh);
}

CModuleHost::~CModuleHost() {
  m_timer.Stop();
  // The launcher's layout survives restarts.
  if (ce::Registry* registry = SuiteRegistry())
    SettingsStore(*registry).WriteLauncherView(m_nLauncherView);
  // Pages go before the child windows they sit among.
  m_pCurrentPage = m_pTabbedPage = nullptr;
  for (auto& page : m_pages) page.reset();
}

void CModuleHost::CreateLauncher() {
  // The list below starts in list style whatever was stored; the frame's constructor applies a
  // stored 0 through SetLauncherView.
  m_nLauncherView = ReadStoredLauncherView();
  m_pLauncher = new wxListCtrl(this, ui::WxId(ctl::kLauncherList), wxDefaultPosition, wxDefaultSize,
                               wxLC_LIST | wxLC_SINGLE_SEL | wxHSCROLL | wxVSCROLL);
  m_pLargeImages.reset(ui::CreateLauncherImages(true));
  m_pSmallImages.reset(ui::CreateLauncherImages(false));
  // SetImageList leaves ownership with the caller, so the two members must hold the lists for as
  // long as the launcher draws from them.
  m_pLauncher->SetImageList(m_pLargeImages.get(), wxIMAGE_LIST_NORMAL);
  m_pLauncher->SetImageList(m_pSmallImages.get(), wxIMAGE_LIST_SMALL);
  FillLauncher();
  // A tap opens the entry under the pen (the list's inner window gets the
  // mouse); Enter opens the selected one.
  for (wxWindow* inner : m_pLauncher->GetChildren()) {
    inner->Bind(wxEVT_LEFT_UP, [this, inner](wxMouseEvent& event) {
      // Skipped so that the list still does its own mouse handling, such as selecting the row.
      event.Skip();
      int flags = 0;
      // The position is relative to the inner window, so it goes by way of screen coordinates to
      // those of the list control.
      const wxPoint p = m_pLauncher->ScreenToClient(inner->ClientToScreen(event.GetPosition()));
      const long item = m_pLauncher->HitTest(p, flags);
      if (item != wxNOT_FOUND && (flags & wxLIST_HITTEST_ONITEM))
        CallAfter([this, item] { OnLauncherClick(item); });
    });
  }
  m_pLauncher->Bind(wxEVT_LIST_ITEM_ACTIVATED,
                    [this](wxListEvent& event) { OnLauncherClick(event.GetIndex()); });
}

void CModuleHost::FillLauncher() {
  m_pLauncher->DeleteAllItems();
  for (const auto& entry : LauncherEntries()) {
    const long item =
        m_pLauncher->InsertItem(m_pLauncher->GetItemCount(), entry.label, entry.image);
    // OnLauncherClick reads the module id back from here, so what a row opens does not depend on
    // its position.
    m_pLauncher->SetItemData(item, entry.moduleId);
  }
}

// Any mode other than 0 counts as the list.
void CModuleHost::SetLauncherView(int mode) {
  m_nLauncherView = mode == 0 ? 0 : 1;
  // Switching the layout of the generic list drops its items: refill.
  m_pLauncher->SetSingleStyle(m_nLauncherView == 0 ? wxLC_ICON : wxLC_LIST);
  FillLauncher();
  m_pLauncher->Refresh();
}

// Also nullptr for a valid id whose page has not been created or was deleted by ShowLauncher.
CModulePage* CModuleHost::PageOf(int moduleId) const {
  if (moduleId < 0 || moduleId >= kModuleCount) return nullptr;
  return m_pages[static_cast<std::size_t>(moduleId)].get();
}

// Clears the flag too, so a later PauseAutoRefresh(false) leaves the timer off.
void CModuleHost::StopAutoRefresh() {
  m_timer.Stop();
  m_bAutoRefresh = false;
}

void CModuleHost::StartAutoRefresh() {
  m_timer.Start(timer::kIntervalMs);
  m_bAutoRefresh = true;
}

void CModuleHost::ShowModule(int moduleId) {
  if (moduleId < 0 || moduleId >= kModuleCount) return;
  wxBusyCursor wait;
  if (m_pCurrentPage && m_pCurrentPage->GetWindow()) m_pCurrentPage->GetWindow()->Hide();
  // No page is current until the new one exists, so after a failed creation commands and timer
  // ticks find nothing to act on.
  m_pCurrentPage = m_pTabbedPage = nullptr;
  SetCurrentModuleId(moduleId);

  CModulePage* page = m_cache.Find(moduleId);
  const bool isNew = !page;
  if (!page) {
    if (m_bAutoRefresh) StopAutoRefresh();
    auto created = CreateModulePage(moduleId);
    // A module without a page shows nothing, as a page whose window fails.
    if (!created || !created->Create(this)) return;
    // Only a page whose Create succeeded gets into m_pages and m_cache; a failed one is dropped
    // and the next call tries again.
    auto& slot = m_pages[static_cast<std::size_t>(moduleId)];
    slot = std::move(created);
    page = slot.get();
    m_cache.Append(moduleId, page);
  }
  m_pCurrentPage = page;

  // SetUpTabs runs only for modules that use the host's strip, and may still decline; the page
  // then fills the host.
  const bool tabbed = ShowsInHostTabs(moduleId) && SetUpTabs(*page);
  if (IsAutoRefreshModule(moduleId)) StartAutoRefresh();
  // A kept page comes back with the records it had; only one not loaded yet is read here.
  if (!page->IsLoaded()) page->Refresh(true);
  m_pLauncher->Hide();

  // The common tools are set first, so a module that lists one of them in toolbarCommands
  // overrides the setting made here.
  ShowCommand(cmd::kRefresh, true, true);
  ShowCommand(cmd::kChangeView, false, false);
  ShowCommand(cmd::kGoBack, true, false);
  if (const ModuleDescriptor* module = FindModule(moduleId))
    for (int command : module->toolbarCommands) ShowCommand(command, true, true);
  // The module's tools may take another row of the band and so change the
  // host's height: for a new page they go in first, so that it is laid out
  // once, at its final size. A kept page is laid out as it was left and
  // then resized with the host, which stretches its columns again.
  if (auto* frame = dynamic_cast<CMainFrame*>(GetParent()); frame && isNew) frame->SyncToolbar();
  LayOut(*page, tabbed);
  page->Activate(true);
}

bool CModuleHost::ShowItem(int moduleId, const std::wstring& key) {
  ShowModule(moduleId);
  CModulePage* page = m_pCurrentPage;
  // An id out of range leaves the old page current, and a failed creation leaves none; neither may
  // be searched for the key.
  if (!page || CurrentModuleId() != moduleId) return false;
  // A cached page may hold records older than the search's.
  if (!page->SelectItem(key)) {
    page->Refresh(true);
    if (!page->SelectItem(key)) return false;
  }
  // LayOut has put the strip on its first tab, while SelectItem may have turned the page to
  // another. ChangeSelection sends no page-changed event, so OnTabChanged does not run.
  if (m_pTabbedPage == page) m_pTabs->ChangeSelection(static_cast<std::size_t>(page->ShownTab()));
  return true;
}

void CModuleHost::RunFind() {
  ce::DeviceImage* image = ce::CurrentDevice();
  if (!image) return;
  // Keeps timed refreshes from running behind the modal dialog. They resume before ShowItem, so
  // ShowModule finds the timer in its normal state.
  PauseAutoRefresh(true);
  CFindDlg dialog(this, *image);
  const bool chosen = dialog.ShowModal() == wxID_OK && dialog.Chosen();
  PauseAutoRefresh(false);
  if (chosen) ShowItem(dialog.Chosen()->module, dialog.Chosen()->key);
}

// Fits the strip to the page's connections and returns false, leaving m_pTabbedPage alone, when
// there are fewer than two. With one tab present and three connections, two tabs are added; a
// later page with two connections has the last one deleted.
bool CModuleHost::SetUpTabs(CModulePage& page) {
  const int n = page.ConnectionCount();
  if (n < 2) return false;
  m_pTabbedPage = &page;
  while (static_cast<int>(m_pTabs->GetPageCount()) < n)
    m_pTabs->AddPage(new wxPanel(m_pTabs), wxEmptyString);
  while (static_cast<int>(m_pTabs->GetPageCount()) > n)
    m_pTabs->DeletePage(m_pTabs->GetPageCount() - 1);
  // A label set again, even to its own text, makes the strip lay out and
  // repaint its whole row.
  for (int i = 0; i < n; ++i) {
    const auto tab = static_cast<std::size_t>(i);
    const wxString label = wxString::Format("Connection %d", i + 1);
    if (m_pTabs->GetPageText(tab) != label) m_pTabs->SetPageText(tab, label);
  }
  return true;
}

void CModuleHost::PlaceTabbedPage() {
  if (!m_pTabbedPage || !m_pTabbedPage->GetWindow()) return;
  const wxRect area(m_pTabs->GetPosition(), m_pTabs->GetSize());
  const int row = ui::Scaled(kTabRowHeight);
  // At scale 1, a host of 240 by 300 has a strip at x -3, 244 wide and 301 high, so the page gets
  // x 0, width 238 and height 278. The max keeps the height from going negative when the host is
  // lower than the tab row.
  m_pTabbedPage->GetWindow()->SetSize(area.x + 3, area.y, area.width - 6,
                                      std::max(area.height - row, 0));
  m_pTabbedPage->GetWindow()->Raise();
}

void CModuleHost::LayOut(CModulePage& page, bool tabbed) {
  const wxSize client = GetClientSize();
  wxWindow* wnd = page.GetWindow();
  if (tabbed) {
    // The strip overhangs the host by 3 pixels on the left and 1 on the right and at the bottom,
    // where it is clipped. PlaceTabbedPage reads this geometry back, so it must run afterwards.
    m_pTabs->SetSize(-3, 0, client.x + 4, client.y + 1);
    m_pTabs->Show();
    PlaceTabbedPage();
    // A tabbed page opens on its first connection each time. The page is told directly, since
    // ChangeSelection raises no event that would do it.
    page.SelectTab(0);
    m_pTabs->ChangeSelection(0);
  } else {
    wnd->SetSize(0, 0, client.x, client.y);
  }
  wnd->Show();
  wnd->Raise();
}

void CModuleHost::ShowLauncher() {
  // Read before the id is overwritten, as the page to delete is found by it further down.
  const int previous = CurrentModuleId();
  SetCurrentModuleId(kNoModule);
  if (m_bAutoRefresh) StopAutoRefresh();
  EnableCommand(-1, false);

  const wxSize client = GetClientSize();
  m_pLauncher->SetSize(0, 0, client.x, client.y + 1);
  m_pLauncher->Show();
  m_pLauncher->Raise();
  if (m_pCurrentPage) {
    if (m_pCurrentPage->GetWindow()) m_pCurrentPage->GetWindow()->Hide();
    // Deactivated while it still exists: DeletePage below may destroy it.
    m_pCurrentPage->Activate(false);
  }
  m_pTabs->Hide();
  ShowCommand(-1, false, false);

  // A page the policy keeps stays in m_pages and m_cache for the next ShowModule. The sign test
  // stops a negative id from being used as an index.
  if (previous >= 0 && !KeepsPageCached(previous)) DeletePage(previous);
  m_pCurrentPage = m_pTabbedPage = nullptr;
  // Clear the selection, so tapping the same entry again opens it.
  for (long i = 0; i < m_pLauncher->GetItemCount(); ++i)
    m_pLauncher->SetItemState(i, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

// The id must lie between 0 and kModuleCount - 1, as it is not checked here. A module without a
// page is left alone.
void CModuleHost::DeletePage(int moduleId) {
  auto& slot = m_pages[static_cast<std::size_t>(moduleId)];
  if (!slot) return;
  if (m_pCurrentPage == slot.get()) m_pCurrentPage = nullptr;
  if (m_pTabbedPage == slot.get()) m_pTabbedPage = nullptr;
  m_cache.Remove(moduleId);
  slot.reset();
}

// The timer rests during the read and starts anew after it, so the next tick comes a full interval
// later.
void CModuleHost::RefreshOnDeviceChange() {
  if (!m_pCurrentPage || !RefreshesOnDeviceChange(CurrentModuleId())) return;
  m_timer.Stop();
  m_pCurrentPage->Refresh(true);
  m_timer.Start(timer::kIntervalMs);
}

// Works on pages that are not on screen as well; a module without a cached page is passed over.
void CModuleHost::RefreshCachedModule(int moduleId) {
  if (CModulePage* page = m_cache.Find(moduleId)) page->Refresh(true);
}

void CModuleHost::OnAutoRefresh() {
  // ShowModule stops the timer only for a new page, so it can still be running when a kept page of
  // another module is shown; the module test makes those ticks do nothing.
  if (m_pCurrentPage && IsAutoRefreshModule(CurrentModuleId())) m_pCurrentPage->Refresh(true);
}

// Leaves m_bAutoRefresh as it is, so resuming starts the timer only where it was wanted. Pauses
// are not counted: one resume ends them all.
void CModuleHost::PauseAutoRefresh(bool paused) {
  if (paused)
    m_timer.Stop();
  else if (m_bAutoRefresh)
    m_timer.Start(timer::kIntervalMs);
}

void CModuleHost::PostHostReshow(int moduleId) {
  CallAfter([this, moduleId] { OnHostReshow(moduleId); });
}

void CModuleHost::OnHostReshow(int moduleId) {
  if (!m_pCurrentPage) return;
  // ShowModule hides the old page but deletes none, so the Thaw below reaches the window frozen
  // here, even when another page is current by then.
  wxWindow* wnd = m_pCurrentPage->GetWindow();
  if (wnd) wnd->Freeze();
  // Clears the flag as well, so ShowModule decides afresh whether this module refreshes itself.
  StopAutoRefresh();
  m_pCurrentPage->Activate(false);
  m_pTabs->Hide();
  SetCurrentModuleId(moduleId);
  ShowModule(moduleId);
  // ShowModule reads only pages that are not loaded yet; this makes a kept one read its records
  // again.
  if (m_pCurrentPage) m_pCurrentPage->Refresh(true);
  if (wnd) {
    wnd->Thaw();
    wnd->Refresh();
  }
}

// Only quiets the page; the pages themselves live until the destructor.
void CModuleHost::OnClose() {
  m_timer.Stop();
  if (m_pCurrentPage) m_pCurrentPage->Activate(false);
}

void CModuleHost::OnLauncherClick(long item) {
  // Taps arrive through a deferred call, so the row is checked against the list as it is now.
  if (item < 0 || item >= m_pLauncher->GetItemCount()) return;
  ShowModule(static_cast<int>(m_pLauncher->GetItemData(item)));
}

// True means that the table knows the command, even if no page was there to act on it; the frame's
// TryBefore then takes the event as handled.
bool CModuleHost::HandleCommand(int command) {
  const auto entry = LookupHostCommand(command);
  if (!entry) return false;
  CModulePage* page = m_pCurrentPage;
  const int current = CurrentModuleId();
  switch (entry->action) {
    case HostAction::ShowLauncher:
      ShowLauncher();
      break;
    case HostAction::Refresh:
      if (page) page->Refresh(true);
      break;
    case HostAction::Properties:
      if (page) page->ShowProperties();
      break;
    case HostAction::Options:
      if (page) page->ShowOptions();
      break;
    case HostAction::Customize:
      if (page) page->Customize();
      break;
    case HostAction::Save:
      if (const ModuleDescriptor* module = FindModule(current); page && module)
        RunSaveFlow(*page, *module);
      break;
    case HostAction::Open:
      if (page) page->PostPageMessage(WM_PAGE_OPEN, 0, 0);
      break;
    case HostAction::UpLevel:
      if (page) page->PostPageMessage(WM_PAGE_UPLEVEL, 0, 0);
      break;
    case HostAction::ChangeView:
      // For a module without page views the command flips the launcher's layout instead: 1 becomes
      // 0, and 0 becomes 1.
      if (HasPageView(current)) {
        if (page) page->PostPageMessage(WM_PAGE_SETVIEW, 0, 0);
      } else {
        SetLauncherView(m_nLauncherView == 1 ? 0 : 1);
      }
      break;
    case HostAction::SetView:
      if (page && HasPageView(current)) page->PostPageMessage(WM_PAGE_SETVIEW, 0, entry->arg);
      break;
    case HostAction::LauncherView:
      SetLauncherView(entry->arg);
      break;
    case HostAction::Help:
      LaunchHelp();
      break;
    case HostAction::ShowModule:
      ShowModule(entry->arg);
      break;
    case HostAction::Find:
      RunFind();
      break;
  }
  return true;
}

void CModuleHost::OnSize(wxSizeEvent& event) {
  const wxSize client = GetClientSize();
  m_pLauncher->SetSize(0, 0, client.x, client.y + 1);
  // SetUpTabs sets m_pTabbedPage before LayOut shows the strip, and a toolbar sync can resize the
  // host in between, so the pointer alone does not tell that the strip is in use. A hidden page is
  // left for LayOut to size.
  const bool tabsShown = m_pTabs->IsShown();
  m_pTabs->SetSize(-3, 0, client.x + 4, client.y + 1);
  if (m_pTabbedPage && tabsShown)
    PlaceTabbedPage();
  else if (m_pCurrentPage && m_pCurrentPage->GetWindow() && m_pCurrentPage->GetWindow()->IsShown())
    m_pCurrentPage->GetWindow()->SetSize(0, 0, client.x,
                                         client.y);  // keep the page filling the host
  event.Skip();
}

void CModuleHost::OnTabChanged(wxBookCtrlEvent& event) {
  // Without a current page there is nothing to turn, as when the strip changes while a page is
  // still being created.
  if (m_pCurrentPage && event.GetSelection() != wxNOT_FOUND)
    m_pCurrentPage->SelectTab(event.GetSelection());
  event.Skip();
}

}  // namespace korvane
