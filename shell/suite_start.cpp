#include "shell/suite_start.h"

namespace korvane {

std::unique_ptr<SuiteDevice> OpenStartDevice(const std::filesystem::path& device,
                                             const DefaultImageFinder& findDefaultImage,
                                             std::string* error) {
  std::filesystem::path dir = device;
  if (dir.empty()) {
    if (!findDefaultImage) {
      *error = "no device image: start with --device DIR";
      return nullptr;
    }
    dir = findDefaultImage(error);
    if (dir.empty()) return nullptr;
  }
  return SuiteDevice::Open(dir, error);
}

}  // namespace korvane
