// The viewer's commands as wx ids. wx refuses ids of 32767 and above, so
// this one table maps each command number to the id its menu item, tool or
// accelerator carries; nothing else knows wx ids.
#pragma once

#include <wx/defs.h>

#include <optional>

namespace quorra {

int WxIdForCommand(int command);
std::optional<int> CommandForWxId(int wxId);
// F1 has no command number on the handheld (the shell sends a help message).
inline constexpr int kWxIdHelp = wxID_HIGHEST + 100;

}  // namespace quorra
