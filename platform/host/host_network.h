// The machine's network interfaces as the IP helper's tables: getifaddrs
// for names, indexes, flags, link addresses and byte counters, sysfs for
// speed and MTU. Each query reads afresh. The TCP/IP settings the Network
// Settings page reads from HKLM\Comm\<adapter>\Parms\TCPIP are written into
// the host device's in-memory registry on each table read: addresses and
// masks, the default gateway (/proc/net/route), the name servers, and the
// DHCP flag with the server where systemd-networkd's or NetworkManager's
// lease says so.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/device_json.h"
#include "platform/host/host_options.h"
#include "platform/network.h"

namespace ce {

class Registry;

struct HostInterface {
  InterfaceDesc desc;
  std::string name;
  std::vector<std::string> addresses;  // dotted IPv4
  std::vector<std::string> masks;
};

// The interfaces in index order, with their counters as now.
std::vector<HostInterface> ReadHostInterfaces(const HostOptions& options);

// A DHCP lease's facts ("KEY=value" lines of networkd and NetworkManager).
struct DhcpLease {
  std::string server;
  std::string address;
  std::string mask;
  std::string router;
  std::string dns;
};
std::optional<DhcpLease> ParseLease(std::string_view text);
std::optional<DhcpLease> FindLease(const HostOptions& options, const std::string& name,
                                   DWORD index);
// The default route's gateway per interface name, from /proc/net/route text.
std::optional<std::string> DefaultGateway(std::string_view route_text, const std::string& name);

class HostNetwork : public Network {
 public:
  HostNetwork(const SystemClock& clock, FaultTable& faults, Registry& registry,
              HostOptions options);
  DWORD GetNumberOfInterfaces(DWORD* count) override;
  DWORD GetInterfaceInfo(std::vector<IP_ADAPTER_INDEX_MAP>* table, DWORD* size) override;
  DWORD GetIfEntry(MIB_IFROW& row) override;

 private:
  std::vector<HostInterface> Reread();
  void WriteSettings(const std::vector<HostInterface>& interfaces);

  Registry& registry_;
  HostOptions options_;
};

}  // namespace ce
