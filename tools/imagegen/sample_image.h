// The sample device: a Pocket PC 2003 handheld written as a device image
// (registry.reg, device.json, fs/). Its content gives every module of the
// suite something to show. Generation is deterministic: the same options
// write the same bytes and the same file times.
#pragma once

#include <filesystem>
#include <string>

namespace kvgen {

struct SampleOptions {
  // Multiplies programs, libraries, classes, drivers, processes and media
  // files by about this factor (for benchmarks); at least 1.
  int scale = 1;
};

// Writes the image into `dir`, which must be missing or empty (an existing
// folder with anything in it is refused, so no user folder is clobbered).
// On failure fills *error and returns false; what was written so far stays.
bool WriteSampleImage(const std::filesystem::path& dir, const SampleOptions& options,
                      std::string* error);

// True when `dir` holds registry.reg and device.json.
bool LooksLikeImage(const std::filesystem::path& dir);

}  // namespace kvgen
