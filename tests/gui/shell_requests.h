#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korvane {
class SuiteDevice;
namespace test {
// The device shell's open requests so far: (file, parameters).
std::vector<std::pair<std::wstring, std::wstring>> OpenRequests(SuiteDevice& device);
// What the image does when device.json or a card folder changes.
void SignalDeviceChange(SuiteDevice& device);
}  // namespace test
}  // namespace korvane
