/*
 * Builds the descriptor of the Internet Option module once, on the first call, and hands every
 * caller a reference to that same static object.
 */
#include "modules/system/system_modules.h"
#include "resources/command_ids.h"

namespace korvane {

const ModuleDescriptor& InternetOptionModule() {
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kInternetOption;
    d.menuText = L"Internet Option";
    d.launcherText = L"Internet Option";
    d.launcherImage = 6;
    d.command = cmd::kInternetOption;
    d.dialogTemplate = 140;
    d.pageClass = L"CInternetOptionsPage";
    d.flags = 0;
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
