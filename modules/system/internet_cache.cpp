#include "modules/system/internet_cache.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/format_helpers.h"
#include "platform/file_attributes.h"
#include "platform/filesystem.h"
#include "platform/format.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace korvane {
namespace {

constexpr const wchar_t* kShellFolders =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const wchar_t* kAddressHistory = L"Explorer\\AddressHistory";
constexpr ce::DWORD kFolderValueBytes = 260;
constexpr ce::DWORD kValueNameChars = 200;
// No device path is longer; it also ends a walk that a host link folded
// back into itself.
constexpr std::size_t kMaxDevicePath = 260;

void DebugLine(const char* text) {
  if (std::getenv("KORVANE_DEBUG")) std::fputs(text, stderr);
}

bool IsDotEntry(const std::wstring& name) { return name == L"." || name == L".."; }

// Each entry of `folder`, in listing order; a folder that cannot be
// listed has none.
template <class Fn>
void ForEachEntry(ce::FileSystem& fs, const std::wstring& folder, Fn&& fn) {
  ce::WIN32_FIND_DATA data;
  ce::FindHandle handle = fs.FindFirstFile(folder + L"\\*.*", data);
  if (!handle) {
    if (ce::GetLastError() != ce::ERROR_NO_MORE_FILES)
      DebugLine("FindFirstFile returned invalid handle.\r\n");
    return;
  }
  do {
    if (!IsDotEntry(data.cFileName)) fn(data);
  } while (ce::FindNextFile(handle, data));
}

void AddFolderSize(ce::FileSystem& fs, const std::wstring& folder, std::uint32_t& total) {
  if (folder.size() > kMaxDevicePath) return;
  ForEachEntry(fs, folder, [&](const ce::WIN32_FIND_DATA& entry) {
    const std::wstring path = folder + L"\\" + entry.cFileName;
    if (entry.IsDirectory()) {
      AddFolderSize(fs, path, total);
      return;
    }
    if (entry.dwFileAttributes & ce::FILE_ATTRIBUTE_SYSTEM) return;
    if (ce::EqualsNoCase(entry.cFileName, L"index.dat")) return;
    total += entry.nFileSizeLow;
  });
}

void EmptyFolder(ce::FileSystem& fs, const std::wstring& folder) {
  if (folder.size() > kMaxDevicePath) return;
  ForEachEntry(fs, folder, [&](const ce::WIN32_FIND_DATA& entry) {
    const std::wstring path = folder + L"\\" + entry.cFileName;
    if (entry.IsDirectory()) {
      EmptyFolder(fs, path);
      fs.RemoveDirectory(path);  // fails quietly while anything is left
    } else {
      fs.DeleteFile(path);  // files in use stay
    }
  });
}

std::wstring SizeHeading(const wchar_t* format, std::uint32_t bytes) {
  return ce::Format(format, {FormatSize(bytes, 1)});
}

}  // namespace

BrowserFolders ReadBrowserFolders(const ce::Registry& registry) {
  BrowserFolders folders;
  ce::RegKey key;
  if (registry.OpenKey(ce::RootKey::CurrentUser, kShellFolders, key) != ce::ERROR_SUCCESS)
    return folders;
  auto read = [&](const wchar_t* name, std::wstring& folder) {
    if (auto text = registry.QueryString(key, name, kFolderValueBytes)) folder = *text;
  };
  read(L"Cache", folders.cache);
  read(L"Cookies", folders.cookies);
  read(L"History", folders.history);
  return folders;
}

std::uint32_t CacheFolderSize(ce::FileSystem& fs, const std::wstring& folder) {
  std::uint32_t total = 0;
  AddFolderSize(fs, folder, total);
  return total;
}

void DeleteCacheFolder(ce::FileSystem& fs, const std::wstring& folder) {
  // A shell-folder value of "\" (or nothing) would name the whole device.
  if (folder.find_first_not_of(L'\\') == std::wstring::npos) return;
  EmptyFolder(fs, folder);
  fs.RemoveDirectory(folder);
}

std::size_t AddressHistoryCount(const ce::Registry& registry) {
  ce::RegKey key;
  if (registry.OpenKey(ce::RootKey::LocalMachine, kAddressHistory, key) != ce::ERROR_SUCCESS)
    return 0;
  ce::DWORD values = 0;
  if (registry.QueryInfoKey(key, nullptr, &values) != ce::ERROR_SUCCESS) return 0;
  return values;
}

void ClearAddressHistory(ce::Registry& registry) {
  ce::RegKey key;
  if (registry.OpenKey(ce::RootKey::LocalMachine, kAddressHistory, key) != ce::ERROR_SUCCESS)
    return;
  // Names first: deleting while enumerating by index would skip values.
  std::vector<std::wstring> names;
  ce::RegValue value;
  for (ce::DWORD i = 0; registry.EnumValue(key, i, value) == ce::ERROR_SUCCESS; ++i)
    if (value.name.size() <= kValueNameChars) names.push_back(value.name);
  for (const auto& name : names) registry.DeleteValue(key, name);
  registry.Flush();
}

std::wstring CacheHeading(std::uint32_t bytes) {
  return SizeHeading(L"Temporary Internet Files (Size: %s)", bytes);
}
std::wstring HistoryHeading(std::uint32_t bytes) {
  return SizeHeading(L"History (Size: %s)", bytes);
}
std::wstring CookiesHeading(std::uint32_t bytes) {
  return SizeHeading(L"Cookies (Size: %s)", bytes);
}
std::wstring AddressHistoryHeading(std::size_t items) {
  return ce::Format(L"Address History (%d item(s) found)", {static_cast<int>(items)});
}

}  // namespace korvane
