// The Network page on the sample device: a tab a connection, the fields of
// each, the tabs following the connection count, the compact layout, the
// traffic icon, the link to the Control Panel.
#include "modules/system/network_page.h"

#include <gtest/gtest.h>

#include "common/module_ids.h"
#include "framework/link_label_ctrl.h"
#include "modules/system/traffic_icon_ctrl.h"
#include "network_gui.h"
#include "network_shell.h"
#include "ui/id_map.h"

namespace korvane::test {
namespace {

using Texts = std::vector<std::wstring>;
const std::wstring kNa = L"(n/a)";

const Texts kWireless = {L"802.11b Wireless LAN Adapter",
                         L"192.168.1.37",
                         L"255.255.255.0",
                         L"192.168.1.1",
                         L"192.168.1.1",
                         kNa,  // no WINS server
                         L"192.168.1.1",
                         L"00:0B:CD:4E:21:7A"};
const Texts kEthernet = {L"NE2000 Compatible Ethernet Driver",
                         L"10.0.0.20",
                         L"255.255.255.0",
                         L"10.0.0.1",
                         L"10.0.0.2",
                         L"10.0.0.4",
                         kNa,  // static: no DHCP server
                         L"00:80:C8:1D:6C:1A"};
const Texts kDialUp = {L"PPP Connection",
                       L"10.164.22.87",
                       L"255.255.255.255",
                       L"10.164.22.1",
                       L"212.23.97.2",
                       kNa,
                       kNa,
                       L""};
const Texts kNothing(8, kNa);

Texts Connections(int n) {
  Texts labels;
  for (int i = 1; i <= n; ++i) labels.push_back(L"Connection " + std::to_wstring(i));
  return labels;
}

TEST_F(NetworkPageTest, OpensInATabAConnectionWithTheFirstShown) {
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(TabLabels(), Connections(4));
  EXPECT_EQ(m_host->TabStrip()->GetSelection(), 0);
  EXPECT_EQ(Fields(), kWireless);
  EXPECT_EQ(DefaultReportFileName(), L"network.htm");
  EXPECT_TRUE(m_page->IsLoaded());
  EXPECT_TRUE(m_page->IsCompact());
  EXPECT_TRUE(m_page->IsDetailsEnabled());
  EXPECT_TRUE(m_page->IsTrafficTimerRunning());
  EXPECT_TRUE(m_host->IsAutoRefreshTimerRunning());
}

TEST_F(NetworkPageTest, EachTabShowsItsConnection) {
  ASSERT_NE(Open(), nullptr);
  TapTab(1);
  EXPECT_EQ(m_page->CurrentIndex(), 1);
  EXPECT_EQ(Fields(), kEthernet);
  TapTab(2);
  EXPECT_EQ(Fields(), kDialUp);
  // Without an IP address nothing is shown, though the MAC address is
  // known; the connection is there, so Details stays.
  TapTab(3);
  EXPECT_EQ(Fields(), kNothing);
  EXPECT_TRUE(m_page->IsDetailsEnabled());
  EXPECT_TRUE(m_page->IsTrafficTimerRunning());
  // The five-second refresh keeps the selected connection.
  TapTab(1);
  AutoRefresh();
  EXPECT_EQ(Fields(), kEthernet);
  EXPECT_EQ(TabLabels(), Connections(4));
  // Past the list: nothing to show, no timer, and Details does nothing (a
  // dialog would fail the test).
  m_page->SelectTab(7);
  EXPECT_EQ(Fields(), kNothing);
  EXPECT_FALSE(m_page->IsDetailsEnabled());
  EXPECT_FALSE(m_page->IsTrafficTimerRunning());
  m_page->OnDetails();
}

TEST_F(NetworkPageTest, TabsAppearAndVanishWithTheConnectionCount) {
  ASSERT_NE(Open(), nullptr);
  TapTab(2);
  wxWindow* macLabel = m_page->Control(CNetworkPage::kMacLabel);
  wxWindow* subnet = m_page->Control(CNetworkPage::kSubnetMask);
  wxWindow* ip = m_page->Control(CNetworkPage::kIpAddress);
  const int compactMac = macLabel->GetPosition().y, compactSubnet = subnet->GetPosition().y;
  const int ipTop = ip->GetPosition().y;

  // Down to one: no tabs, the rows back where the template has them.
  KeepInterfaces(1);
  AutoRefresh();
  ASSERT_EQ(m_host->CurrentPage(), m_page);
  EXPECT_EQ(TabLabels(), Texts{});
  EXPECT_FALSE(m_page->IsCompact());
  EXPECT_EQ(m_page->CurrentIndex(), 0);
  EXPECT_EQ(Fields(), kWireless);
  EXPECT_EQ(macLabel->GetPosition().y, compactMac + 24);
  EXPECT_EQ(subnet->GetPosition().y, compactSubnet + 4);
  EXPECT_EQ(ip->GetPosition().y, ipTop);  // the first row never moves
  const wxRect group = m_page->Control(CNetworkPage::kGroup)->GetRect();
  EXPECT_EQ(group.GetBottom(), macLabel->GetRect().GetBottom() + 8);
  EXPECT_EQ(m_page->Control(CNetworkPage::kDetailsLink)->GetPosition().y, group.GetBottom() + 5);
  EXPECT_EQ(m_page->GetWindow()->GetSize(), m_host->GetClientSize());

  // Up to three: three tabs, the first connection shown, compact again.
  KeepInterfaces(3);
  AutoRefresh();
  EXPECT_EQ(TabLabels(), Connections(3));
  EXPECT_EQ(m_page->CurrentIndex(), 0);
  EXPECT_EQ(Fields(), kWireless);
  EXPECT_TRUE(m_page->IsCompact());
  EXPECT_EQ(macLabel->GetPosition().y, compactMac);
  TapTab(2);
  EXPECT_EQ(Fields(), kDialUp);

  // None at all: every field "(n/a)", no Details, no traffic timer.
  KeepInterfaces(0);
  AutoRefresh();
  EXPECT_EQ(TabLabels(), Texts{});
  EXPECT_EQ(Fields(), kNothing);
  EXPECT_FALSE(m_page->IsDetailsEnabled());
  EXPECT_FALSE(m_page->IsTrafficTimerRunning());

  // From none to two the tabs come back as well.
  KeepInterfaces(2);
  AutoRefresh();
  EXPECT_EQ(TabLabels(), Connections(2));
  EXPECT_EQ(Fields(), kWireless);
  EXPECT_TRUE(m_page->IsDetailsEnabled());
}

TEST_F(NetworkPageTest, FourToTwoLeavesExactlyTwoTabs) {
  ASSERT_NE(Open(), nullptr);
  KeepInterfaces(2);
  AutoRefresh();
  EXPECT_EQ(m_host->TabStrip()->GetPageCount(), 2u);
  EXPECT_EQ(TabLabels(), Connections(2));
  // The same count again rebuilds nothing.
  TapTab(1);
  AutoRefresh();
  EXPECT_EQ(m_page->CurrentIndex(), 1);
  EXPECT_EQ(m_host->TabStrip()->GetSelection(), 1);
}

TEST_F(NetworkPageTest, TrafficIconLightsWhatMoved) {
  ASSERT_NE(Open(), nullptr);
  CTrafficIcon* icon = dynamic_cast<CTrafficIcon*>(
      m_page->GetWindow()->FindWindow(ui::WxId(CNetworkPage::kTrafficIconId)));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetSize(), wxSize(20, 26));
  // Wireless sends and receives: dark for the first second after the
  // switch, then both computers lit while the counters move.
  m_page->OnTrafficTimer();
  EXPECT_EQ(m_page->TrafficState(), 0);
  AdvanceClock(1);
  m_page->OnTrafficTimer();
  EXPECT_EQ(m_page->TrafficState(), 3);
  EXPECT_EQ(icon->State(), 3);
  m_page->OnTrafficTimer();  // the clock stood still
  EXPECT_EQ(icon->State(), 0);

  // Ethernet only sends.
  TapTab(1);
  EXPECT_EQ(icon->State(), 0);
  AdvanceClock(1);
  m_page->OnTrafficTimer();
  EXPECT_EQ(icon->State(), 0);  // first sample after the switch
  AdvanceClock(1);
  m_page->OnTrafficTimer();
  EXPECT_EQ(icon->State(), 1);

  // Dial-up is idle.
  TapTab(2);
  m_page->OnTrafficTimer();
  AdvanceClock(1);
  m_page->OnTrafficTimer();
  EXPECT_EQ(icon->State(), 0);

  // Rows that cannot be read show no traffic.
  TapTab(0);
  m_page->OnTrafficTimer();
  Image().GetFaults().Replace({{"GetIfEntry", {ce::ERROR_ACCESS_DENIED, 0}}});
  AdvanceClock(1);
  m_page->OnTrafficTimer();
  EXPECT_EQ(icon->State(), 0);
}

TEST_F(NetworkPageTest, NetworkSettingsOpensTheControlPanelApplet) {
  ASSERT_NE(Open(), nullptr);
  auto* link = dynamic_cast<CLinkLabel*>(m_page->Control(CNetworkPage::kSettingsLink));
  ASSERT_NE(link, nullptr);
  link->SimulateTap();
  Pump();
  const auto requests = OpenRequests(*m_device);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].first, L"\\windows\\ctlpnl.exe");
  EXPECT_EQ(requests[0].second, L"\\windows\\cplmain.cpl,17");
}

TEST_F(NetworkPageTest, OneConnectionShowsWithoutTabs) {
  KeepInterfaces(1);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(TabLabels(), Texts{});
  EXPECT_FALSE(m_page->IsCompact());
  EXPECT_EQ(Fields(), kWireless);
  EXPECT_EQ(m_page->GetWindow()->GetSize(), m_host->GetClientSize());
}

}  // namespace
}  // namespace korvane::test
