/*
 * Describes the device's network connections twice: as registry keys under "Comm" and as live
 * interfaces in the device JSON. Each adapter writer creates the adapter key, then its Parms key,
 * then Parms\TcpIp with the address settings, and WriteProtocols adds neighbouring keys that must
 * not be taken for adapters. WriteNetwork runs them all and then sets the interface list. The two
 * halves are joined only by name, so an adapter's key name and its "name" entry have to be changed
 * together.
 */
#include "sample/sample_network.h"

namespace kvgen::sample {
namespace {

using ce::RootKey;

void WriteWireless(SampleContext& ctx) {
  const ce::RegKey adapter = ctx.Key(RootKey::LocalMachine, L"Comm\\TIACXWLN1");
  // The trailing space belongs to the value. The interface description in WriteNetwork has none,
  // so an exact comparison of the two texts fails.
  ctx.Sz(adapter, L"DisplayName", L"802.11b Wireless LAN Adapter ");
  ctx.Sz(adapter, L"Group", L"NDIS");
  ctx.Sz(adapter, L"ImagePath", L"acx100.dll");
  const ce::RegKey parms = ctx.Key(RootKey::LocalMachine, L"Comm\\TIACXWLN1\\Parms");
  ctx.Dword(parms, L"BusNumber", 0);
  ctx.Dword(parms, L"BusType", 0);
  ctx.Dword(parms, L"PowerMode", 1);
  const ce::RegKey tcp = ctx.Key(RootKey::LocalMachine, L"Comm\\TIACXWLN1\\Parms\\TcpIp");
  // With DHCP on, the address in force is in the values that start with "Dhcp"; the static ones
  // further down hold only zeros and an empty gateway.
  ctx.Dword(tcp, L"EnableDHCP", 1);
  // What the DHCP client wrote for its current lease.
  ctx.Sz(tcp, L"DhcpIPAddress", L"192.168.1.37");
  ctx.Sz(tcp, L"DhcpSubnetMask", L"255.255.255.0");
  // Gateways and DNS servers are multi-strings even with a single entry, while the leased address
  // and mask are plain strings.
  ctx.Multi(tcp, L"DhcpDefaultGateway", {L"192.168.1.1"});
  ctx.Multi(tcp, L"DhcpDNS", {L"192.168.1.1", L"208.67.222.222"});
  // The home router hands out no WINS server.
  ctx.Sz(tcp, L"DhcpServer", L"192.168.1.1");
  // Each lease time is a 64-bit number split into two 32-bit values. Read as counts of 100
  // nanoseconds, the start and the end lie about a day apart, in line with the lease of 86400
  // seconds.
  ctx.Dword(tcp, L"LeaseObtainedHigh", 0x01C44521);
  ctx.Dword(tcp, L"LeaseObtainedLow", 0x6A8C2B00);
  ctx.Dword(tcp, L"LeaseTerminatesHigh", 0x01C445EA);
  ctx.Dword(tcp, L"LeaseTerminatesLow", 0x9D3E4B00);
  ctx.Dword(tcp, L"Lease", 86400);
  // The two timers follow from the lease: half of 86400 is 43200, and seven eighths of it is
  // 75600. Keep the ratios when changing the lease.
  ctx.Dword(tcp, L"T1", 43200);
  ctx.Dword(tcp, L"T2", 75600);
  // The static values stay as the control panel left them before DHCP.
  ctx.Multi(tcp, L"IpAddress", {L"0.0.0.0"});
  ctx.Multi(tcp, L"Subnetmask", {L"0.0.0.0"});
  ctx.Multi(tcp, L"DefaultGateway", {L""});
  ctx.Dword(tcp, L"AutoCfg", 1);
}

void WriteEthernet(SampleContext& ctx) {
  const ce::RegKey adapter = ctx.Key(RootKey::LocalMachine, L"Comm\\NE20001");
  ctx.Sz(adapter, L"DisplayName", L"NE2000 Compatible Ethernet Driver");
  ctx.Sz(adapter, L"Group", L"NDIS");
  ctx.Sz(adapter, L"ImagePath", L"ne2000.dll");
  const ce::RegKey parms = ctx.Key(RootKey::LocalMachine, L"Comm\\NE20001\\Parms");
  ctx.Dword(parms, L"BusNumber", 0);
  ctx.Dword(parms, L"BusType", 8);
  ctx.Dword(parms, L"Interrupt", 3);
  ctx.Dword(parms, L"IoBaseAddress", 0x300);
  const ce::RegKey tcp = ctx.Key(RootKey::LocalMachine, L"Comm\\NE20001\\Parms\\TcpIp");
  // With DHCP off, the plain value names below apply, and no "Dhcp" values exist under this key.
  // Address and mask are multi-strings here, unlike the leased ones of the wireless adapter.
  ctx.Dword(tcp, L"EnableDHCP", 0);
  ctx.Multi(tcp, L"IpAddress", {L"10.0.0.20"});
  ctx.Multi(tcp, L"Subnetmask", {L"255.255.255.0"});
  ctx.Multi(tcp, L"DefaultGateway", {L"10.0.0.1"});
  ctx.Multi(tcp, L"DNS", {L"10.0.0.2", L"10.0.0.3"});
  ctx.Multi(tcp, L"WINS", {L"10.0.0.4"});
  ctx.Dword(tcp, L"UseZeroBroadcast", 0);
}

// A dial-up line over the phone's GPRS modem: no display name of its own,
// an address from the carrier, no WINS server and no physical address.
void WriteDialUp(SampleContext& ctx) {
  const ce::RegKey adapter = ctx.Key(RootKey::LocalMachine, L"Comm\\GPRS1");
  ctx.Sz(adapter, L"Group", L"NDIS");
  const ce::RegKey parms = ctx.Key(RootKey::LocalMachine, L"Comm\\GPRS1\\Parms");
  ctx.Dword(parms, L"Framing", 1);
  const ce::RegKey tcp = ctx.Key(RootKey::LocalMachine, L"Comm\\GPRS1\\Parms\\TcpIp");
  // The carrier's address is stored as a static one, so this flag alone does not tell where an
  // address came from.
  ctx.Dword(tcp, L"EnableDHCP", 0);
  ctx.Multi(tcp, L"IpAddress", {L"10.164.22.87"});
  // A mask of all ones leaves a network of one address, so the gateway lies outside it, as on a
  // point-to-point line.
  ctx.Multi(tcp, L"Subnetmask", {L"255.255.255.255"});
  ctx.Multi(tcp, L"DefaultGateway", {L"10.164.22.1"});
  ctx.Multi(tcp, L"DNS", {L"212.23.97.2"});
}

// A Bluetooth PAN still waiting for its DHCP lease: no address yet.
void WriteBluetoothPan(SampleContext& ctx) {
  const ce::RegKey adapter = ctx.Key(RootKey::LocalMachine, L"Comm\\BTPAN1");
  ctx.Sz(adapter, L"DisplayName", L"Bluetooth PAN Adapter");
  ctx.Sz(adapter, L"Group", L"NDIS");
  const ce::RegKey parms = ctx.Key(RootKey::LocalMachine, L"Comm\\BTPAN1\\Parms");
  ctx.Dword(parms, L"BusType", 0);
  const ce::RegKey tcp = ctx.Key(RootKey::LocalMachine, L"Comm\\BTPAN1\\Parms\\TcpIp");
  // DHCP is on, yet there is no leased address to read, only the zeros below; a reader has to cope
  // with the missing values.
  ctx.Dword(tcp, L"EnableDHCP", 1);
  ctx.Multi(tcp, L"IpAddress", {L"0.0.0.0"});
  ctx.Multi(tcp, L"Subnetmask", {L"0.0.0.0"});
}

// Other keys under Comm that are no adapters.
void WriteProtocols(SampleContext& ctx) {
  // This key has a display name and a Parms subkey like a real adapter, but no "Group" value and
  // no TcpIp key below Parms. Neither of the first two is enough to recognise an adapter.
  ctx.Sz(ctx.Key(RootKey::LocalMachine, L"Comm\\Tcpip"), L"DisplayName", L"TCP/IP");
  ctx.Dword(ctx.Key(RootKey::LocalMachine, L"Comm\\Tcpip\\Parms"), L"DefaultTTL", 128);
  ctx.Sz(ctx.Key(RootKey::LocalMachine, L"Comm\\AsyncMac"), L"DisplayName", L"Async Mac");
  ctx.Sz(ctx.Key(RootKey::LocalMachine, L"Comm\\IrDA"), L"DisplayName", L"IrDA Protocol");
  ctx.Sz(ctx.Key(RootKey::LocalMachine, L"Comm\\Afd"), L"Dll", L"afd.dll");
  ctx.Sz(ctx.Key(RootKey::LocalMachine, L"Comm\\Ppp"), L"DisplayName", L"PPP");
}

}  // namespace

void WriteNetwork(SampleContext& ctx) {
  WriteWireless(ctx);
  WriteEthernet(ctx);
  WriteDialUp(ctx);
  WriteBluetoothPan(ctx);
  WriteProtocols(ctx);
  // The assignment replaces the whole "network" entry. Fields are left out on purpose where a
  // connection has nothing to report: the GPRS line has no physical address and no rates, and the
  // Bluetooth one has no traffic counters at all.
  ctx.Device()["network"] = {
      {"interfaces", Json::array({
                         {{"name", "TIACXWLN1"},
                          {"index", 2},
                          {"type", 6},
                          {"speed", 11000000},
                          {"physical_address", "00:0B:CD:4E:21:7A"},
                          {"description", "802.11b Wireless LAN Adapter"},
                          {"in_octets", 1843211},
                          {"out_octets", 402557},
                          {"in_rate", 2150},
                          {"out_rate", 380}},
                         {{"name", "NE20001"},
                          {"index", 3},
                          {"type", 6},
                          {"speed", 10000000},
                          {"physical_address", "00:80:C8:1D:6C:1A"},
                          {"description", "NE2000 Compatible Ethernet Driver"},
                          {"in_octets", 96412},
                          {"out_octets", 20480},
                          {"in_rate", 0},
                          {"out_rate", 64}},
                         {{"name", "GPRS1"},
                          {"index", 4},
                          {"type", 23},
                          {"speed", 115200},
                          {"description", "GPRS Modem"},
                          {"in_octets", 52300},
                          {"out_octets", 9120}},
                         {{"name", "BTPAN1"},
                          {"index", 5},
                          {"type", 6},
                          {"speed", 723000},
                          {"physical_address", "00:10:60:A3:5B:02"},
                          {"description", "Bluetooth PAN Adapter"}},
                     })}};
}

}  // namespace kvgen::sample
