// korvane-device check DIR: reads a device image as the programs do and
// prints how its registry was decoded and "ok", or every problem found
// (file and line, or file and JSON path) with exit code 1.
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
  std::vector<ce::ParseError> errors;
  const auto image = ce::DeviceImage::Open(args[0], &errors);
  if (!image) {
    if (errors.empty()) errors.push_back(ce::ParseError{args[0], 0, "", "cannot be opened"});
    for (const auto& e : errors) std::cerr << e.ToString() << "\n";
    return 1;
  }
  // An ANSI registry is valid, but a stray byte in a UTF-8 one is worth
  // seeing before the next save writes it back as read.
  std::cout << image->RegistryFile().string() << ": read as "
            << image->GetRegistry().SourceEncoding().Describe() << "\n";
  std::cout << "ok\n";
  return 0;
}

const DeviceCommand kCheck("check", "check DIR", RunCheck);

}  // namespace
}  // namespace kvtool
