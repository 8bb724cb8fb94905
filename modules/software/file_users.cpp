/*
 * Collects who uses one device file by running three separate searches that append their hits to
 * one FileUsers. FindFileUsers drives them: AddProcesses compares the modules of running
 * processes, AddClasses the server values of registered classes, AddPrograms the entries of
 * uninstall logs. Paths are compared without regard to case. A server value may carry quotes,
 * arguments or a bare file name, so ServerFilePath and ServerValueNames first turn it into a
 * comparable path. The vendor is looked up last, from the file's version information.
 */
#include "modules/software/file_users.h"

#include "modules/hardware/instsoftware_list.h"
#include "modules/hardware/instsoftware_log.h"
#include "modules/software/file_properties.h"
#include "modules/system/taskman_tree.h"
#include "platform/current_device.h"
#include "platform/format.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace korvane {
namespace {

// Tried in this order, and ServerKeyNaming stops at the first match: a class whose two keys both
// name the file is reported with InprocServer32.
constexpr const wchar_t* kServerKeys[] = {L"InprocServer32", L"LocalServer32"};
constexpr ce::DWORD kClassIdChars = 200;

// Adds a backslash only where the folder lacks one: "\Apps" and "\Apps\" both give "\Apps\a.dll"
// for "a.dll". An empty folder stands for the root and gives "\a.dll".
std::wstring JoinFolder(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return L"\\" + name;
  return folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

// The loaded module's file, as the Task Manager opens it, or its path as
// the snapshot gives it when that already names the file.
bool ModuleIsFile(const ce::MODULEENTRY32& entry, const std::wstring& path) {
  // An empty szExePath stays nullopt, so ModuleFilePath sees no path at all rather than an empty
  // one.
  ModuleLine line{entry.szModule, std::nullopt};
  if (!entry.szExePath.empty()) line.path = entry.szExePath;
  return ce::EqualsNoCase(ModuleFilePath(line), path) || ce::EqualsNoCase(entry.szExePath, path);
}

// The loop ends at the first matching module, and the snapshot is closed whether or not one was
// found. A process whose modules cannot be listed counts as not using the file.
bool ProcessLoads(ce::Kernel& kernel, ce::DWORD processId, const std::wstring& path) {
  ce::ToolhelpSnapshot snapshot = kernel.CreateToolhelp32Snapshot(ce::TH32CS_SNAPMODULE, processId);
  if (!snapshot) return false;
  ce::MODULEENTRY32 entry;
  bool found = false;
  for (bool more = snapshot.Module32First(entry); more && !found;
       more = snapshot.Module32Next(entry))
    found = ModuleIsFile(entry, path);
  snapshot.Close();
  return found;
}

void AddProcesses(ce::Kernel& kernel, const std::wstring& path, FileUsers& out) {
  ce::ToolhelpSnapshot snapshot = kernel.CreateToolhelp32Snapshot(ce::TH32CS_SNAPPROCESS, 0);
  if (!snapshot) return;
  ce::PROCESSENTRY32 entry;
  for (bool more = snapshot.Process32First(entry); more; more = snapshot.Process32Next(entry))
    if (ProcessLoads(kernel, entry.th32ProcessID, path))
      out.users.push_back({FileUserKind::Process, entry.szExeFile,
                           ce::Format(L"Process Id: %X", {entry.th32ProcessID})});
  snapshot.Close();
}

// The server key of class `classId` that names `path`, or nullptr.
const wchar_t* ServerKeyNaming(const ce::Registry& registry, const ce::RegKey& classKey,
                               const std::wstring& path) {
  for (const wchar_t* server : kServerKeys) {
    ce::RegKey key;
    if (registry.OpenKey(classKey, server, key) != ce::ERROR_SUCCESS) continue;
    const auto value = registry.QueryString(key, L"");
    if (value && ServerValueNames(*value, path)) return server;
  }
  return nullptr;
}

void AddClasses(const ce::Registry& registry, const std::wstring& path, FileUsers& out) {
  ce::RegKey classes;
  if (registry.OpenKey(ce::RootKey::ClassesRoot, L"CLSID", classes) != ce::ERROR_SUCCESS) return;
  for (ce::DWORD index = 0;; ++index) {
    std::wstring classId;
    const ce::LONG rc = registry.EnumKey(classes, index, classId, kClassIdChars);
    // Only the end of the list stops the walk. Another enumeration error, or a class key that does
    // not open, skips that index, so one bad key does not hide the classes after it.
    if (rc == ce::ERROR_NO_MORE_ITEMS) break;
    ce::RegKey classKey;
    if (rc != ce::ERROR_SUCCESS ||
        registry.OpenKey(classes, classId, classKey) != ce::ERROR_SUCCESS)
      continue;
    const wchar_t* server = ServerKeyNaming(registry, classKey, path);
    if (!server) continue;
    const std::wstring name = registry.QueryString(classKey, L"").value_or(L"");
    out.users.push_back(
        {FileUserKind::Class, name.empty() ? classId : name, classId + L" (" + server + L")"});
  }
}

bool LogListsFile(ce::FileSystem& fs, const std::wstring& program, const std::wstring& path) {
  // Read directly: a log that does not open lists nothing, without a box.
  const UninstallLogText log = ReadUninstallLogText(fs, UninstallLogPath(program));
  if (!log.opened) return false;
  for (const UninstallEntry& entry : UninstallEntriesOf(fs, ParseUninstallRecords(log.text))) {
    // File entries keep folder and name apart and are joined before the comparison. A
    // self-registering DLL is compared by its name alone, so that name must hold the full path to
    // match.
    switch (entry.type) {
      case UninstallEntryType::File:
      case UninstallEntryType::SharedFile:
        if (ce::EqualsNoCase(JoinFolder(entry.location, entry.name), path)) return true;
        break;
      case UninstallEntryType::SelfRegisterDll:
        if (ce::EqualsNoCase(entry.name, path)) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

void AddPrograms(const ce::Registry& registry, ce::FileSystem& fs, const std::wstring& path,
                 FileUsers& out) {
  // LogListsFile stops at the first match, so a program whose log lists the file twice still gets
  // one row.
  for (const std::wstring& program : InstalledProgramNames(registry))
    if (LogListsFile(fs, program, path)) out.users.push_back({FileUserKind::Program, program, {}});
}

std::wstring VendorOf(ce::FileSystem* fs, const std::wstring& path) {
  VersionPageData version;
  if (!LoadVersionPage(fs, path, version)) return {};
  for (const VersionPair& pair : version.pairs)
    if (pair.name == L"CompanyName") return pair.value;
  return {};
}

}  // namespace

FileUserSources CurrentFileUserSources() {
  ce::DeviceImage* device = ce::CurrentDevice();
  if (!device) return {};
  return {&device->GetKernel(), &device->GetRegistry(), &device->GetFileSystem()};
}

// With a quoted value the arguments fall away: "\Apps\srv.exe" /auto gives \Apps\srv.exe. A
// missing closing quote keeps the whole rest. The bare name srv.dll becomes \Windows\srv.dll,
// while an empty value stays empty instead of turning into the folder.
std::wstring ServerFilePath(std::wstring_view value) {
  std::wstring_view file = value;
  if (file.starts_with(L'"')) {
    file.remove_prefix(1);
    file = file.substr(0, file.find(L'"'));
  }
  if (file.find(L'\\') == std::wstring_view::npos && !file.empty())
    return L"\\Windows\\" + std::wstring(file);
  return std::wstring(file);
}

// An unquoted path may itself contain blanks, so each blank is tried in turn as the end of the
// file. For "\Program Files\a.exe /x" the candidates are the whole value, "\Program" and then
// "\Program Files\a.exe", which matches.
bool ServerValueNames(std::wstring_view value, std::wstring_view path) {
  if (path.empty()) return false;
  if (ce::EqualsNoCase(ServerFilePath(value), path)) return true;
  // An unquoted value with arguments: the file is what comes before a blank.
  for (std::size_t blank = value.find(L' '); blank != std::wstring_view::npos;
       blank = value.find(L' ', blank + 1))
    if (!value.starts_with(L'"') && ce::EqualsNoCase(ServerFilePath(value.substr(0, blank)), path))
      return true;
  return false;
}

FileUsers FindFileUsers(const FileUserSources& sources, const std::wstring& path) {
  FileUsers out;
  // Without this an empty path would equal the empty szExePath of a module and list its process as
  // a user.
  if (path.empty()) return out;
  if (sources.kernel) AddProcesses(*sources.kernel, path, out);
  if (sources.registry) AddClasses(*sources.registry, path, out);
  if (sources.registry && sources.fs) AddPrograms(*sources.registry, *sources.fs, path, out);
  out.vendor = VendorOf(sources.fs, path);
  return out;
}

const wchar_t* FileUserKindText(FileUserKind kind) {
  switch (kind) {
    case FileUserKind::Process:
      return L"Process";
    case FileUserKind::Class:
      return L"Class";
    case FileUserKind::Program:
      return L"Program";
  }
  return L"";
}

}  // namespace korvane
