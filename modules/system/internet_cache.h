// The browser's caches as the Internet Option page measures and empties
// them: the temporary Internet files, history and cookie folders named in
// the user's shell folders, and the typed-address list.
#pragma once

#include <cstdint>
#include <string>

namespace ce {
class FileSystem;
class Registry;
}  // namespace ce

namespace korvane {

struct BrowserFolders {
  std::wstring cache = L"\\Windows\\Temporary Internet Files";
  std::wstring history = L"\\Windows\\History";
  std::wstring cookies = L"\\Windows\\Cookies";
};

// From HKEY_CURRENT_USER "...\Explorer\Shell Folders" values "Cache",
// "History" and "Cookies"; a folder whose value cannot be read keeps its
// default.
BrowserFolders ReadBrowserFolders(const ce::Registry& registry);

// The bytes of every file below `folder`, subfolders included, in 32 bits
// as the device adds them (wrapping); files with the system attribute and
// "index.dat" files are not counted.
std::uint32_t CacheFolderSize(ce::FileSystem& fs, const std::wstring& folder);

// Deletes what can be deleted below `folder`, then the folder itself;
// files in use stay, and so does the folder holding them. The device's
// root folder is never emptied.
void DeleteCacheFolder(ce::FileSystem& fs, const std::wstring& folder);

// The values of HKEY_LOCAL_MACHINE "Explorer\AddressHistory" (0 without
// the key).
std::size_t AddressHistoryCount(const ce::Registry& registry);
// Deletes every value of that key.
void ClearAddressHistory(ce::Registry& registry);

// The four headings after a refresh.
std::wstring CacheHeading(std::uint32_t bytes);
std::wstring HistoryHeading(std::uint32_t bytes);
std::wstring CookiesHeading(std::uint32_t bytes);
std::wstring AddressHistoryHeading(std::size_t items);

}  // namespace korvane
