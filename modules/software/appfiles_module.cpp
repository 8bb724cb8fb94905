#include "modules/software/software_modules.h"
#include "resources/command_ids.h"

namespace korvane {

const ModuleDescriptor& AppFilesModule() {
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kAppFiles;
    d.menuText = L"Application Files";
    d.launcherText = L"Application Files";
    d.launcherImage = 14;
    d.command = cmd::kAppFiles;
    d.dialogTemplate = 130;
    d.pageClass = L"CAppFilesPage";
    d.flags = kCachedPage | kPageView;
    d.report.fileName = L"Appfiles.htm";
    d.report.cliName = L"appfiles";
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
