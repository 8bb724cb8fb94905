// The connection list: the interface table with each adapter's row, and
// the TCP/IP settings read from the adapter's keys under HKLM\Comm.
#include "modules/system/network_adapters.h"

#include <gtest/gtest.h>

#include "network_fixture.h"

namespace korvane::test {
namespace {

// Numbers without a name of their own, from 0 up to the largest DWORD, fall back to "Other".
TEST(NetTypeName, NamesTheInterfaceTypes) {
  const std::pair<ce::DWORD, const wchar_t*> cases[] = {
      {6, L"Ethernet"}, {9, L"Tokenring"}, {15, L"FDDI"}, {23, L"PPP"},   {24, L"Loopback"},
      {28, L"SLIP"},    {0, L"Other"},     {1, L"Other"}, {71, L"Other"}, {0xFFFFFFFF, L"Other"},
  };
  for (const auto& [type, name] : cases) EXPECT_EQ(NetTypeName(type), name) << type;
}

TEST(FormatMacAddress, HexBytesJoinedByColons) {
  ce::MIB_IFROW row;
  EXPECT_EQ(FormatMacAddress(row), L"");  // PPP: no physical address
  row.bPhysAddr = {0x00, 0x0B, 0xCD, 0x4E, 0x21, 0x7A, 0xFF, 0x01};
  // The length decides how much is printed, not the bytes present: with 6 the trailing FF and 01
  // stay out, with 8 they appear.
  row.dwPhysAddrLen = 6;
  EXPECT_EQ(FormatMacAddress(row), L"00:0B:CD:4E:21:7A");
  row.dwPhysAddrLen = 8;
  EXPECT_EQ(FormatMacAddress(row), L"00:0B:CD:4E:21:7A:FF:01");
  row.dwPhysAddrLen = 200;  // a length the row cannot hold reads no further
  EXPECT_EQ(FormatMacAddress(row), L"00:0B:CD:4E:21:7A:FF:01");
}

// The display name wins when there is one; otherwise the title is the type's name followed by
// "Connection", so type 71, which has no name, still gets a readable title.
TEST(ConnectionTitle, DisplayNameOrTheTypeName) {
  NetAdapter a;
  a.type = 23;
  EXPECT_EQ(ConnectionTitle(a), L"PPP Connection");
  a.type = 71;
  EXPECT_EQ(ConnectionTitle(a), L"Other Connection");
  a.displayName = L"Dial-up";
  EXPECT_EQ(ConnectionTitle(a), L"Dial-up");
}

TEST(CollectNetAdapters, TheTableInOrderWithRowFacts) {
  // The indexes 7, 3 and 2 run downwards, so a list sorted by index would fail here: the table's
  // own order has to survive.
  NetworkFixture net({{Interface(L"WLAN1", 7, 6, 11000000, {0x00, 0x40, 0x96, 0xA1, 0xB2, 0xC3}),
                       Interface(L"PPP1", 3, 23, 999999), Interface(L"LAN1", 2, 9, 4294967295u)}});
  const auto adapters = CollectNetAdapters(net.Network());
  ASSERT_EQ(adapters.size(), 3u);
  EXPECT_EQ(adapters[0].adapterName, L"WLAN1");
  EXPECT_EQ(adapters[0].index, 7u);
  EXPECT_EQ(adapters[0].type, 6u);
  EXPECT_EQ(adapters[0].speedMbps, 11u);
  EXPECT_EQ(adapters[0].macAddress, L"00:40:96:A1:B2:C3");
  EXPECT_EQ(adapters[1].adapterName, L"PPP1");
  EXPECT_EQ(adapters[1].speedMbps, 0u);  // below one megabit
  EXPECT_EQ(adapters[1].macAddress, L"");
  // Bits per second are divided by 1,000,000 and cut, not rounded: 4294967295 gives 4294, and
  // 999999 above gives 0. This is the largest speed a DWORD holds.
  EXPECT_EQ(adapters[2].speedMbps, 4294u);
  // Nothing of the registry yet.
  EXPECT_EQ(adapters[0].displayName, L"");
  EXPECT_FALSE(adapters[0].dhcpEnabled);
}

TEST(CollectNetAdapters, FailingQueriesGiveNoConnections) {
  // An absent interface list and an empty one must both come back as no connections. The temporary
  // fixture lives until the end of the full expression, so the network it lends is still there
  // during the call.
  EXPECT_TRUE(CollectNetAdapters(NetworkFixture(std::nullopt).Network()).empty());
  EXPECT_TRUE(
      CollectNetAdapters(NetworkFixture(std::vector<ce::InterfaceDesc>{}).Network()).empty());
  for (const char* query : {"GetNumberOfInterfaces", "GetInterfaceInfo", "GetIfEntry"}) {
    NetworkFixture net({{Interface(L"LAN1", 2), Interface(L"LAN2", 3)}});
    // The second number is how many calls still succeed before the error sets in; 0 makes the
    // query fail from the first call. With GetIfEntry failing that way both adapters lose their
    // rows, so the list ends up empty as well.
    net.Faults().Replace({{query, {ce::ERROR_ACCESS_DENIED, 0}}});
    EXPECT_TRUE(CollectNetAdapters(net.Network()).empty()) << query;
  }
}

TEST(CollectNetAdapters, AConnectionWhoseRowFailsIsLeftOut) {
  NetworkFixture net({{Interface(L"LAN1", 2), Interface(L"LAN2", 3), Interface(L"LAN3", 4)}});
  // Two good answers go to LAN1 and LAN2, leaving none for LAN3. The expected size of 2 therefore
  // also shows that a row read successfully costs one query, and that a late failure keeps the
  // rows already collected.
  net.Faults().Replace({{"GetIfEntry", {ce::ERROR_ACCESS_DENIED, 2}}});
  const auto adapters = CollectNetAdapters(net.Network());
  ASSERT_EQ(adapters.size(), 2u);
  EXPECT_EQ(adapters[1].adapterName, L"LAN2");
}

TEST(ReadInterfaceRow, TheRowOrNothingWhenTheQueryKeepsFailing) {
  NetworkFixture net({{Interface(L"LAN1", 2)}});
  ASSERT_TRUE(ReadInterfaceRow(net.Network(), 2));
  // No interface has index 9, so the result is empty without any fault set.
  EXPECT_FALSE(ReadInterfaceRow(net.Network(), 9));
  // One good answer left: the first try takes it.
  net.Faults().Replace({{"GetIfEntry", {ce::ERROR_ACCESS_DENIED, 1}}});
  EXPECT_TRUE(ReadInterfaceRow(net.Network(), 2));
  // The call before used up the one good answer, so every try made here is refused.
  EXPECT_FALSE(ReadInterfaceRow(net.Network(), 2));
}

// Starts each test with an empty registry. Read fills in only the adapter name, which selects the
// key under Comm, so whatever else a test finds in the result was read from the registry or is a
// default. m_registry stands before m_reg because the writer is bound to it on construction.
class AdapterSettings : public ::testing::Test {
 protected:
  NetAdapter Read(const std::wstring& name) {
    NetAdapter a;
    a.adapterName = name;
    ReadAdapterSettings(m_registry, a);
    return a;
  }
  ce::Registry m_registry;
  RegistryWriter m_reg{m_registry};
};

TEST_F(AdapterSettings, StaticSettingsFromThePlainValues) {
  const std::wstring tcp = L"Comm\\LAN1\\Parms\\TcpIp";
  // The trailing blanks, tab and line end are there to be trimmed; the space inside the name has
  // to stay.
  m_reg.Sz(L"Comm\\LAN1", L"DisplayName", L"NE2000 Compatible \t \r\n");
  m_reg.Dword(tcp, L"EnableDHCP", 0);
  m_reg.Multi(tcp, L"IpAddress", {L"10.0.0.20", L"10.0.0.21"});
  m_reg.Multi(tcp, L"Subnetmask", {L"255.255.255.0"});
  m_reg.Multi(tcp, L"DefaultGateway", {L"10.0.0.1"});
  m_reg.Multi(tcp, L"DNS", {L"10.0.0.2", L"10.0.0.3"});
  m_reg.Multi(tcp, L"WINS", {L"10.0.0.4"});
  m_reg.Sz(tcp, L"DhcpIPAddress", L"192.168.9.9");  // a lease from before: not shown
  m_reg.Sz(tcp, L"DhcpServer", L"10.0.0.250");

  // The key was written as LAN1; the lower-case name must still find it.
  const NetAdapter a = Read(L"lan1");
  EXPECT_EQ(a.displayName, L"NE2000 Compatible");
  EXPECT_FALSE(a.dhcpEnabled);
  EXPECT_EQ(a.ipAddress, L"10.0.0.20");  // the first of the list
  EXPECT_EQ(a.subnetMask, L"255.255.255.0");
  EXPECT_EQ(a.gateway, L"10.0.0.1");
  EXPECT_EQ(a.dnsServer, L"10.0.0.2");
  EXPECT_EQ(a.winsServer, L"10.0.0.4");
  EXPECT_EQ(a.dhcpServer, L"10.0.0.250");  // read whatever the flag says
}

TEST_F(AdapterSettings, DhcpReadsTheDhcpValuesWhateverTheirCase) {
  // The last key is spelled TCPIP here and TcpIp in the static test; both spellings have to be
  // found.
  const std::wstring tcp = L"Comm\\WLAN1\\Parms\\TCPIP";
  m_reg.Dword(tcp, L"EnableDHCP", 1);
  m_reg.Multi(tcp, L"IpAddress", {L"0.0.0.0"});
  m_reg.Sz(tcp, L"DHCPIPADDRESS", L"192.168.1.37");
  m_reg.Sz(tcp, L"DhcpSubnetMask", L"255.255.255.0");
  // The gateway and DNS values are string lists while the address and mask are plain strings. Both
  // kinds are accepted, and a list gives its first entry.
  m_reg.Multi(tcp, L"dhcpdefaultgateway", {L"192.168.1.1"});
  m_reg.Multi(tcp, L"DhcpDNS", {L"192.168.1.1", L"208.67.222.222"});
  m_reg.Sz(tcp, L"DhcpServer", L"192.168.1.1");

  const NetAdapter a = Read(L"WLAN1");
  EXPECT_TRUE(a.dhcpEnabled);
  EXPECT_EQ(a.ipAddress, L"192.168.1.37");
  EXPECT_EQ(a.subnetMask, L"255.255.255.0");
  EXPECT_EQ(a.gateway, L"192.168.1.1");
  EXPECT_EQ(a.dnsServer, L"192.168.1.1");
  EXPECT_EQ(a.winsServer, L"");
  EXPECT_EQ(a.dhcpServer, L"192.168.1.1");
  EXPECT_EQ(a.displayName, L"");  // no DisplayName value
}

TEST_F(AdapterSettings, MissingKeysAndUnreadableValuesLeaveFieldsEmpty) {
  // No Parms key: only the display name.
  m_reg.Sz(L"Comm\\A", L"DisplayName", L"Adapter A");
  // TcpIp sits directly under the adapter here, not under Parms, so its address must not be picked
  // up.
  m_reg.Sz(L"Comm\\A\\TcpIp", L"IpAddress", L"1.1.1.1");
  NetAdapter a = Read(L"A");
  EXPECT_EQ(a.displayName, L"Adapter A");
  EXPECT_EQ(a.ipAddress, L"");

  // Parms without TCPIP.
  m_reg.Dword(L"Comm\\B\\Parms", L"BusType", 0);
  EXPECT_EQ(Read(L"B").ipAddress, L"");
  EXPECT_EQ(Read(L"missing").displayName, L"");

  // A value above 260 bytes cannot be read; one of exactly 260 can.
  const std::wstring tcp = L"Comm\\C\\Parms\\TcpIp";
  // A character takes two bytes: 129 and the NUL make 130 characters, or 260 bytes, the last size
  // that fits. One character more makes 262, and the value is dropped whole, not cut short.
  m_reg.Sz(tcp, L"IpAddress", std::wstring(129, L'1'));  // 260 bytes with its NUL
  m_reg.Sz(tcp, L"DNS", std::wstring(130, L'2'));        // 262
  m_reg.Sz(L"Comm\\C", L"DisplayName", std::wstring(130, L'x'));
  a = Read(L"C");
  EXPECT_EQ(a.ipAddress, std::wstring(129, L'1'));
  // A value that is too long empties its own field only; the address from the same key was still
  // read.
  EXPECT_EQ(a.dnsServer, L"");
  EXPECT_EQ(a.displayName, L"");
  // A missing flag counts as static, which is why the address came from the plain IpAddress value.
  EXPECT_FALSE(a.dhcpEnabled);  // no EnableDHCP
}

// Joins the two sources by adapter name. PPP1 has no registry key and still stays in the list,
// with its type from the interface table and its settings empty.
TEST(CollectNetworkSettings, TheTableWithEachAdaptersSettings) {
  NetworkFixture net({{Interface(L"LAN1", 2), Interface(L"PPP1", 3, 23)}});
  ce::Registry registry;
  RegistryWriter reg(registry);
  reg.Sz(L"Comm\\LAN1", L"DisplayName", L"Card");
  reg.Multi(L"Comm\\LAN1\\Parms\\TcpIp", L"IpAddress", {L"10.0.0.20"});
  const auto list = CollectNetworkSettings(net.Network(), registry);
  ASSERT_EQ(list->adapters.size(), 2u);
  EXPECT_EQ(list->adapters[0].displayName, L"Card");
  EXPECT_EQ(list->adapters[0].ipAddress, L"10.0.0.20");
  EXPECT_EQ(list->adapters[1].type, 23u);
  EXPECT_EQ(list->adapters[1].ipAddress, L"");
}

}  // namespace
}  // namespace korvane::test
