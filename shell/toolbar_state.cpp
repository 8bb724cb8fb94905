/*
 * Keeps two sets of flags, shown per toolbar button and enabled per tracked command, each found by
 * a linear search for the command. A change moves the generation on, which is how a reader notices
 * it.
 */
#include "shell/toolbar_state.h"

#include "resources/command_ids.h"

namespace korvane {
namespace {

// A command's position here is its index into m_bEnabled, so the length has to match that array.
constexpr std::array<int, 6> kTracked = {cmd::kOptions, cmd::kProperties, cmd::kCustomize,
                                         cmd::kRefresh, cmd::kOpen,       cmd::kUpLevel};

}  // namespace

ToolbarState::ToolbarState() { m_bVisible.fill(true); }

int ToolbarState::ButtonIndex(int cmd) {
  const auto& buttons = MainToolbar();
  for (int i = 0; i < kToolbarButtonCount; ++i)
    if (buttons[static_cast<std::size_t>(i)].command == cmd) return i;
  return -1;
}

int ToolbarState::TrackedIndex(int cmd) {
  for (std::size_t i = 0; i < kTracked.size(); ++i)
    if (kTracked[i] == cmd) return static_cast<int>(i);
  return -1;
}

bool ToolbarState::IsTracked(int cmd) { return TrackedIndex(cmd) >= 0; }

void ToolbarState::SetVisible(int cmd, bool show) {
  // Commands that are not on the toolbar are ignored.
  const int i = ButtonIndex(cmd);
  // Help stays on the toolbar in every state.
  if (i < 0 || (cmd == cmd::kHelp && !show)) return;
  if (m_bVisible[static_cast<std::size_t>(i)] != show) {
    m_bVisible[static_cast<std::size_t>(i)] = show;
    ++m_nGeneration;
  }
}

void ToolbarState::ShowCommand(int cmd, bool show, bool enable) {
  if (cmd == -1) {
    if (show) return;
    for (int c : {cmd::kProperties, cmd::kOptions, cmd::kCustomize, cmd::kSave, cmd::kOpen,
                  cmd::kRefresh, cmd::kUpLevel, cmd::kGoBack})
      SetVisible(c, false);
    // Views is the one button this state turns on; Help is not in the list because SetVisible
    // would refuse to hide it.
    SetVisible(cmd::kChangeView, true);
    return;
  }
  SetVisible(cmd, show);
  // Hiding leaves the enabled flag as it was.
  if (show) EnableCommand(cmd, enable);
}

void ToolbarState::EnableCommand(int cmd, bool enable) {
  if (cmd == -1) {
    for (auto& flag : m_bEnabled) flag = enable;
    // Counts as a change even when every flag already had this value.
    ++m_nGeneration;
    return;
  }
  const int i = TrackedIndex(cmd);
  if (i < 0) return;
  if (m_bEnabled[static_cast<std::size_t>(i)] != enable) {
    m_bEnabled[static_cast<std::size_t>(i)] = enable;
    ++m_nGeneration;
  }
}

bool ToolbarState::IsVisible(int cmd) const {
  const int i = ButtonIndex(cmd);
  return i >= 0 && m_bVisible[static_cast<std::size_t>(i)];
}

bool ToolbarState::IsEnabled(int cmd) const {
  const int i = TrackedIndex(cmd);
  // An index of -1 means untracked, which reads as enabled.
  return i < 0 || m_bEnabled[static_cast<std::size_t>(i)];
}

}  // namespace korvane
