// The host's command table: what each menu and toolbar command does.
#pragma once

#include <optional>
#include <vector>

namespace korvane {

enum class HostAction {
  ShowLauncher,
  Refresh,
  Properties,
  Options,
  Customize,
  Save,
  Open,
  UpLevel,
  ChangeView,
  SetView,       // arg: the view code for WM_PAGE_SETVIEW
  LauncherView,  // arg: 1 list, 0 icons
  Help,
  ShowModule,  // arg: the module id
  Find,        // the Find dialog across the modules
};

struct HostCommand {
  int command = 0;
  HostAction action = HostAction::Refresh;
  int arg = 0;
};

// The host's entry for `command`, or nothing when the frame handles it.
std::optional<HostCommand> LookupHostCommand(int command);
const std::vector<HostCommand>& HostCommands();

// The Window-menu command that opens `moduleId`, or 0.
int ModuleCommand(int moduleId);

}  // namespace korvane
