// Which toolbar buttons are shown and which tracked commands are enabled.
// Pages and the host change it through the frame's ShowCommand and
// EnableCommand; the frame's idle update pass applies it.
#pragma once

#include <array>

#include "resources/menus.h"

namespace korvane {

class ToolbarState {
 public:
  // All buttons shown, all tracked commands disabled.
  ToolbarState();

  // cmd -1 with show FALSE: the launcher state.
  void ShowCommand(int cmd, bool show, bool enable);
  // cmd -1: all six tracked commands.
  void EnableCommand(int cmd, bool enable);

  bool IsVisible(int cmd) const;  // false for commands not on the toolbar
  // Tracked commands follow their flag; every other command is enabled.
  bool IsEnabled(int cmd) const;
  static bool IsTracked(int cmd);

  // Bumped at every change, so the frame re-lays its toolbar only then.
  unsigned Generation() const { return m_nGeneration; }

 private:
  static int ButtonIndex(int cmd);
  static int TrackedIndex(int cmd);
  void SetVisible(int cmd, bool show);

  std::array<bool, kToolbarButtonCount> m_bVisible{};
  std::array<bool, 6> m_bEnabled{};
  unsigned m_nGeneration = 0;
};

}  // namespace korvane
