// The connections of the generated sample handheld, as the page shows and
// the report writes them: one for each thing the page can show.
#include <gtest/gtest.h>

#include <filesystem>

#include "modules/system/network_adapters.h"
#include "modules/system/system_modules.h"
#include "platform/device_image.h"
#include "sample/sample_image.h"
#include "temp_dir.h"

namespace korvane::test {
namespace {

class SampleNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(kvgen::WriteSampleImage(m_dir / "device", {}, &error)) << error;
    ce::ParseError parseError;
    m_image = ce::DeviceImage::Open(m_dir / "device", &parseError);
    ASSERT_TRUE(m_image) << parseError.ToString();
  }
  void TearDown() override { m_image.reset(); }

  kvtest::TempDir m_temp{"korvane-network"};
  std::filesystem::path m_dir = m_temp.Path();
  std::unique_ptr<ce::DeviceImage> m_image;
};

TEST_F(SampleNetwork, FourConnectionsWithTheirSettings) {
  const auto records = NetworkModule().report.collect(*m_image);
  const auto& adapters = dynamic_cast<const NetAdapterList&>(*records).adapters;
  ASSERT_EQ(adapters.size(), 4u);

  // Wireless by DHCP: the lease's values, no WINS server, a trimmed name.
  const NetAdapter& wlan = adapters[0];
  EXPECT_EQ(wlan.adapterName, L"TIACXWLN1");
  EXPECT_EQ(wlan.displayName, L"802.11b Wireless LAN Adapter");
  EXPECT_TRUE(wlan.dhcpEnabled);
  EXPECT_EQ(wlan.ipAddress, L"192.168.1.37");
  EXPECT_EQ(wlan.subnetMask, L"255.255.255.0");
  EXPECT_EQ(wlan.gateway, L"192.168.1.1");
  EXPECT_EQ(wlan.dnsServer, L"192.168.1.1");
  EXPECT_EQ(wlan.winsServer, L"");
  EXPECT_EQ(wlan.dhcpServer, L"192.168.1.1");
  EXPECT_EQ(wlan.macAddress, L"00:0B:CD:4E:21:7A");
  EXPECT_EQ(wlan.speedMbps, 11u);

  // A static Ethernet card with a WINS server.
  const NetAdapter& lan = adapters[1];
  EXPECT_EQ(lan.displayName, L"NE2000 Compatible Ethernet Driver");
  EXPECT_FALSE(lan.dhcpEnabled);
  EXPECT_EQ(lan.ipAddress, L"10.0.0.20");
  EXPECT_EQ(lan.dnsServer, L"10.0.0.2");
  EXPECT_EQ(lan.winsServer, L"10.0.0.4");

  // Dial-up: no display name, no physical address, below one megabit.
  const NetAdapter& ppp = adapters[2];
  EXPECT_EQ(ppp.type, 23u);
  EXPECT_EQ(ConnectionTitle(ppp), L"PPP Connection");
  EXPECT_EQ(ppp.ipAddress, L"10.164.22.87");
  EXPECT_EQ(ppp.winsServer, L"");
  EXPECT_EQ(ppp.macAddress, L"");
  EXPECT_EQ(ppp.speedMbps, 0u);

  // Bluetooth PAN waiting for its lease: a MAC address but no IP address.
  const NetAdapter& pan = adapters[3];
  EXPECT_EQ(pan.displayName, L"Bluetooth PAN Adapter");
  EXPECT_TRUE(pan.dhcpEnabled);
  EXPECT_EQ(pan.ipAddress, L"");
  EXPECT_EQ(pan.macAddress, L"00:10:60:A3:5B:02");
}

TEST_F(SampleNetwork, TheFirstTwoConnectionsHaveTraffic) {
  ce::Network& network = m_image->GetNetwork();
  ce::SystemClock& clock = m_image->GetKernel().Clock();
  clock.Set(clock.Now());
  auto counts = [&](ce::DWORD index) {
    auto row = ReadInterfaceRow(network, index);
    return row ? std::make_pair(row->dwOutOctets, row->dwInOctets) : std::make_pair(0u, 0u);
  };
  const auto wlan = counts(2), lan = counts(3), ppp = counts(4);
  clock.Advance(std::chrono::seconds(1));
  EXPECT_NE(counts(2).first, wlan.first);
  EXPECT_NE(counts(2).second, wlan.second);
  EXPECT_NE(counts(3).first, lan.first);
  EXPECT_EQ(counts(3).second, lan.second);
  EXPECT_EQ(counts(4), ppp);
}

}  // namespace
}  // namespace korvane::test
