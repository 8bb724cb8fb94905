// The launcher's fifteen entries, in module order: a view of the modules'
// descriptors.
#pragma once

#include <vector>

namespace korvane {

struct LauncherEntry {
  const wchar_t* label;
  int image;  // index into both launcher image lists
  int moduleId;
};

const std::vector<LauncherEntry>& LauncherEntries();

// The launcher layouts: 1 list (small icons), 0 large icons.
inline constexpr int kLauncherList = 1;
inline constexpr int kLauncherIcons = 0;

}  // namespace korvane
