// The launcher's fifteen entries, in module order.
#pragma once

#include <array>

#include "framework/module_table.h"

namespace korvane {

struct LauncherEntry {
  const wchar_t* label;
  int image;  // index into both launcher image lists
  int moduleId;
};

const std::array<LauncherEntry, kModuleCount>& LauncherEntries();

// The launcher layouts: 1 list (small icons), 0 large icons.
inline constexpr int kLauncherList = 1;
inline constexpr int kLauncherIcons = 0;

// Where the small launcher images come from: bitmap 147 images 0-7, icon
// 173, then these images of the shared bitmap 136.
inline constexpr std::array<int, 6> kLauncherSharedImages = {10, 0, 13, 2, 6, 1};

}  // namespace korvane
