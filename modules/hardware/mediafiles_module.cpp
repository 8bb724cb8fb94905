#include "framework/column_set.h"
#include "modules/hardware/hardware_modules.h"
#include "resources/command_ids.h"

namespace korvane {

const ModuleDescriptor& MediaFilesModule() {
  static const ColumnSet kColumns = {L"mc",
                                     {{0, L"Name", 100},
                                      {1, L"Location", 100},
                                      {2, L"Type", 100},
                                      {3, L"Size", 100},
                                      {4, L"Modified", 100}}};
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kMediaFiles;
    d.menuText = L"Media Files";
    d.launcherText = L"MediaFiles";
    d.launcherImage = 2;
    d.command = cmd::kMediaFiles;
    d.dialogTemplate = 144;
    d.pageClass = L"CMediaFilesPage";
    d.flags = kCachedPage;
    d.columns = &kColumns;
    d.report.fileName = L"MediaFiles.htm";
    d.report.cliName = L"mediafiles";
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
