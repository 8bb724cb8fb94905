/*
 * Keeps one fixed list of module descriptors and finds a module in it by position or by report
 * name. Both lookups read the list through AllModules, so the order of its entries decides which
 * id finds which module.
 */
#include "shell/module_list.h"

#include "modules/hardware/hardware_modules.h"
#include "modules/software/software_modules.h"
#include "modules/system/system_modules.h"
#include "platform/text.h"
#include "shell/about_module.h"

namespace korvane {

const std::vector<const ModuleDescriptor*>& AllModules() {
  // Built on the first call and kept for the rest of the run. Position is the id: FindModule(4)
  // yields the fifth entry, DllModule.
  static const std::vector<const ModuleDescriptor*> kModules = {
      &SystemInfoModule(),
      &MemoryModule(),
      &TaskManagerModule(),
      &PowerModule(),
      &DllModule(),
      &ActiveXModule(),
      &DatabasesModule(),
      &MediaFilesModule(),
      &InstalledSoftwareModule(),
      &AppFilesModule(),
      &StorageCardModule(),
      &DeviceManagerModule(),
      &NetworkModule(),
      &InternetOptionModule(),
      &AboutModule(),
  };
  return kModules;
}

const ModuleDescriptor* FindModule(int id) {
  const auto& modules = AllModules();
  return id >= 0 && static_cast<std::size_t>(id) < modules.size()
             ? modules[static_cast<std::size_t>(id)]
             : nullptr;
}

const ModuleDescriptor* FindModuleByCliName(std::wstring_view cliName) {
  for (const ModuleDescriptor* module : AllModules())
    if (module->report.cliName && ce::EqualsNoCase(module->report.cliName, cliName)) return module;
  return nullptr;
}

}  // namespace korvane
