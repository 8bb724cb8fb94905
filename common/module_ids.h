// The fifteen modules' numbers and the application-wide values that name
// the current module and its default report file name.
#pragma once

#include <string>

namespace korvane {

enum ModuleId : int {
  kNoModule = -1,  // the launcher is shown
  kSystemInfo = 0,
  kMemory = 1,
  kTaskManager = 2,
  kPower = 3,
  kDlls = 4,
  kActiveX = 5,
  kDatabases = 6,
  kMediaFiles = 7,
  kInstalledSoftware = 8,
  kAppFiles = 9,
  kStorageCard = 10,
  kDeviceManager = 11,
  kNetwork = 12,
  kInternetOption = 13,
  kAbout = 14,
};

inline constexpr int kModuleCount = 15;

// The view of the two pages that keep one.
enum ViewMode : int { kViewValues = 1, kViewBoth = 2, kViewKeys = 3 };

// The application-wide default report file name: set by the current page
// when it has a report, read by the Save dialog, never cleared.
const std::wstring& DefaultReportFileName();
void SetDefaultReportFileName(std::wstring name);

// The application-wide current module id (kNoModule while the launcher shows).
int CurrentModuleId();
void SetCurrentModuleId(int id);

}  // namespace korvane
