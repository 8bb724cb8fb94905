#include "shell/module_policy.h"

#include "framework/module_table.h"

namespace korvane {

bool KeepsPageCached(int m) {
  return m == kDlls || m == kMediaFiles || m == kInstalledSoftware || m == kAppFiles ||
         m == kDeviceManager;
}

bool IsAutoRefreshModule(int m) { return m == kMemory || m == kPower || m == kNetwork; }

bool RefreshesOnDeviceChange(int m) {
  return m == kPower || m == kStorageCard || m == kDeviceManager;
}

bool HasPageView(int m) { return m == kSystemInfo || m == kAppFiles; }

std::vector<int> DevicesChangedModules() { return {kStorageCard, kDeviceManager, kNetwork}; }

}  // namespace korvane
