// The program's command line: korvane [--device DIR] [--scale F] [--no-splash].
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
};

// Parses "[--device DIR] [--scale F] [--no-splash]"; nullopt and a message
// in *error for anything else.
std::optional<SuiteOptions> ParseSuiteOptions(const std::vector<std::string>& args,
                                              std::string* error);

}  // namespace korvane
