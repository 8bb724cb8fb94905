#include "modules/software/software_modules.h"
#include "resources/command_ids.h"

namespace korvane {

const ModuleDescriptor& DatabasesModule() {
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kDatabases;
    d.menuText = L"Databases";
    d.launcherText = L"Databases";
    d.launcherImage = 12;
    d.command = cmd::kDatabases;
    d.dialogTemplate = 143;
    d.pageClass = L"CDatabasePage";
    d.flags = 0;
    d.report.fileName = L"Database.htm";
    d.report.cliName = L"database";
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
