/*
 * Builds the launcher's rows from the module descriptors on the first call and returns that same
 * vector from then on.
 */
#include "shell/launcher_table.h"

#include "shell/module_list.h"

namespace korvane {

const std::vector<LauncherEntry>& LauncherEntries() {
  static const std::vector<LauncherEntry> kEntries = [] {
    std::vector<LauncherEntry> entries;
    for (const ModuleDescriptor* module : AllModules())
      entries.push_back({module->launcherText, module->launcherImage, module->id});
    return entries;
  }();
  return kEntries;
}

}  // namespace korvane
