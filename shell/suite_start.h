// What the suite's program does before its window exists: the exit codes it
// ends with, and the check of the device image, made before the
// single-instance lock is taken.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "common/default_image_finder.h"
#include "shell/suite_device.h"
#include "shell/suite_options.h"

namespace korvane {

inline constexpr int kExitNormal = 0;       // also a second start that brought the first forward
inline constexpr int kExitStartFailed = 1;  // a refused image, or no way to start
inline constexpr int kExitBadArgument = 2;  // with the usage on stderr

// The image of --device `device`, or of the finder when that is empty;
// nullptr with the reason in *error when there is none or it is refused.
std::unique_ptr<SuiteDevice> OpenImageDevice(const std::filesystem::path& device,
                                             const DefaultImageFinder& findDefaultImage,
                                             std::string* error);
// The device the suite starts on: the host for --host, else the image as
// above.
std::unique_ptr<SuiteDevice> OpenStartDevice(const SuiteOptions& options,
                                             const DefaultImageFinder& findDefaultImage,
                                             std::string* error);

}  // namespace korvane
