// Gathering the rows of each System Information category from the device:
// the owner record, memory, display, device and operating-system facts
// (with the maker's optional library), the shell folders, the task switch
// list and the start-up folder. The page's list and the report gather
// through the same collector.
#pragma once

#include <optional>
#include <string>

#include "modules/system/sysinfo_records.h"
#include "platform/error.h"

namespace ce {
class DeviceImage;
class DeviceLibrary;
class FileSystem;
class Kernel;
class Registry;
class Shell;
}  // namespace ce

namespace korvane {

// The device services the rows come from; a missing one gives fewer rows
// (or the values of a failed query), never an error.
struct SysInfoSource {
  ce::Registry* registry = nullptr;
  ce::FileSystem* fs = nullptr;
  ce::Shell* shell = nullptr;
  ce::Kernel* kernel = nullptr;
  ce::DeviceLibrary* library = nullptr;
};
// The services of `image`; all missing without one.
SysInfoSource SysInfoSourceOf(ce::DeviceImage* image);

inline constexpr const wchar_t* kTaskSwitchKey = L"Software\\Microsoft\\Shell\\TaskSwitch";
inline constexpr const wchar_t* kStartUpFolder = L"\\Windows\\StartUp\\";

class SysInfoCollector {
 public:
  explicit SysInfoCollector(const SysInfoSource& source) : m_source(source) {}

  const SysInfoSource& Source() const { return m_source; }

  // The rows of `category` in their order; System Folders lists `folders`.
  // The root has no rows of its own.
  SysInfoRows Gather(SysInfoCategory category, SysInfoUse use, const FolderList& folders);

  // The folder list as System Folders shows it: the machine's shell folders,
  // then the browser's cache, cookie and history folders of the user.
  FolderList BuildFolderList() const;

 private:
  SysInfoRows Owner(SysInfoUse use) const;
  SysInfoRows Memory();
  SysInfoRows Display() const;
  SysInfoRows Device() const;
  SysInfoRows AutoStart() const;
  SysInfoRows TaskSwitch() const;
  // The processor's page size, asked for the first time it is needed.
  ce::DWORD PageSize();

  SysInfoSource m_source;
  std::optional<ce::DWORD> m_nPageSize;
};

// Removes the task switch entry `name` from the registry and writes the
// registry out; the registry's error when the value cannot be deleted
// (ERROR_FILE_NOT_FOUND when it is gone already).
ce::LONG DeleteTaskSwitchEntry(ce::Registry& registry, const std::wstring& name);

}  // namespace korvane
