// The per-user device image the programs use when started without
// --device: a copy of the sample device made on first start, so settings
// and deletions persist there and never touch the source tree.
#pragma once

#include <filesystem>
#include <string>

namespace kvgen {

// ${XDG_DATA_HOME:-~/.local/share}/korvane/device
std::filesystem::path DefaultImageDir();

// The default image folder, writing the sample device there first when it
// holds no image yet. The sample is written beside it and renamed into
// place, so an interrupted first start never leaves half an image. Returns
// an empty path and fills *error when the folder cannot be made, or exists
// with other content in it (nothing there is overwritten).
std::filesystem::path EnsureDefaultImage(std::string* error);

}  // namespace kvgen
