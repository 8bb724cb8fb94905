#include "modules/hardware/hardware_modules.h"
#include "resources/command_ids.h"

namespace korvane {

const ModuleDescriptor& InstalledSoftwareModule() {
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kInstalledSoftware;
    d.menuText = L"Installed Software";
    d.launcherText = L"Installed Software";
    d.launcherImage = 13;
    d.command = cmd::kInstalledSoftware;
    d.dialogTemplate = 138;
    d.pageClass = L"CInstalledSoftwarePage";
    d.flags = kCachedPage;
    d.report.fileName = L"InstSoftware.htm";
    d.report.cliName = L"instsoftware";
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
