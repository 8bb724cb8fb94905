// The handheld's network connections as the Network Settings page shows
// and reports them: the IP helper's interface table and rows, and the
// TCP/IP settings each adapter keeps under HKLM\Comm.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/module_descriptor.h"
#include "platform/network.h"

namespace ce {
class Registry;
}

namespace korvane {

struct NetAdapter {
  std::wstring adapterName;  // the interface table's name, the key under Comm
  ce::DWORD index = 0;
  ce::DWORD speedMbps = 0;  // the row's bits per second / 1,000,000
  ce::DWORD type = 0;
  std::wstring displayName;
  std::wstring dhcpServer;
  std::wstring subnetMask;
  std::wstring gateway;
  std::wstring dnsServer;
  std::wstring winsServer;
  std::wstring ipAddress;
  std::wstring macAddress;  // "00:0B:CD:4E:21:7A"
  bool dhcpEnabled = false;
};

// The connections in the interface table's order, as the page and the
// report hold them.
class NetAdapterList : public ModuleRecords {
 public:
  std::vector<NetAdapter> adapters;
};

// "Ethernet", "Tokenring", "FDDI", "PPP", "Loopback", "SLIP" or "Other".
std::wstring NetTypeName(ce::DWORD type);
// The bytes of a physical address as "%02X" joined by ":".
std::wstring FormatMacAddress(const ce::MIB_IFROW& row);
// The page's and the dialog's title: the display name, or
// "<type name> Connection" when the adapter has none.
std::wstring ConnectionTitle(const std::wstring& displayName, ce::DWORD type);
inline std::wstring ConnectionTitle(const NetAdapter& adapter) {
  return ConnectionTitle(adapter.displayName, adapter.type);
}

// The row of interface `index`, asked a second time when the first call
// fails (the IP helper fails now and then while an adapter settles).
std::optional<ce::MIB_IFROW> ReadInterfaceRow(ce::Network& network, ce::DWORD index);

// The interface table with each adapter's row: name, index, MAC address,
// type and speed. An adapter whose row cannot be read is left out; a
// failing query gives no connections.
std::vector<NetAdapter> CollectNetAdapters(ce::Network& network);
// The display name from "Comm\<name>" and the TCP/IP settings from
// "Comm\<name>\Parms\TCPIP" (the "Dhcp..." values when DHCP is enabled).
// Fields whose values cannot be read stay empty.
void ReadAdapterSettings(const ce::Registry& registry, NetAdapter& adapter);
// Both of the above: what the page shows after a refresh and the report
// writes.
std::unique_ptr<NetAdapterList> CollectNetworkSettings(ce::Network& network,
                                                       const ce::Registry& registry);

}  // namespace korvane
