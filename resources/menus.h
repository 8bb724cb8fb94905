// Menu and toolbar resources as data.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// One entry of a menu: a command (id != 0), a separator (id 0, no text)
// or a submenu (children not empty).
struct MenuItem {
  std::wstring text;
  int id = 0;
  std::vector<MenuItem> children;

  bool IsSeparator() const { return id == 0 && children.empty(); }
  bool IsSubmenu() const { return !children.empty(); }
};

// The top-level items of menu resource `id` (128, 161, 162), or nothing.
std::optional<std::vector<MenuItem>> LoadMenu(int id);

// Number of command items of a pop-up menu (separators excluded).
int CountCommands(const std::vector<MenuItem>& items);

struct ToolbarButton {
  int command = 0;
  int tooltipId = 0;
  bool dropDown = false;
};

inline constexpr int kToolbarButtonCount = 10;
inline constexpr int kToolbarHeight = 24;
inline constexpr int kToolbarImageSize = 16;

// Toolbar resource 128, left to right.
const std::array<ToolbarButton, kToolbarButtonCount>& MainToolbar();

}  // namespace korvane
