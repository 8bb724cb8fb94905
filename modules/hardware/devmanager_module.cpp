#include "modules/hardware/hardware_modules.h"
#include "resources/command_ids.h"

namespace korvane {

const ModuleDescriptor& DeviceManagerModule() {
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kDeviceManager;
    d.menuText = L"Device Manager";
    d.launcherText = L"Device Manager";
    d.launcherImage = 5;
    d.command = cmd::kDeviceManager;
    d.dialogTemplate = 139;
    d.pageClass = L"CDeviceManagerPage";
    d.flags = kCachedPage | kDeviceChangeRefresh | kDevicesChangedRefresh;
    d.report.fileName = L"devmanager.htm";
    d.report.cliName = L"devmanager";
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
