/*
 * Keeps one static table that maps commands to host actions and scans it in both directions: from
 * a command to its entry, and from a module id back to the command that opens it.
 */
#include "shell/command_table.h"

#include "common/module_ids.h"
#include "resources/command_ids.h"
#include "shell/module_list.h"

namespace korvane {

const std::vector<HostCommand>& HostCommands() {
  using A = HostAction;
  static const std::vector<HostCommand> kTable = [] {
    std::vector<HostCommand> table = {
        {cmd::kMainMenu, A::ShowLauncher, 0},
        {cmd::kGoBack, A::ShowLauncher, 0},
        {cmd::kRefresh, A::Refresh, 0},
        {cmd::kProperties, A::Properties, 0},
        {cmd::kOptions, A::Options, 0},
        {cmd::kCustomize, A::Customize, 0},
        {cmd::kSave, A::Save, 0},
        {cmd::kOpen, A::Open, 0},
        {cmd::kUpLevel, A::UpLevel, 0},
        {cmd::kChangeView, A::ChangeView, 0},
        {cmd::kViewValues, A::SetView, korvane::kViewValues},
        {cmd::kViewBoth, A::SetView, korvane::kViewBoth},
        {cmd::kViewKeys, A::SetView, korvane::kViewKeys},
        {cmd::kViewAsList, A::LauncherView, 1},
        {cmd::kViewAsIcon, A::LauncherView, 0},
        {cmd::kHelp, A::Help, 0},
        {cmd::kFind, A::Find, 0},
    };
    // Module entries follow the fixed ones, and LookupHostCommand returns the first match, so a
    // module that reused a fixed command number could not be reached by that command.
    for (const ModuleDescriptor* module : AllModules())
      table.push_back({module->command, A::ShowModule, module->id});
    return table;
  }();
  return kTable;
}

std::optional<HostCommand> LookupHostCommand(int command) {
  for (const auto& entry : HostCommands())
    if (entry.command == command) return entry;
  return std::nullopt;
}

int ModuleCommand(int moduleId) {
  // The action is tested too because arg depends on it: LauncherView uses 1 for the list, which
  // must not pass for module id 1.
  for (const auto& entry : HostCommands())
    if (entry.action == HostAction::ShowModule && entry.arg == moduleId) return entry.command;
  return 0;
}

}  // namespace korvane
