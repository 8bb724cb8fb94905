#include "shell/command_table.h"

#include "framework/module_table.h"
#include "resources/command_ids.h"

namespace korvane {

const std::vector<HostCommand>& HostCommands() {
  using A = HostAction;
  static const std::vector<HostCommand> kTable = {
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
      {cmd::kSystemInfo, A::ShowModule, korvane::kSystemInfo},
      {cmd::kMemory, A::ShowModule, korvane::kMemory},
      {cmd::kTaskManager, A::ShowModule, korvane::kTaskManager},
      {cmd::kPower, A::ShowModule, korvane::kPower},
      {cmd::kDlls, A::ShowModule, korvane::kDlls},
      {cmd::kActiveX, A::ShowModule, korvane::kActiveX},
      {cmd::kDatabases, A::ShowModule, korvane::kDatabases},
      {cmd::kMediaFiles, A::ShowModule, korvane::kMediaFiles},
      {cmd::kInstalledSoftware, A::ShowModule, korvane::kInstalledSoftware},
      {cmd::kAppFiles, A::ShowModule, korvane::kAppFiles},
      {cmd::kStorageCard, A::ShowModule, korvane::kStorageCard},
      {cmd::kDeviceManager, A::ShowModule, korvane::kDeviceManager},
      {cmd::kNetwork, A::ShowModule, korvane::kNetwork},
      {cmd::kInternetOption, A::ShowModule, korvane::kInternetOption},
      {cmd::kAbout, A::ShowModule, korvane::kAbout},
  };
  return kTable;
}

std::optional<HostCommand> LookupHostCommand(int command) {
  for (const auto& entry : HostCommands())
    if (entry.command == command) return entry;
  return std::nullopt;
}

int ModuleCommand(int moduleId) {
  for (const auto& entry : HostCommands())
    if (entry.action == HostAction::ShowModule && entry.arg == moduleId) return entry.command;
  return 0;
}

}  // namespace korvane
