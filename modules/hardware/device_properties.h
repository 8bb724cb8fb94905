// What the Device Properties window shows of one device: the label, the
// rows of its General tab (the driver files) and of its Resources tab
// (every other value of the driver key). No display needed.
#pragma once

#include <string>
#include <vector>

#include "modules/hardware/devmanager_scan.h"

namespace korvane {

inline constexpr int kDeviceGeneralTab = 0;
inline constexpr int kDeviceResourcesTab = 1;
// The window's row images: other values, driver files.
inline constexpr int kValueRowImage = 0;
inline constexpr int kDriverRowImage = 1;

struct DevicePropertyRow {
  int image = kValueRowImage;
  std::wstring type;   // first column
  std::wstring value;  // second column
};

// The rows of `tab`: on General "Device Driver", "TSP Driver" and "File
// System" for the dll, tsp and fsd values the device has; on Resources one
// row per other value in stored order.
std::vector<DevicePropertyRow> DevicePropertyRows(const DeviceRecord& record, int tab);
// The second column's title on `tab`: "Name" or "Setting".
const wchar_t* DevicePropertyColumnTitle(int tab);
// The friendly name with the device name in brackets, the friendly name
// alone for a device without a name, empty without a friendly name.
std::wstring DevicePropertyLabel(const DeviceRecord& record);
// The Resources tab exists for a device with at least one other value.
bool HasResourcesTab(const DeviceRecord& record);

}  // namespace korvane
