#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korvane {
class SuiteDevice;
namespace test {
// The device shell's open requests so far: (file, parameters).
std::vector<std::pair<std::wstring, std::wstring>> OpenRequests(SuiteDevice& device);
}  // namespace test
}  // namespace korvane
