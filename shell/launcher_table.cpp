#include "shell/launcher_table.h"

namespace korvane {

const std::array<LauncherEntry, kModuleCount>& LauncherEntries() {
  static constexpr std::array<LauncherEntry, kModuleCount> kEntries = {{
      {L"System", 7, kSystemInfo},
      {L"Memory", 8, kMemory},
      {L"Task Manager", 1, kTaskManager},
      {L"Power", 9, kPower},
      {L"DLL's", 10, kDlls},
      {L"Registered ActiveX Controls", 11, kActiveX},
      {L"Databases", 12, kDatabases},
      {L"MediaFiles", 2, kMediaFiles},
      {L"Installed Software", 13, kInstalledSoftware},
      {L"Application Files", 14, kAppFiles},
      {L"Storage Card", 0, kStorageCard},
      {L"Device Manager", 5, kDeviceManager},
      {L"Network Settings", 4, kNetwork},
      {L"Internet Option", 6, kInternetOption},
      {L"About", 3, kAbout},
  }};
  return kEntries;
}

}  // namespace korvane
