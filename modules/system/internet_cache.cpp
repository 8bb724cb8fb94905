/*
 * Finds, measures and empties the browser's folders, and counts and clears the typed-address list.
 * ReadBrowserFolders supplies paths for CacheFolderSize and DeleteCacheFolder; nothing is kept
 * between calls, so a size shown after a deletion has to be measured again. Both folder operations
 * use the same file walker, and a folder that can't be listed is noted on stderr when
 * KORVANE_DEBUG is set, but not reported to the caller.
 */
#include "modules/system/internet_cache.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/format_helpers.h"
#include "platform/file_attributes.h"
#include "platform/file_walker.h"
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
// Longest value name, in characters, that ClearAddressHistory collects: 200 is taken, 201 is
// passed over.
constexpr ce::DWORD kValueNameChars = 200;

void DebugLine(const char* text) {
  if (std::getenv("KORVANE_DEBUG")) std::fputs(text, stderr);
}

void NoteListingFailure(const ce::WalkFolder& folder) {
  if (folder.error != ce::ERROR_SUCCESS) DebugLine("FindFirstFile returned invalid handle.\r\n");
}

// Deletes the files below `folder`, then its subfolders innermost first
// (each removal fails quietly while anything is left in it). No link is
// entered: that would empty the folder it names, outside this one.
void EmptyFolder(ce::FileSystem& fs, const std::wstring& folder) {
  std::vector<std::wstring> subfolders;  // each after the folder holding it
  ce::WalkFileSystem(
      fs, folder,
      [&](const ce::WalkFolder& listed) {
        NoteListingFailure(listed);
        for (const ce::WIN32_FIND_DATA& entry : listed.entries) {
          if (!entry.IsDirectory())
            fs.DeleteFile(listed.PathOf(entry));  // files in use stay
          else if (!entry.host.link)
            subfolders.push_back(listed.PathOf(entry));
        }
        return true;
      },
      ce::FolderLinks::kSkip);
  // The walk lists \a before \a\b, so going backwards removes \a\b first, and \a is empty by its
  // turn unless something was left in it.
  for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) fs.RemoveDirectory(*it);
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
    // Only a failed read keeps the default; a value that reads as empty text replaces it, and
    // DeleteCacheFolder then refuses the folder.
    if (auto text = registry.QueryString(key, name, kFolderValueBytes)) folder = *text;
  };
  read(L"Cache", folders.cache);
  read(L"Cookies", folders.cookies);
  read(L"History", folders.history);
  return folders;
}

std::uint32_t CacheFolderSize(ce::FileSystem& fs, const std::wstring& folder) {
  std::uint32_t total = 0;
  ce::WalkFileSystem(fs, folder, [&](const ce::WalkFolder& listed) {
    NoteListingFailure(listed);
    for (const ce::WIN32_FIND_DATA& entry : listed.entries) {
      // Folders add nothing themselves; the files in them are counted when the walk reaches them.
      if (entry.IsDirectory() || (entry.dwFileAttributes & ce::FILE_ATTRIBUTE_SYSTEM)) continue;
      if (ce::EqualsNoCase(entry.cFileName, L"index.dat")) continue;
      // The high half of a file's size would not change a sum kept modulo 2^32: files of 3 GiB and
      // 2 GiB together show as 1 GiB.
      total += entry.nFileSizeLow;
    }
    return true;
  });
  return total;
}

void DeleteCacheFolder(ce::FileSystem& fs, const std::wstring& folder) {
  // A shell-folder value of "\" (or nothing) would name the whole device.
  if (folder.find_first_not_of(L'\\') == std::wstring::npos) return;
  EmptyFolder(fs, folder);
  // Works only once the folder is empty, so it has to follow EmptyFolder; a file in use keeps the
  // folder in place.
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
  // One flush covers the whole batch of deletions.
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
  // %d takes an int, so the size_t count is converted first.
  return ce::Format(L"Address History (%d item(s) found)", {static_cast<int>(items)});
}

}  // namespace korvane
