/*
 * Picks the device to start on: the host when asked for, else the named image folder, else
 * whatever the finder returns.
 */
#include "shell/suite_start.h"

namespace korvane {

std::unique_ptr<SuiteDevice> OpenImageDevice(const std::filesystem::path& device,
                                             const DefaultImageFinder& findDefaultImage,
                                             std::string* error) {
  std::filesystem::path dir = device;
  if (dir.empty()) {
    if (!findDefaultImage) {
      *error = "no device image: start with --device DIR";
      return nullptr;
    }
    dir = findDefaultImage(error);
    // Nothing is written to the error here, so a finder that returns an empty path has to give the
    // reason itself.
    if (dir.empty()) return nullptr;
  }
  return SuiteDevice::Open(dir, error);
}

std::unique_ptr<SuiteDevice> OpenStartDevice(const SuiteOptions& options,
                                             const DefaultImageFinder& findDefaultImage,
                                             std::string* error) {
  // With --host the finder is not called.
  return options.host ? SuiteDevice::OpenHost(options.allowActions, error)
                      : OpenImageDevice(options.device, findDefaultImage, error);
}

}  // namespace korvane
