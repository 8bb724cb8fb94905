/*
 * Checks the host's network data against the ip tool and against made-up files. The live tests
 * match interfaces by name and byte counters by bracketing the tool's run between two reads. The
 * fixture test points HostOptions at a temporary tree, reads the interface table and then looks
 * for the adapter's settings in the registry. The last test feeds lease and route texts straight
 * to the parsers.
 */
#include "platform/host/host_network.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "host_tools.h"
#include "platform/device_image.h"
#include "platform/host/host_options.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "temp_dir.h"

namespace {

// Bytes become two hex digits each with a colon before all but the first, so 0x00 0x1a gives
// "00:1a". An empty address gives an empty string.
std::string Mac(const ce::InterfaceDesc& d) {
  std::string text;
  char part[4];
  for (std::size_t i = 0; i < d.physical_address.size(); ++i) {
    std::snprintf(part, sizeof part, "%02x", d.physical_address[i]);
    text += (i ? ":" : "") + std::string(part);
  }
  return text;
}

TEST(HostNetwork, InterfacesAgreeWithIpAddr) {
  const auto text = kvtest::ToolOutput("ip -j addr");
  if (!text) GTEST_SKIP() << "ip is not installed (iproute2)";
  const auto ip = nlohmann::json::parse(*text);
  const auto ours = ce::ReadHostInterfaces(ce::HostOptions{});
  std::map<std::string, const ce::HostInterface*> by_name;
  // The map points into ours, which must not change while the map is in use.
  for (const auto& i : ours) by_name[i.name] = &i;
  // Equal counts, together with every ip link being found by name below, rule out extra interfaces
  // on our side.
  ASSERT_EQ(ours.size(), ip.size());
  for (const auto& link : ip) {
    const std::string name = link.at("ifname");
    SCOPED_TRACE(name);
    ASSERT_TRUE(by_name.count(name));
    const ce::HostInterface& i = *by_name[name];
    EXPECT_EQ(i.desc.index, link.at("ifindex").get<ce::DWORD>());
    EXPECT_EQ(i.desc.mtu, link.at("mtu").get<ce::DWORD>());
    // Links of type none carry no hardware address to compare.
    if (link.contains("address") && link.at("link_type") != "none") {
      EXPECT_EQ(Mac(i.desc), link.at("address").get<std::string>());
    }
    std::vector<std::string> v4;
    for (const auto& a : link.at("addr_info"))
      if (a.at("family") == "inet") v4.push_back(a.at("local"));
    // Comparing vectors also checks the order of the addresses, not just which ones there are.
    EXPECT_EQ(i.addresses, v4);
    if (link.at("link_type") == "loopback") {
      EXPECT_EQ(i.desc.type, ce::MIB_IF_TYPE_LOOPBACK);
    }
  }
}

TEST(HostNetwork, ByteCountersAgreeWithIpStatistics) {
  if (!kvtest::HaveTool("ip")) GTEST_SKIP() << "ip is not installed (iproute2)";
  auto image = ce::DeviceImage::OpenHost(ce::HostOptions{});
  ASSERT_TRUE(image);
  ce::Network& net = image->GetNetwork();
  std::vector<ce::IP_ADAPTER_INDEX_MAP> table;
  ce::DWORD size = 0;
  // The usual two-step call: without a table it must fail and leave the needed size in size, with
  // which the second call succeeds.
  ASSERT_EQ(net.GetInterfaceInfo(nullptr, &size),
            static_cast<ce::DWORD>(ce::ERROR_INSUFFICIENT_BUFFER));
  ASSERT_EQ(net.GetInterfaceInfo(&table, &size), ce::NO_ERROR);
  for (const auto& entry : table) {
    SCOPED_TRACE(ce::WideToUtf8(entry.Name));
    ce::MIB_IFROW before;
    before.dwIndex = entry.Index;
    ASSERT_EQ(net.GetIfEntry(before), ce::NO_ERROR);
    const auto text = kvtest::ToolOutput("ip -j -s link show dev " + ce::WideToUtf8(entry.Name));
    ce::MIB_IFROW after;
    after.dwIndex = entry.Index;
    ASSERT_EQ(net.GetIfEntry(after), ce::NO_ERROR);
    ASSERT_TRUE(text);
    const auto stats = nlohmann::json::parse(*text).at(0).at("stats64");
    // 32-bit counters, as the handheld's: they wrap, so only the difference counts.
    const auto rx = static_cast<ce::DWORD>(stats.at("rx").at("bytes").get<std::uint64_t>());
    const auto tx = static_cast<ce::DWORD>(stats.at("tx").at("bytes").get<std::uint64_t>());
    // Unsigned subtraction keeps this right across a wrap: with before at 0xFFFFFFF0, ip at 0x10
    // and after at 0x20, the differences are 0x20 and 0x30.
    EXPECT_LE(static_cast<ce::DWORD>(rx - before.dwInOctets),
              static_cast<ce::DWORD>(after.dwInOctets - before.dwInOctets));
    EXPECT_LE(static_cast<ce::DWORD>(tx - before.dwOutOctets),
              static_cast<ce::DWORD>(after.dwOutOctets - before.dwOutOctets));
  }
}

TEST(HostNetwork, TableReadWritesTheAdaptersSettingsIntoTheRegistry) {
  kvtest::TempDir fixture;
  ce::HostOptions options;
  options.etc = fixture / "etc";
  options.run = fixture / "run";
  options.var_lib = fixture / "var";
  kvtest::WriteText(fixture / "etc" / "resolv.conf", "# local\nsearch lan\nnameserver 10.0.0.53\n");
  // A lease for the loopback stands in for a DHCP interface: its index is 1.
  kvtest::WriteText(fixture / "run" / "systemd" / "netif" / "leases" / "1",
                    "# This is private data.\nADDRESS=127.0.0.1\nNETMASK=255.0.0.0\n"
                    "ROUTER=10.0.0.1 10.0.0.2\nSERVER_ADDRESS=10.0.0.9\nDNS=10.0.0.8\n");
  auto image = ce::DeviceImage::OpenHost(options);
  ASSERT_TRUE(image);
  std::vector<ce::IP_ADAPTER_INDEX_MAP> table;
  // 64 KiB up front, so one call is enough and no size query is needed.
  ce::DWORD size = 1 << 16;
  ASSERT_EQ(image->GetNetwork().GetInterfaceInfo(&table, &size), ce::NO_ERROR);
  const auto lo =
      std::find_if(table.begin(), table.end(), [](const auto& e) { return e.Index == 1; });
  if (lo == table.end()) GTEST_SKIP() << "no interface with index 1";
  const ce::Registry& reg = image->GetRegistry();
  ce::RegKey key;
  ASSERT_EQ(reg.OpenKey(ce::RootKey::LocalMachine, L"Comm\\" + lo->Name + L"\\Parms\\TCPIP", key),
            ce::ERROR_SUCCESS);
  // The lease file turns DHCP on for this adapter. Its values go to the Dhcp names, with the first
  // of the two routers as gateway, while the plain DNS value comes from resolv.conf.
  EXPECT_EQ(reg.QueryDword(key, L"EnableDHCP"), 1u);
  EXPECT_EQ(reg.QueryString(key, L"DhcpServer"), L"10.0.0.9");
  EXPECT_EQ(reg.QueryString(key, L"DhcpDefaultGateway"), L"10.0.0.1");
  EXPECT_EQ(reg.QueryString(key, L"DhcpDNS"), L"10.0.0.8");
  EXPECT_EQ(reg.QueryString(key, L"IpAddress"), L"127.0.0.1");
  EXPECT_EQ(reg.QueryString(key, L"DNS"), L"10.0.0.53");
}

TEST(HostNetwork, LeasesAndRoutesAreParsed) {
  // The text does contain "ADDRESS=", but only as the tail of another key, so keys have to be
  // matched whole.
  EXPECT_FALSE(ce::ParseLease("SERVER_ADDRESS=1.2.3.4\n"));  // no address: no lease
  const auto lease =
      ce::ParseLease("ADDRESS=192.168.1.20\nSERVER_ADDRESS=192.168.1.1\nDNS=\"1.1.1.1 8.8.8.8\"\n");
  ASSERT_TRUE(lease);
  EXPECT_EQ(lease->server, "192.168.1.1");
  // The quotes are dropped and only the first server of the list is kept.
  EXPECT_EQ(lease->dns, "1.1.1.1");
  const char* route =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
      "eth0\t0002A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n"
      "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\n"
      "wlan0\t00000000\t01010A0A\t0003\t0\t0\t600\t00000000\n";
  // Addresses in the route table are hex in little-endian byte order: 0102A8C0 reads backwards as
  // C0 A8 02 01, which is 192.168.2.1. The first eth0 row has a destination other than 0, so it is
  // no default route and must be passed over.
  EXPECT_EQ(ce::DefaultGateway(route, "eth0"), "192.168.2.1");
  EXPECT_EQ(ce::DefaultGateway(route, "wlan0"), "10.10.1.1");
  EXPECT_FALSE(ce::DefaultGateway(route, "eth1"));
}

}  // namespace
