// How a program finds its device image when no --device is given: the
// program's main() passes the finder in, so the suite's libraries never
// depend on the sample-device generator.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace korvane {

// The image folder, or an empty path with *error filled.
using DefaultImageFinder = std::function<std::filesystem::path(std::string* error)>;

}  // namespace korvane
