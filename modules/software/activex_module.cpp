#include "framework/column_set.h"
#include "modules/software/software_modules.h"
#include "resources/command_ids.h"

namespace korvane {

const ModuleDescriptor& ActiveXModule() {
  static const ColumnSet kColumns = {L"ac",
                                     {{0, L"Name", 200},
                                      {1, L"ProgID", 200},
                                      {2, L"ClassID", 200},
                                      {3, L"Location", 200},
                                      {4, L"Version", 200},
                                      {5, L"Size", 200}}};
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kActiveX;
    d.menuText = L"Registered ActiveX Control";
    d.launcherText = L"Registered ActiveX Controls";
    d.launcherImage = 11;
    d.command = cmd::kActiveX;
    d.dialogTemplate = 135;
    d.pageClass = L"CActiveXPage";
    d.flags = 0;
    d.columns = &kColumns;
    d.report.fileName = L"ActiveX.htm";
    d.report.cliName = L"activex";
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
