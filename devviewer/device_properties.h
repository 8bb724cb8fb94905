// What the Device Properties dialog shows for one active driver, and what
// the Properties command does with the tree's selection.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"

namespace quorra {

struct PropertyRow {
  std::wstring first;
  std::wstring second;
  friend bool operator==(const PropertyRow&, const PropertyRow&) = default;
};

struct DeviceProperties {
  std::wstring label;                    // control 1015
  std::wstring typeText;                 // control 1001
  std::wstring registryPath;             // control 1002
  int icon = 0;                          // icon resource on control 1014
  std::vector<PropertyRow> driverFiles;  // list 1011, top to bottom
  std::vector<PropertyRow> resources;    // list 1013, top to bottom
  std::wstring pnpId;                    // control 1008
};

// Reads device `number` ("Drivers\Active\%02u") afresh from the registry.
DeviceProperties LoadDeviceProperties(const ce::Registry& reg, unsigned number);

enum class PropertiesAction { None, NotSupported, Show };

// For the selected item's child flag and data: items with children do
// nothing; numbers above 99 (root, groups, external modems, high device
// numbers) cannot be shown.
PropertiesAction PropertiesActionFor(bool hasChildren, int data);

}  // namespace quorra
