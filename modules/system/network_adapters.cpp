/*
 * Builds the adapter list in two passes. CollectNetAdapters walks the interface table and keeps
 * the adapters whose row can be read; ReadAdapterSettings then fills names and TCP/IP fields from
 * the registry, using the adapter name as the key, so it has to run second. Failures shorten the
 * list or leave fields empty and are not reported to the caller. ReadInterfaceRow stands apart
 * from this: it fetches fresh counters for one interface by its index.
 */
#include "modules/system/network_adapters.h"

#include <array>
#include <cwctype>

#include "platform/format.h"
#include "platform/registry.h"

namespace korvane {
namespace {

// Each registry value is read into a buffer of this many bytes; a longer
// value cannot be read and leaves its field empty.
constexpr ce::DWORD kValueBufferBytes = 260;
constexpr ce::DWORD kBitsPerMegabit = 1000000;

// The value's bytes as text up to the first terminating zero (a list of
// strings gives its first string); empty when it cannot be read.
std::wstring ReadText(const ce::Registry& registry, const ce::RegKey& key, const wchar_t* name) {
  std::array<std::uint8_t, kValueBufferBytes> buffer{};
  ce::DWORD size = kValueBufferBytes;
  ce::DWORD type = 0;
  if (registry.QueryValue(key, name, &type, buffer.data(), &size) != ce::ERROR_SUCCESS) return {};
  std::wstring text;
  // Two bytes make one character, low byte first: 0x41 0x00 gives "A". Testing i + 1 keeps an odd
  // last byte from being paired with one beyond the value.
  for (ce::DWORD i = 0; i + 1 < size; i += 2) {
    const auto ch = static_cast<wchar_t>(buffer[i] | (buffer[i + 1] << 8));
    if (ch == L'\0') break;
    text += ch;
  }
  return text;
}

// "EnableDHCP" is read as a number; FALSE when it is missing.
bool ReadFlag(const ce::Registry& registry, const ce::RegKey& key, const wchar_t* name) {
  std::array<std::uint8_t, 4> buffer{};
  ce::DWORD size = static_cast<ce::DWORD>(buffer.size());
  ce::DWORD type = 0;
  if (registry.QueryValue(key, name, &type, buffer.data(), &size) != ce::ERROR_SUCCESS)
    return false;
  // Any nonzero byte counts as true. Bytes that a shorter value does not fill are still zero from
  // the initializer.
  return (buffer[0] | buffer[1] | buffer[2] | buffer[3]) != 0;
}

void TrimTrailingSpace(std::wstring& text) {
  while (!text.empty() && std::iswspace(static_cast<wint_t>(text.back()))) text.pop_back();
}

void ReadTcpIpSettings(const ce::Registry& registry, const ce::RegKey& tcpip, NetAdapter& a) {
  // This has to be read first, because it picks the prefix for the names below.
  a.dhcpEnabled = ReadFlag(registry, tcpip, L"EnableDHCP");
  // While DHCP runs the adapter's current lease is in the "Dhcp..." values;
  // the plain ones keep the static settings.
  const std::wstring prefix = a.dhcpEnabled ? L"Dhcp" : L"";
  // With DHCP on, "%sWINS" becomes "DhcpWINS"; with it off, the empty prefix leaves "WINS".
  auto read = [&](const wchar_t* format) {
    return ReadText(registry, tcpip, ce::Format(format, {prefix}).c_str());
  };
  a.winsServer = read(L"%sWINS");
  a.dnsServer = read(L"%sDNS");
  a.gateway = read(L"%sDefaultGateway");
  a.subnetMask = read(L"%ssubnetmask");
  a.ipAddress = read(L"%sipAddress");
  // Read whatever the DHCP flag says, so the field can hold a server even when DHCP is off. Code
  // that shows it has to check dhcpEnabled.
  a.dhcpServer = ReadText(registry, tcpip, L"DhcpServer");
}

}  // namespace

std::wstring NetTypeName(ce::DWORD type) {
  switch (type) {
    case ce::MIB_IF_TYPE_ETHERNET:
      return L"Ethernet";
    case ce::MIB_IF_TYPE_TOKENRING:
      return L"Tokenring";
    case ce::MIB_IF_TYPE_FDDI:
      return L"FDDI";
    case ce::MIB_IF_TYPE_PPP:
      return L"PPP";
    case ce::MIB_IF_TYPE_LOOPBACK:
      return L"Loopback";
    case ce::MIB_IF_TYPE_SLIP:
      return L"SLIP";
    default:
      return L"Other";
  }
}

std::wstring FormatMacAddress(const ce::MIB_IFROW& row) {
  std::wstring text;
  // The reported length is capped at the array's size, so a larger one cannot read past its end. A
  // length of 0 gives an empty text.
  const std::size_t length = std::min<std::size_t>(row.dwPhysAddrLen, row.bPhysAddr.size());
  for (std::size_t i = 0; i < length; ++i) {
    if (i > 0) text += L':';
    text += ce::Format(L"%02X", {static_cast<ce::DWORD>(row.bPhysAddr[i])});
  }
  return text;
}

std::wstring ConnectionTitle(const std::wstring& displayName, ce::DWORD type) {
  if (!displayName.empty()) return displayName;
  return ce::Format(L"%s Connection", {NetTypeName(type)});
}

std::optional<ce::MIB_IFROW> ReadInterfaceRow(ce::Network& network, ce::DWORD index) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    // A fresh row for each attempt keeps leftovers of a failed call out of the result.
    ce::MIB_IFROW row;
    row.dwIndex = index;
    if (network.GetIfEntry(row) == ce::NO_ERROR) return row;
  }
  return std::nullopt;
}

std::vector<NetAdapter> CollectNetAdapters(ce::Network& network) {
  std::vector<NetAdapter> adapters;
  ce::DWORD count = 0;
  // Only a failure that also reports no interfaces ends the collection: the
  // table itself decides otherwise.
  if (network.GetNumberOfInterfaces(&count) != ce::NO_ERROR && count == 0) return adapters;
  ce::DWORD size = 0;
  // The first call passes no table and only asks for the size, so "insufficient buffer" is the
  // answer that lets the collection go on. Any other result, even success, gives an empty list.
  if (network.GetInterfaceInfo(nullptr, &size) !=
      static_cast<ce::DWORD>(ce::ERROR_INSUFFICIENT_BUFFER))
    return adapters;
  std::vector<ce::IP_ADAPTER_INDEX_MAP> table;
  if (network.GetInterfaceInfo(&table, &size) != ce::NO_ERROR) return adapters;
  for (const auto& entry : table) {
    ce::MIB_IFROW row;
    row.dwIndex = entry.Index;
    // Skipping an entry shifts the later ones, so a position in the result is not a position in
    // the table; use the index field to query an interface again.
    if (network.GetIfEntry(row) != ce::NO_ERROR) continue;
    NetAdapter adapter;
    adapter.adapterName = entry.Name;
    adapter.index = entry.Index;
    adapter.macAddress = FormatMacAddress(row);
    adapter.type = row.dwType;
    // Whole megabits only: a 56,000 bit/s link is stored as 0.
    adapter.speedMbps = row.dwSpeed / kBitsPerMegabit;
    adapters.push_back(std::move(adapter));
  }
  return adapters;
}

void ReadAdapterSettings(const ce::Registry& registry, NetAdapter& adapter) {
  const std::wstring comm = L"Comm\\" + adapter.adapterName;
  ce::RegKey key;
  // A failure here only leaves the display name empty; the TCP/IP settings are still tried.
  if (registry.OpenKey(ce::RootKey::LocalMachine, comm, key) == ce::ERROR_SUCCESS) {
    adapter.displayName = ReadText(registry, key, L"DisplayName");
    TrimTrailingSpace(adapter.displayName);
  }
  ce::RegKey parms;
  if (registry.OpenKey(ce::RootKey::LocalMachine, comm + L"\\Parms", parms) != ce::ERROR_SUCCESS)
    return;
  ce::RegKey tcpip;
  if (registry.OpenKey(ce::RootKey::LocalMachine, comm + L"\\Parms\\TCPIP", tcpip) ==
      ce::ERROR_SUCCESS)
    ReadTcpIpSettings(registry, tcpip, adapter);
}

std::unique_ptr<NetAdapterList> CollectNetworkSettings(ce::Network& network,
                                                       const ce::Registry& registry) {
  auto list = std::make_unique<NetAdapterList>();
  list->adapters = CollectNetAdapters(network);
  // Taken by reference, so the settings land in the list's own elements.
  for (auto& adapter : list->adapters) ReadAdapterSettings(registry, adapter);
  return list;
}

}  // namespace korvane
