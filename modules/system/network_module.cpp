#include "modules/system/system_modules.h"
#include "resources/command_ids.h"

namespace korvane {

const ModuleDescriptor& NetworkModule() {
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kNetwork;
    d.menuText = L"Network Settings";
    d.launcherText = L"Network Settings";
    d.launcherImage = 4;
    d.command = cmd::kNetwork;
    d.dialogTemplate = 195;
    d.pageClass = L"CNetworkPage";
    d.flags = kAutoRefresh | kDevicesChangedRefresh | kHostTabs;
    d.report.fileName = L"network.htm";
    d.report.cliName = L"network";
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
