// The program's command line: korvane [--device DIR] [--scale F] [--no-splash],
// or korvane --help | --version.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct SuiteOptions {
  std::filesystem::path device;  // empty: the per-user sample image
  double scale = 0;              // 0: from the screen's resolution
  bool splash = true;
  bool help = false;     // --help: print the usage and end
  bool version = false;  // --version: print the version and end
  bool host = false;     // --host: the running machine instead of an image
  // --allow-actions: the host device (from --host or the File menu) may
  // end the user's own processes.
  bool allowActions = false;
};

inline constexpr const char* kSuiteUsage =
    "usage: korvane [--device DIR | --host [--allow-actions]] [--scale F] [--no-splash]\n"
    "       korvane --help | --version\n";

// Parses "[--device DIR | --host [--allow-actions]] [--scale F] [--no-splash]", "--help" and
// "--version"; nullopt and a message in *error for anything else.
std::optional<SuiteOptions> ParseSuiteOptions(const std::vector<std::string>& args,
                                              std::string* error);

}  // namespace korvane
