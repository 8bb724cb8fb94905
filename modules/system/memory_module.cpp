/*
 * Describes the Memory page to the host: menu and launcher entries, command, template and page
 * class. The descriptor is built on the first call and shared afterwards.
 */
#include "modules/system/system_modules.h"
#include "resources/command_ids.h"

namespace korvane {

const ModuleDescriptor& MemoryModule() {
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kMemory;
    d.menuText = L"Memory";
    d.launcherText = L"Memory";
    d.launcherImage = 8;
    d.command = cmd::kMemory;
    d.dialogTemplate = 134;
    d.pageClass = L"CMemoryPage";
    d.flags = kAutoRefresh;
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
