#include "modules/system/system_modules.h"
#include "resources/command_ids.h"

namespace korvane {

const ModuleDescriptor& TaskManagerModule() {
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kTaskManager;
    d.menuText = L"Task Manager";
    d.launcherText = L"Task Manager";
    d.launcherImage = 1;
    d.command = cmd::kTaskManager;
    d.dialogTemplate = 129;
    d.pageClass = L"CTaskManagerPage";
    d.flags = 0;
    d.report.fileName = L"Process.htm";
    d.report.cliName = L"process";
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
