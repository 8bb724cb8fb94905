/*
 * Holds the fixed table of modules and two pieces of state, the default report file name and the
 * current module id. FindModule is the checked way into the table, and HasReport builds on it. The
 * state is plain globals without a lock, so it must stay on one thread.
 */
#include "framework/module_table.h"

#include <array>

namespace korvane {
namespace {

// FindModule uses the id as the index and does not compare it with the row's own id, so rows must
// stand in the order of the id values. A null last entry means the module has no report.
constexpr std::array<ModuleInfo, kModuleCount> kModules = {{
    {kSystemInfo, L"System Information", 136, L"CSystemInfoPage", L"sysinfo.htm"},
    {kMemory, L"Memory", 134, L"CMemoryPage", nullptr},
    {kTaskManager, L"Task Manager", 129, L"CTaskManagerPage", L"Process.htm"},
    {kPower, L"Power", 131, L"CPowerPage", nullptr},
    {kDlls, L"DLL's", 133, L"CDllPage", L"Dll.htm"},
    {kActiveX, L"Registered ActiveX Control", 135, L"CActiveXPage", L"ActiveX.htm"},
    {kDatabases, L"Databases", 143, L"CDatabasePage", L"Database.htm"},
    {kMediaFiles, L"Media Files", 144, L"CMediaFilesPage", L"MediaFiles.htm"},
    {kInstalledSoftware, L"Installed Software", 138, L"CInstalledSoftwarePage",
     L"InstSoftware.htm"},
    {kAppFiles, L"Application Files", 130, L"CAppFilesPage", L"Appfiles.htm"},
    {kStorageCard, L"Storage Card", 208, L"CStorageCardPage", L"stoarge.htm"},
    {kDeviceManager, L"Device Manager", 139, L"CDeviceManagerPage", L"devmanager.htm"},
    {kNetwork, L"Network Settings", 195, L"CNetworkPage", L"network.htm"},
    {kInternetOption, L"Internet Option", 140, L"CInternetOptionsPage", nullptr},
    {kAbout, L"About", 100, L"CAboutPage", nullptr},
}};

// Both values belong to the user-interface thread.
std::wstring g_defaultReportFileName;
int g_currentModule = kNoModule;

}  // namespace

// An id out of range gives nullptr; otherwise the pointer leads into the static table and stays
// valid.
const ModuleInfo* FindModule(int id) {
  return id >= 0 && id < kModuleCount ? &kModules[static_cast<std::size_t>(id)] : nullptr;
}

bool HasReport(int id) {
  const ModuleInfo* info = FindModule(id);
  return info && info->reportFileName;
}

const std::wstring& DefaultReportFileName() { return g_defaultReportFileName; }
void SetDefaultReportFileName(std::wstring name) { g_defaultReportFileName = std::move(name); }

int CurrentModuleId() { return g_currentModule; }
// Stored unchecked: FindModule does the range test when the id is looked up.
void SetCurrentModuleId(int id) { g_currentModule = id; }

}  // namespace korvane
