// korvane-device check DIR: reads a device image as the programs do and
// prints "ok", or every problem found (file and line, or file and JSON
// path) with exit code 1.
#include <iostream>
#include <string>
#include <vector>

#include "platform/device_image.h"
#include "tools/korvane_device/command.h"

namespace kvtool {
namespace {

int RunCheck(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::cerr << "usage: korvane-device check DIR\n";
    return 1;
  }
  std::vector<ce::ParseError> errors = ce::DeviceImage::Check(args[0]);
  if (errors.empty()) {
    std::cout << "ok\n";
    return 0;
  }
  for (const auto& e : errors) std::cerr << e.ToString() << "\n";
  return 1;
}

const DeviceCommand kCheck("check", "check DIR", RunCheck);

}  // namespace
}  // namespace kvtool
