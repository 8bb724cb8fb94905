/*
 * Answers each policy question from the flags in a module's descriptor, found by id through
 * FindModule; no policy state is held here.
 */
#include "shell/module_policy.h"

#include "shell/module_list.h"

namespace korvane {
namespace {

bool ModuleHas(int moduleId, ModuleFlag flag) {
  // An id outside the list has no descriptor and so answers false whatever the flag.
  const ModuleDescriptor* module = FindModule(moduleId);
  return module && module->Has(flag);
}

}  // namespace

bool KeepsPageCached(int m) { return ModuleHas(m, kCachedPage); }
bool IsAutoRefreshModule(int m) { return ModuleHas(m, kAutoRefresh); }
bool RefreshesOnDeviceChange(int m) { return ModuleHas(m, kDeviceChangeRefresh); }
bool HasPageView(int m) { return ModuleHas(m, kPageView); }
bool ShowsInHostTabs(int m) { return ModuleHas(m, kHostTabs); }

std::vector<int> DevicesChangedModules() {
  std::vector<int> modules;
  for (const ModuleDescriptor* module : AllModules())
    if (module->Has(kDevicesChangedRefresh)) modules.push_back(module->id);
  return modules;
}

}  // namespace korvane
