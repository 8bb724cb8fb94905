#include <wx/stattext.h>

#include "common/module_ids.h"
#include "common/settings_store.h"
#include "framework/gauge_bar_ctrl.h"
#include "framework/link_label_ctrl.h"
#include "framework/page_messages.h"
#include "gui_support.h"
#include "modules/system/memory_page.h"
#include "platform/registry.h"
#include "resources/command_ids.h"
#include "shell_requests.h"
#include "ui/id_map.h"
#include "wait_until.h"

namespace korvane::test {
namespace {

std::wstring LabelOf(CModulePage* page, int id) {
  auto* label = page->ControlAs<wxStaticText>(id);
  return label ? label->GetLabel().ToStdWstring() : L"(missing)";
}

std::vector<int> ToolbarCommands(CMainFrame* frame) { return frame->Tools().VisibleCommands(); }

// A counting page that keeps every size its window is given.
class SizeRecordingPage : public CountingPage {
 public:
  SizeRecordingPage() : CountingPage(true) {}
  std::vector<wxSize> sizes;

 protected:
  void OnInitDialog() override {
    GetWindow()->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
      sizes.push_back(event.GetSize());
      event.Skip();
    });
  }
};

TEST_F(FrameTest, LauncherMemoryMainMenuMemoryBuildsAFreshPage) {
  ASSERT_TRUE(m_host->LauncherList()->IsShown());
  EXPECT_EQ(m_host->LauncherList()->GetItemCount(), 15);
  EXPECT_EQ(m_host->LauncherList()->GetItemText(7), "MediaFiles");

  m_host->OnLauncherClick(kMemory);
  Pump();
  auto* memory = dynamic_cast<CMemoryPage*>(m_host->CurrentPage());
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(CurrentModuleId(), kMemory);
  EXPECT_FALSE(m_host->LauncherList()->IsShown());
  EXPECT_TRUE(memory->GetWindow()->IsShown());
  EXPECT_EQ(memory->RefreshCount(), 1);  // never loaded: refreshed at every show
  EXPECT_EQ(LabelOf(memory, 1003), L"Free: 24.00MB");
  EXPECT_EQ(LabelOf(memory, 1008), L"Total: 32.00MB");
  EXPECT_EQ(LabelOf(memory, 1009), L"Total: 48.00MB");
  auto* gauge = memory->ControlAs<CGaugeBar>(1002);
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(gauge->GetPos(), 25);
  EXPECT_EQ(gauge->m_strCaption, L"25% used - 8.00MB");
  EXPECT_TRUE(m_host->IsAutoRefreshing());

  // The five-second timer re-reads the system.
  m_memory.programFree = 16777216;
  m_host->OnAutoRefresh();
  EXPECT_EQ(memory->RefreshCount(), 2);
  EXPECT_EQ(gauge->m_strCaption, L"50% used - 16.00MB");

  Command(cmd::kMainMenu);
  EXPECT_EQ(CurrentModuleId(), kNoModule);
  EXPECT_EQ(m_host->PageOf(kMemory), nullptr);  // not kept
  EXPECT_EQ(m_host->Cache().Size(), 0u);
  EXPECT_FALSE(m_host->IsAutoRefreshing());
  EXPECT_TRUE(m_host->LauncherList()->IsShown());

  Command(cmd::kMemory);  // through the frame's routing, as the Window menu sends it
  auto* again = dynamic_cast<CMemoryPage*>(m_host->CurrentPage());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->RefreshCount(), 1);
  auto* freshGauge = again->ControlAs<CGaugeBar>(1002);
  ASSERT_NE(freshGauge, nullptr);
  EXPECT_EQ(freshGauge->m_strCaption, L"50% used - 16.00MB");
}

// A tap lands on the list's inner window, as the pen's release does.
void TapLauncherItem(wxListCtrl* list, long item) {
  wxRect rect;
  ASSERT_TRUE(list->GetItemRect(item, rect, wxLIST_RECT_ICON));
  ASSERT_FALSE(list->GetChildren().empty());
  wxWindow* inner = list->GetChildren().front();
  const wxPoint at =
      inner->ScreenToClient(list->ClientToScreen(rect.GetPosition() + rect.GetSize() / 2));
  wxMouseEvent up(wxEVT_LEFT_UP);
  up.SetPosition(at);
  up.SetEventObject(inner);
  inner->ProcessWindowEvent(up);
  Pump();
}

TEST_F(FrameTest, TappingALauncherEntryOpensItsModuleInBothLayouts) {
  TapLauncherItem(m_host->LauncherList(), kAbout);
  EXPECT_EQ(CurrentModuleId(), kAbout);
  Command(cmd::kMainMenu);
  TapLauncherItem(m_host->LauncherList(), kAbout);  // the same entry again
  EXPECT_EQ(CurrentModuleId(), kAbout);
  Command(cmd::kMainMenu);
  Command(cmd::kViewAsIcon);
  TapLauncherItem(m_host->LauncherList(), kMemory);
  EXPECT_EQ(CurrentModuleId(), kMemory);
}

TEST_F(FrameTest, ToolbarStatesInLauncherAndModule) {
  EXPECT_EQ(ToolbarCommands(m_frame), (std::vector<int>{cmd::kChangeView, cmd::kHelp}));

  Command(cmd::kMemory);
  EXPECT_EQ(ToolbarCommands(m_frame), (std::vector<int>{cmd::kGoBack, cmd::kRefresh, cmd::kHelp}));
  EXPECT_TRUE(m_frame->Tools().IsEnabled(cmd::kRefresh));
  EXPECT_TRUE(m_frame->Toolbar().IsEnabled(cmd::kRefresh));

  // Tracked commands follow their flags in the update pass of menus too.
  wxUpdateUIEvent update(ui::WxId(cmd::kProperties));
  m_frame->ProcessWindowEvent(update);
  EXPECT_FALSE(update.GetEnabled());
  wxUpdateUIEvent refresh(ui::WxId(cmd::kRefresh));
  m_frame->ProcessWindowEvent(refresh);
  EXPECT_TRUE(refresh.GetEnabled());

  Command(cmd::kGoBack);
  EXPECT_EQ(ToolbarCommands(m_frame), (std::vector<int>{cmd::kChangeView, cmd::kHelp}));
  EXPECT_FALSE(m_frame->Toolbar().IsEnabled(cmd::kRefresh));
}

TEST_F(FrameTest, ANewPageIsLaidOutOnlyAtTheSizeItKeeps) {
  // The media page's five tools take a second row of the band the launcher
  // does not need: the host ends lower than the launcher left it.
  const int launcherHostHeight = m_host->GetClientSize().y;
  m_replaced.emplace_back(kMediaFiles, ReplacePageFactory(kMediaFiles, [] {
                            return std::make_unique<SizeRecordingPage>();
                          }));
  Command(cmd::kMediaFiles);
  auto* page = dynamic_cast<SizeRecordingPage*>(m_host->PageOf(kMediaFiles));
  ASSERT_NE(page, nullptr);
  ASSERT_LT(m_host->GetClientSize().y, launcherHostHeight) << "the tools kept the band's height";
  // The toolkit may repeat a size when it first places the window; no other
  // size comes before it.
  ASSERT_FALSE(page->sizes.empty());
  for (const wxSize& size : page->sizes) EXPECT_EQ(size, m_host->GetClientSize());
  EXPECT_EQ(page->GetWindow()->GetSize(), m_host->GetClientSize());
}

TEST_F(FrameTest, ChangeViewInAModuleSwitchesTheLauncherAndIsRemembered) {
  Command(cmd::kAbout);
  ASSERT_EQ(CurrentModuleId(), kAbout);
  Command(cmd::kChangeView);
  EXPECT_EQ(m_host->LauncherView(), 0);
  Command(cmd::kMainMenu);
  EXPECT_TRUE(m_host->LauncherList()->HasFlag(wxLC_ICON));
  EXPECT_EQ(m_host->LauncherList()->GetItemCount(), 15);
  EXPECT_EQ(m_host->LauncherList()->GetItemData(14), static_cast<wxUIntPtr>(kAbout));

  CloseFrame();
  // Written to the image's registry file on the way out.
  ce::ParseError error;
  auto registry = ce::Registry::Load(m_dir / "device" / "registry.reg", &error);
  ASSERT_TRUE(registry) << error.ToString();
  EXPECT_EQ(SettingsStore(*registry).ReadLauncherView(), 0);

  // A new frame on the same image starts with large icons.
  m_frame = new CMainFrame();
  m_host = m_frame->Host();
  EXPECT_EQ(m_host->LauncherView(), 0);
  EXPECT_TRUE(m_host->LauncherList()->HasFlag(wxLC_ICON));
}

TEST_F(FrameTest, ViewsDropDownMarks) {
  auto menu = m_frame->BuildViewsMenu();
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->GetMenuItemCount(), 2u);
  EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "View as Icon");
  EXPECT_TRUE(menu->IsChecked(ui::WxId(cmd::kViewAsList)));
  Command(cmd::kViewAsIcon);
  EXPECT_TRUE(m_frame->BuildViewsMenu()->IsChecked(ui::WxId(cmd::kViewAsIcon)));

  // A page with a view: its own answer is marked.
  UseCountingPage(kSystemInfo, false);
  Command(cmd::kSystemInfo);
  CountingPage* page = Counting(kSystemInfo);
  ASSERT_NE(page, nullptr);
  page->view = kViewKeys;
  menu = m_frame->BuildViewsMenu();
  ASSERT_EQ(menu->GetMenuItemCount(), 3u);
  EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "View Keys");
  EXPECT_TRUE(menu->IsChecked(ui::WxId(cmd::kViewKeys)));
  page->view = kViewValues;
  EXPECT_TRUE(m_frame->BuildViewsMenu()->IsChecked(ui::WxId(cmd::kViewValues)));
  // A view outside 1 to 3 marks nothing.
  for (int view : {0, 4, -1}) {
    page->view = view;
    menu = m_frame->BuildViewsMenu();
    ASSERT_EQ(menu->GetMenuItemCount(), 3u);
    for (int id : {cmd::kViewKeys, cmd::kViewBoth, cmd::kViewValues})
      EXPECT_FALSE(menu->IsChecked(ui::WxId(id))) << view << " " << id;
  }

  // Change View and the view commands go to that page as posted messages.
  page->messages.clear();
  Command(cmd::kChangeView);
  Command(cmd::kViewBoth);
  EXPECT_EQ(page->messages,
            (std::vector<std::pair<int, long>>{{WM_PAGE_SETVIEW, 0}, {WM_PAGE_SETVIEW, 2}}));
  EXPECT_EQ(m_host->LauncherView(), 0);  // the launcher is left alone
}

TEST_F(FrameTest, CachedPagesAndPagesNotBuilt) {
  UseCountingPage(kDlls, true);
  Command(cmd::kDlls);
  CountingPage* dlls = Counting(kDlls);
  ASSERT_NE(dlls, nullptr);
  EXPECT_EQ(dlls->refreshes, 1);
  Command(cmd::kDlls);  // the same module again: same page, already loaded
  EXPECT_EQ(Counting(kDlls), dlls);
  EXPECT_EQ(dlls->refreshes, 1);
  EXPECT_EQ(dlls->activations, 2);

  Command(cmd::kMainMenu);
  EXPECT_EQ(dlls->deactivations, 1);
  Command(cmd::kDlls);
  EXPECT_EQ(Counting(kDlls), dlls);  // kept with its data, not searched again
  EXPECT_EQ(dlls->refreshes, 1);

  // The timer does nothing for a module it does not refresh.
  m_host->OnAutoRefresh();
  EXPECT_EQ(dlls->refreshes, 1);

  // A module without a page shows nothing and keeps nothing.
  ReplacePageFactory(kDatabases, nullptr);
  Command(cmd::kDatabases);
  EXPECT_EQ(m_host->CurrentPage(), nullptr);
  EXPECT_EQ(m_host->PageOf(kDatabases), nullptr);
  EXPECT_FALSE(dlls->GetWindow()->IsShown());
}

TEST_F(FrameTest, AboutIsReusedWhileShownAndDroppedAfter) {
  Command(cmd::kAbout);
  CModulePage* about = m_host->CurrentPage();
  ASSERT_NE(about, nullptr);
  Command(cmd::kAbout);
  EXPECT_EQ(m_host->CurrentPage(), about);
  EXPECT_EQ(m_host->Cache().Size(), 1u);
  Command(cmd::kRefresh);
  EXPECT_EQ(m_host->CurrentPage(), about);
  Command(cmd::kMainMenu);
  EXPECT_EQ(m_host->PageOf(kAbout), nullptr);
}

TEST_F(FrameTest, DeviceChangeRefreshesOncePerQuietTime) {
  UseCountingPage(kStorageCard, false);
  Command(cmd::kStorageCard);
  CountingPage* card = Counting(kStorageCard);
  ASSERT_NE(card, nullptr);
  const int shown = card->refreshes;

  // The image signals the registered event as it does when device.json or
  // a card folder changes; the listener thread hands it to this thread.
  auto signalAndWait = [&] {
    const unsigned taken = m_frame->DeviceChangesTaken();
    SignalDeviceChange(*m_device);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return m_frame->DeviceChangesTaken() > taken; }));
    Pump();
  };
  signalAndWait();
  EXPECT_EQ(card->refreshes, shown + 1);
  EXPECT_FALSE(m_frame->IsListenerArmed());
  signalAndWait();  // within the five quiet seconds: dropped
  EXPECT_EQ(card->refreshes, shown + 1);

  m_frame->OnDeviceQuietOver();  // timer 9700
  signalAndWait();
  EXPECT_EQ(card->refreshes, shown + 2);

  // Memory does not follow device changes.
  Command(cmd::kMemory);
  auto* memory = dynamic_cast<CMemoryPage*>(m_host->CurrentPage());
  ASSERT_NE(memory, nullptr);
  m_frame->OnDeviceQuietOver();
  signalAndWait();
  EXPECT_EQ(memory->RefreshCount(), 1);
}

TEST_F(FrameTest, DevicesChangedRefreshesCachedPagesOnly) {
  UseCountingPage(kDeviceManager, false);
  Command(cmd::kDeviceManager);
  Command(cmd::kMainMenu);
  CountingPage* devices = Counting(kDeviceManager);
  ASSERT_NE(devices, nullptr);
  const int before = devices->refreshes;
  m_frame->OnDevicesChanged();
  EXPECT_EQ(devices->refreshes, before + 1);
}

TEST_F(FrameTest, MemorySettingsLinkOpensTheControlPanel) {
  Command(cmd::kMemory);
  auto* link = dynamic_cast<CLinkLabel*>(m_host->CurrentPage()->Control(1059));
  ASSERT_NE(link, nullptr);
  link->SimulateTap();
  Pump();
  const auto requests = OpenRequests(*m_device);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].first, L"\\windows\\ctlpnl.exe");
  EXPECT_EQ(requests[0].second, L"\\windows\\cplmain.cpl,4");
  // This desktop has no Control Panel: the user is told what would run.
  EXPECT_EQ(m_boxes.shown.size(), 1u);
}

TEST_F(FrameTest, HelpAndTheMakersAddressGoThroughTheShell) {
  Command(cmd::kHelp);
  Command(cmd::kAbout);
  auto* link = dynamic_cast<CLinkLabel*>(m_host->CurrentPage()->Control(1050));
  ASSERT_NE(link, nullptr);
  link->SimulateTap();
  Pump();
  const auto requests = OpenRequests(*m_device);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], std::make_pair(std::wstring(L"Peghelp.exe"),
                                        std::wstring(L"file:korvhelp.htm#Main_Contents")));
  EXPECT_EQ(requests[1].first, L"\\windows\\iexplore.exe");
  EXPECT_EQ(requests[1].second.rfind(L"https://", 0), 0u);
  // Neither exists here: the user sees what the handheld would run, no error.
  ASSERT_EQ(m_boxes.shown.size(), 2u);
  EXPECT_NE(m_boxes.shown[0].second.find(L"Peghelp.exe"), std::wstring::npos);
  EXPECT_EQ(m_boxes.shown[0].first, L"Korvane");
}

TEST_F(FrameTest, NetworkTabsFollowTheConnectionCount) {
  UseCountingPage(kNetwork, false);
  ReplacePageFactory(kNetwork, [] {
    auto page = std::make_unique<CountingPage>(false);
    page->connections = 3;
    return page;
  });
  Command(cmd::kNetwork);
  CountingPage* net = Counting(kNetwork);
  ASSERT_NE(net, nullptr);
  wxNotebook* tabs = m_host->TabStrip();
  EXPECT_TRUE(tabs->IsShown());
  ASSERT_EQ(tabs->GetPageCount(), 3u);
  EXPECT_EQ(tabs->GetPageText(2), "Connection 3");
  EXPECT_EQ(net->tabs, std::vector<int>{0});
  EXPECT_TRUE(m_host->IsAutoRefreshing());

  net->connections = 1;
  PostHostReshow(kNetwork);
  Pump();
  EXPECT_FALSE(tabs->IsShown());
  EXPECT_EQ(m_host->CurrentPage(), net);
  EXPECT_EQ(net->deactivations, 1);

  net->connections = 4;
  m_host->OnHostReshow(kNetwork);
  ASSERT_EQ(tabs->GetPageCount(), 4u);
  net->connections = 2;
  m_host->OnHostReshow(kNetwork);
  EXPECT_EQ(tabs->GetPageCount(), 2u);
  EXPECT_EQ(tabs->GetPageText(1), "Connection 2");
}

}  // namespace
}  // namespace korvane::test
