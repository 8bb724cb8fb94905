// Kept apart from the wx headers: the platform's shell header wants to be
// seen before the system's stat declarations they pull in.
#include "network_shell.h"

#include "platform/device_image.h"
#include "platform/shell.h"
#include "shell/suite_device.h"

namespace korvane::test {

std::vector<std::pair<std::wstring, std::wstring>> OpenRequests(SuiteDevice& device) {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  for (const auto& r : device.Shell().Requests()) out.emplace_back(r.file, r.parameters);
  return out;
}

}  // namespace korvane::test
