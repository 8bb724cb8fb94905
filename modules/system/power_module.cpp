/*
 * Describes the Power page to the framework; the descriptor is built on the first call and shared
 * by every later one.
 */
#include "modules/system/system_modules.h"
#include "resources/command_ids.h"

namespace korvane {

const ModuleDescriptor& PowerModule() {
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kPower;
    d.menuText = L"Power";
    d.launcherText = L"Power";
    d.launcherImage = 9;
    d.command = cmd::kPower;
    // Has to equal CPowerPage::kTemplate, the id the page's layout carries.
    d.dialogTemplate = 131;
    d.pageClass = L"CPowerPage";
    d.flags = kAutoRefresh | kDeviceChangeRefresh;
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
