/*
 * Presents the Linux network interfaces through the IP helper's calls and mirrors their TCP/IP
 * settings into the registry. Each query first runs Reread, which gathers the interfaces with
 * ReadHostInterfaces and passes their descriptions to the base Network, whose method then builds
 * the answer. A GetInterfaceInfo call with a table also runs WriteSettings, which joins the
 * addresses with the default route, the name server and any DHCP lease. Facts that cannot be read
 * stay empty or at their defaults and do not fail the query.
 */
#include "platform/host/host_network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_link.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>

#include <algorithm>
#include <map>

#include "platform/host/host_read.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace ce {
namespace {

constexpr DWORD kIfStatusUp = 1;
constexpr DWORD kIfStatusDown = 2;
constexpr std::uint64_t kBitsPerMegabit = 1000000;

// Wireless links count as Ethernet; a hardware type without a case here, such as a tunnel's,
// becomes OTHER.
DWORD TypeOf(unsigned short hardware) {
  switch (hardware) {
    case ARPHRD_ETHER:
    case ARPHRD_IEEE80211:
      return MIB_IF_TYPE_ETHERNET;
    case ARPHRD_LOOPBACK:
      return MIB_IF_TYPE_LOOPBACK;
    case ARPHRD_PPP:
      return MIB_IF_TYPE_PPP;
    case ARPHRD_SLIP:
      return MIB_IF_TYPE_SLIP;
    case ARPHRD_FDDI:
      return MIB_IF_TYPE_FDDI;
    default:
      return MIB_IF_TYPE_OTHER;
  }
}

// Gives an empty string for a null address or one that is not IPv4; getifaddrs may leave the
// netmask null.
std::string Dotted(const sockaddr* address) {
  if (!address || address->sa_family != AF_INET) return {};
  char text[INET_ADDRSTRLEN] = {};
  const auto* in = reinterpret_cast<const sockaddr_in*>(address);
  return inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) ? text : "";
}

void TakeLink(const ifaddrs& a, HostInterface& i) {
  const auto* link = reinterpret_cast<const sockaddr_ll*>(a.ifa_addr);
  i.desc.index = static_cast<DWORD>(link->sll_ifindex);
  i.desc.type = TypeOf(link->sll_hatype);
  // A longer hardware address, such as InfiniBand's 20 bytes, is cut to what the table row can
  // hold.
  const std::size_t length = std::min<std::size_t>(link->sll_halen, MAXLEN_PHYSADDR);
  i.desc.physical_address.assign(link->sll_addr, link->sll_addr + length);
  if (a.ifa_data) {
    // The link's counters are 32 bits here, as the handheld's: they wrap.
    const auto* stats = static_cast<const rtnl_link_stats*>(a.ifa_data);
    i.desc.in_octets = stats->rx_bytes;
    i.desc.out_octets = stats->tx_bytes;
  }
}

void TakeSysfs(const HostOptions& options, HostInterface& i) {
  // sysfs gives the speed in megabits, and a negative one when it is unknown, which is skipped.
  // The product is formed in 64 bits: 1000 gives 1000000000, but 10000 gives 10000000000, past 32
  // bits, before Saturate32 sees it.
  const auto dir = options.sys / "class" / "net" / i.name;
  // "speed" fails for a link that is down or has none (loopback, bridges).
  if (auto mbps = ReadHostNumber(dir / "speed"); mbps && *mbps > 0)
    i.desc.speed = Saturate32(static_cast<std::uint64_t>(*mbps) * kBitsPerMegabit);
  if (auto mtu = ReadHostNumber(dir / "mtu"); mtu && *mtu > 0)
    i.desc.mtu = static_cast<DWORD>(*mtu);
}

std::wstring Wide(const std::string& text) { return Utf8ToWide(text); }

// "0102A8C0" of /proc/net/route (little-endian) as "192.168.2.1".
std::string RouteAddress(std::string_view hex) {
  // The digits build 0x0102A8C0, which a little-endian machine stores as the bytes C0 A8 02 01,
  // the network order of 192.168.2.1. A byte swap here would turn the address round. A character
  // that is no hex digit gives an empty string.
  std::uint32_t value = 0;
  for (char c : hex) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
    if (digit < 0) return {};
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  in_addr address{};
  address.s_addr = value;  // the file holds the address in memory order
  char text[INET_ADDRSTRLEN] = {};
  return inet_ntop(AF_INET, &address, text, sizeof text) ? text : "";
}

// Takes the first "nameserver" line and ignores later ones. A missing file or one without such a
// line gives an empty string, which makes WriteSettings remove or replace the value.
std::string FirstNameServer(const HostOptions& options) {
  const auto text = ReadHostText(options.etc / "resolv.conf", 65536).value_or("");
  for (const std::string_view line : Lines(text)) {
    const auto f = Fields(line);
    if (f.size() >= 2 && f[0] == "nameserver") return std::string(f[1]);
  }
  return {};
}

// The first of a space-separated list.
std::string First(const std::string& list) { return list.substr(0, list.find(' ')); }

}  // namespace

std::vector<HostInterface> ReadHostInterfaces(const HostOptions& options) {
  // getifaddrs returns an entry per address, so one interface appears several times, for its link
  // and for each IP address. Keying by name merges them into one record.
  std::map<std::string, HostInterface> by_name;
  ifaddrs* all = nullptr;
  if (::getifaddrs(&all) != 0) return {};
  for (const ifaddrs* a = all; a; a = a->ifa_next) {
    if (!a->ifa_name) continue;
    HostInterface& i = by_name[a->ifa_name];
    i.name = a->ifa_name;
    i.desc.admin_status = (a->ifa_flags & IFF_UP) ? kIfStatusUp : kIfStatusDown;
    // Up and running differ: an enabled port with no cable is up by its admin status and down by
    // its oper status.
    i.desc.oper_status = (a->ifa_flags & IFF_RUNNING) ? kIfStatusUp : kIfStatusDown;
    if (!a->ifa_addr) continue;
    if (a->ifa_addr->sa_family == AF_PACKET) {
      TakeLink(*a, i);
    } else if (a->ifa_addr->sa_family == AF_INET) {
      // Address and mask are pushed together, even when the mask is empty, so the same position in
      // both lists belongs to one address.
      i.addresses.push_back(Dotted(a->ifa_addr));
      i.masks.push_back(Dotted(a->ifa_netmask));
    }
  }
  ::freeifaddrs(all);
  std::vector<HostInterface> out;
  for (auto& [name, i] : by_name) {
    // The index normally comes from the link entry in TakeLink; an interface that had none is
    // looked up by name.
    if (i.desc.index == 0) i.desc.index = ::if_nametoindex(name.c_str());
    i.desc.name = Wide(name);
    i.desc.description = i.desc.name;
    TakeSysfs(options, i);
    out.push_back(std::move(i));
  }
  std::sort(out.begin(), out.end(), [](const HostInterface& a, const HostInterface& b) {
    return a.desc.index < b.desc.index;
  });
  return out;
}

// A lease without ADDRESS is no lease. The other fields may stay empty, and WriteSettings fills in
// for most of them. ROUTER and DNS can be lists, of which the first entry is kept.
std::optional<DhcpLease> ParseLease(std::string_view text) {
  DhcpLease lease;
  lease.address = KeyValue(text, "ADDRESS").value_or("");
  if (lease.address.empty()) return std::nullopt;
  lease.server = KeyValue(text, "SERVER_ADDRESS").value_or("");
  lease.mask = KeyValue(text, "NETMASK").value_or("");
  lease.router = First(KeyValue(text, "ROUTER").value_or(""));
  lease.dns = First(KeyValue(text, "DNS").value_or(""));
  return lease;
}

// Tries networkd's file first and goes on to NetworkManager when it is missing or does not parse.
// For wlan0 the second search accepts names like internal-<connection>-wlan0.lease and returns the
// first that parses.
std::optional<DhcpLease> FindLease(const HostOptions& options, const std::string& name,
                                   DWORD index) {
  // systemd-networkd keeps one file per interface index.
  if (auto text =
          ReadHostText(options.run / "systemd" / "netif" / "leases" / std::to_string(index), 65536))
    if (auto lease = ParseLease(*text)) return lease;
  // NetworkManager's own client: internal-<connection>-<interface>.lease.
  const auto nm = options.var_lib / "NetworkManager";
  const std::string suffix = "-" + name + ".lease";
  for (const auto& file : HostFolderNames(nm)) {
    if (!file.starts_with("internal-") || !file.ends_with(suffix)) continue;
    if (auto text = ReadHostText(nm / file, 65536))
      if (auto lease = ParseLease(*text)) return lease;
  }
  return std::nullopt;
}

std::optional<std::string> DefaultGateway(std::string_view route_text, const std::string& name) {
  const auto lines = Lines(route_text);
  // After the header: Iface Destination Gateway Flags ...
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto f = Fields(lines[i]);
    if (f.size() >= 3 && f[0] == name && f[1] == "00000000") return RouteAddress(f[2]);
  }
  return std::nullopt;
}

HostNetwork::HostNetwork(const SystemClock& clock, FaultTable& faults, Registry& registry,
                         HostOptions options)
    : Network(std::nullopt, clock, faults), registry_(registry), options_(std::move(options)) {}

// Must run before the base method is called, since that answers from the descriptions passed to
// Update. The full records are returned because WriteSettings needs the addresses, which the
// descriptions lack.
std::vector<HostInterface> HostNetwork::Reread() {
  auto interfaces = ReadHostInterfaces(options_);
  std::vector<InterfaceDesc> descs;
  descs.reserve(interfaces.size());
  for (const auto& i : interfaces) descs.push_back(i.desc);
  Update(std::move(descs));
  return interfaces;
}

DWORD HostNetwork::GetNumberOfInterfaces(DWORD* count) {
  Reread();
  return Network::GetNumberOfInterfaces(count);
}

DWORD HostNetwork::GetInterfaceInfo(std::vector<IP_ADAPTER_INDEX_MAP>* table, DWORD* size) {
  // A table read is where a page starts over: the settings are written then.
  const auto interfaces = Reread();
  // A call without a table only asks for the size, so it leaves the registry alone.
  if (table) WriteSettings(interfaces);
  return Network::GetInterfaceInfo(table, size);
}

DWORD HostNetwork::GetIfEntry(MIB_IFROW& row) {
  Reread();
  return Network::GetIfEntry(row);
}

// Reads the route table and name server once for all interfaces. One whose key cannot be created
// is skipped, and the rest are still written.
void HostNetwork::WriteSettings(const std::vector<HostInterface>& interfaces) {
  const auto route = ReadHostText(options_.proc / "net" / "route", 1 << 20).value_or("");
  const std::string name_server = FirstNameServer(options_);
  for (const auto& i : interfaces) {
    RegKey key;
    const std::wstring comm = L"Comm\\" + i.desc.name;
    if (registry_.CreateKey(RootKey::LocalMachine, comm + L"\\Parms\\TCPIP", key) != ERROR_SUCCESS)
      continue;
    // An empty text deletes the value, so that an address or gateway lost since the last read does
    // not linger.
    const auto set = [&](const wchar_t* value, const std::string& text) {
      if (text.empty())
        registry_.DeleteValue(key, value);
      else
        registry_.SetString(key, value, Wide(text));
    };
    // Opened after the deeper TCPIP key was created, which brings this parent into being.
    RegKey adapter;
    if (registry_.OpenKey(RootKey::LocalMachine, comm, adapter) == ERROR_SUCCESS)
      registry_.SetString(adapter, L"DisplayName", i.desc.name);
    const auto lease = FindLease(options_, i.name, i.desc.index);
    const std::string gateway = DefaultGateway(route, i.name).value_or("");
    set(L"IpAddress", i.addresses.empty() ? "" : i.addresses.front());
    set(L"Subnetmask", i.masks.empty() ? "" : i.masks.front());
    set(L"DefaultGateway", gateway);
    set(L"DNS", name_server);
    // The lease's own values stand for what the DHCP server gave.
    if (lease) {
      // Where the lease lacks a mask, router or name server, the interface's current one is
      // written in its place; the server has no such substitute.
      registry_.SetDword(key, L"EnableDHCP", 1);
      set(L"DhcpIpAddress", lease->address);
      set(L"DhcpSubnetMask",
          lease->mask.empty() ? (i.masks.empty() ? "" : i.masks.front()) : lease->mask);
      set(L"DhcpDefaultGateway", lease->router.empty() ? gateway : lease->router);
      set(L"DhcpDNS", lease->dns.empty() ? name_server : lease->dns);
      set(L"DhcpServer", lease->server);
    } else {
      registry_.DeleteValue(key, L"EnableDHCP");
    }
  }
}

}  // namespace ce
