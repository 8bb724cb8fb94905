// Drivers in an in-memory registry, as "Drivers\Active" and the driver keys
// hold them, for the Device Manager's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "modules/hardware/devmanager_scan.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace korvane::test {

// One value of a driver key.
struct DriverValue {
  std::wstring name;
  ce::DWORD type = ce::REG_SZ;
  std::wstring text;              // strings
  std::uint32_t number = 0;       // dwords
  std::vector<std::uint8_t> raw;  // any other type
};
inline DriverValue Sz(std::wstring name, std::wstring text) {
  return {std::move(name), ce::REG_SZ, std::move(text), 0, {}};
}
inline DriverValue Dw(std::wstring name, std::uint32_t n) {
  return {std::move(name), ce::REG_DWORD, L"", n, {}};
}
inline DriverValue Raw(std::wstring name, ce::DWORD type, std::vector<std::uint8_t> bytes) {
  return {std::move(name), type, L"", 0, std::move(bytes)};
}

struct ActiveEntry {
  std::wstring subkey;  // under Drivers\Active
  std::wstring key;     // its "Key"; empty: no such value
  std::wstring name;    // "Name"; empty: none
  std::wstring pnpId;   // "PnpId"; empty: none
};

class DriverRegistry {
 public:
  ce::Registry& Reg() { return m_reg; }

  ce::RegKey Key(const std::wstring& path) {
    ce::RegKey key;
    EXPECT_EQ(m_reg.CreateKey(ce::RootKey::LocalMachine, path, key), ce::ERROR_SUCCESS);
    return key;
  }

  void Set(const ce::RegKey& key, const DriverValue& v) {
    if (v.type == ce::REG_SZ || v.type == ce::REG_EXPAND_SZ) {
      m_reg.SetString(key, v.name, v.text, v.type);
    } else if (v.type == ce::REG_DWORD) {
      m_reg.SetDword(key, v.name, v.number);
    } else {
      m_reg.SetValue(key, v.name, v.type, v.raw.data(), static_cast<ce::DWORD>(v.raw.size()));
    }
  }

  // The active entry, and the driver key with `values` when there are any.
  void Add(const ActiveEntry& entry, const std::vector<DriverValue>& values) {
    const ce::RegKey active = Key(L"Drivers\\Active\\" + entry.subkey);
    if (!entry.key.empty()) m_reg.SetString(active, L"Key", entry.key);
    if (!entry.name.empty()) m_reg.SetString(active, L"Name", entry.name);
    if (!entry.pnpId.empty()) m_reg.SetString(active, L"PnpId", entry.pnpId);
    if (values.empty()) return;
    const ce::RegKey driver = Key(entry.key);
    for (const DriverValue& v : values) Set(driver, v);
  }

  // A driver filed by its prefix: subkey `n`, key "Drivers\<name>".
  void AddPrefixed(const std::wstring& n, const std::wstring& prefix, const std::wstring& name,
                   std::vector<DriverValue> more = {}) {
    std::vector<DriverValue> values{Sz(L"Prefix", prefix)};
    for (DriverValue& v : more) values.push_back(std::move(v));
    Add({n, L"Drivers\\D" + n, name, L""}, values);
  }

  void AddExternalModem(const std::wstring& subkey, const std::wstring& friendly) {
    const ce::RegKey key = Key(L"ExtModems\\" + subkey);
    if (!friendly.empty()) m_reg.SetString(key, L"FriendlyName", friendly);
    m_reg.SetString(key, L"Port", L"COM1:");
  }

  DeviceTree Collect(const std::wstring& device = L"Pocket_PC") {
    DeviceTree tree;
    CollectDevices(tree, &m_reg, device);
    return tree;
  }

 private:
  ce::Registry m_reg;
};

// The texts of a node's children, in tree order.
inline std::vector<std::wstring> ChildTexts(const DeviceNode& node) {
  std::vector<std::wstring> texts;
  for (const auto& child : node.children) texts.push_back(child->text);
  return texts;
}

// The node at a path of texts below the root, or nullptr.
inline const DeviceNode* NodeAt(const DeviceTree& tree, std::initializer_list<std::wstring> path) {
  const DeviceNode* node = &tree.root;
  for (const std::wstring& text : path) {
    node = node->FindChild(text);
    if (!node) return nullptr;
  }
  return node;
}

// The device node showing `label` anywhere in the tree, or nullptr.
inline const DeviceNode* FindDevice(const DeviceNode& node, const std::wstring& label) {
  for (const auto& child : node.children) {
    if (child->text == label) return child.get();
    if (const DeviceNode* found = FindDevice(*child, label)) return found;
  }
  return nullptr;
}

}  // namespace korvane::test
