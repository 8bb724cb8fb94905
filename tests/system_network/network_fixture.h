// Networks and registries built in code for the Network Settings tests.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/device_json.h"
#include "platform/kernel.h"
#include "platform/network.h"
#include "platform/registry.h"

namespace korvane::test {

// The defaults describe a 10 Mbit Ethernet card without a physical address, so a test spells out
// only what it is about. Indexes have no default, since rows are looked up by them.
inline ce::InterfaceDesc Interface(const std::wstring& name, ce::DWORD index, ce::DWORD type = 6,
                                   ce::DWORD speed = 10000000, std::vector<std::uint8_t> mac = {}) {
  ce::InterfaceDesc d;
  d.name = name;
  d.index = index;
  d.type = type;
  d.speed = speed;
  d.physical_address = std::move(mac);
  d.description = name;
  return d;
}

// A network over `interfaces` with a clock that moves only when told.
class NetworkFixture {
 public:
  explicit NetworkFixture(std::optional<std::vector<ce::InterfaceDesc>> interfaces)
      : m_network(std::move(interfaces), m_clock, m_faults) {}

  ce::Network& Network() { return m_network; }
  ce::FaultTable& Faults() { return m_faults; }
  void Advance(int seconds) { m_clock.Advance(std::chrono::seconds(seconds)); }

 private:
  // The faults and the clock must stay declared above m_network: members are built in declaration
  // order, and the network's constructor is handed both.
  ce::FaultTable m_faults;
  ce::SystemClock m_clock{ce::FILETIME::FromValue(127000000000000000ULL), false};
  ce::Network m_network;
};

// Writes HKLM\<path> values.
class RegistryWriter {
 public:
  explicit RegistryWriter(ce::Registry& registry) : m_registry(registry) {}
  // Runs again for each value written, so a path that already exists is opened with its earlier
  // values kept.
  ce::RegKey Key(const std::wstring& path) {
    ce::RegKey key;
    m_registry.CreateKey(ce::RootKey::LocalMachine, path, key);
    return key;
  }
  void Sz(const std::wstring& path, const std::wstring& name, const std::wstring& text) {
    m_registry.SetString(Key(path), name, text);
  }
  // A list of strings, each with its NUL, and the closing NUL.
  void Multi(const std::wstring& path, const std::wstring& name,
             const std::vector<std::wstring>& items) {
    std::wstring text;
    for (const auto& item : items) text += item + L'\0';
    text += L'\0';
    std::vector<std::uint8_t> bytes;
    // Stores two bytes a character, low byte first, whatever the width of wchar_t on the build
    // machine. The list {"1"} becomes 31 00 00 00 00 00: the digit, its NUL and the closing NUL.
    // Characters above 0xFFFF would lose their upper bits.
    for (wchar_t ch : text) {
      bytes.push_back(static_cast<std::uint8_t>(ch & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>((ch >> 8) & 0xFF));
    }
    m_registry.SetValue(Key(path), name, ce::REG_MULTI_SZ, bytes.data(),
                        static_cast<ce::DWORD>(bytes.size()));
  }
  void Dword(const std::wstring& path, const std::wstring& name, ce::DWORD value) {
    m_registry.SetDword(Key(path), name, value);
  }

 private:
  // Held by reference, so the registry has to outlive the writer.
  ce::Registry& m_registry;
};

}  // namespace korvane::test
