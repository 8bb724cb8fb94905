#include "modules/system/system_modules.h"
#include "resources/command_ids.h"

namespace korvane {

const ModuleDescriptor& SystemInfoModule() {
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kSystemInfo;
    d.menuText = L"System Information";
    d.launcherText = L"System";
    d.launcherImage = 7;
    d.command = cmd::kSystemInfo;
    d.dialogTemplate = 136;
    d.pageClass = L"CSystemInfoPage";
    d.flags = kPageView;
    d.report.fileName = L"sysinfo.htm";
    d.report.cliName = L"sysinfo";
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
