/*
 * Builds the About module's descriptor once, on the first call, and hands each caller a reference
 * to the same constant object.
 */
#include "shell/about_module.h"

#include "resources/command_ids.h"

namespace korvane {

const ModuleDescriptor& AboutModule() {
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kAbout;
    d.menuText = L"About";
    d.launcherText = L"About";
    d.launcherImage = 3;
    d.command = cmd::kAbout;
    d.dialogTemplate = 100;
    d.pageClass = L"CAboutPage";
    d.flags = 0;
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
