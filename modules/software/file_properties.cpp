/*
 * Collects what the Properties tabs show, apart from any window. For the General tab,
 * CurrentPropertySources gathers the device's file system, shell, locale and time zone, and
 * LoadGeneralPage turns a path into ready texts, walking the tree below it when it is a folder.
 * For the Version tab, LoadVersionPage takes one of two routes: paths ending in "exe" go through
 * the platform's version functions and the block parser here, other files through VersionInfo.
 * Both routes fill the same VersionPageData, with three strings in fields of their own and the
 * rest as name and value pairs.
 */
#include "modules/software/file_properties.h"

#include <cstdio>
#include <cstdlib>

#include "common/format_helpers.h"
#include "modules/software/version_info.h"
#include "platform/current_device.h"
#include "platform/file_attributes.h"
#include "platform/file_walker.h"
#include "platform/filesystem.h"
#include "platform/format.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/version_info.h"

namespace korvane {
namespace {

// Program files are read whole for the platform's version functions.
constexpr std::uint64_t kMaxProgramBytes = 64ull << 20;

void DebugLine(const char* text) {
  if (std::getenv("KORVANE_DEBUG")) std::fputs(text, stderr);
}

bool IsRomEntry(ce::DWORD attributes) {
  return (attributes & (ce::FILE_ATTRIBUTE_INROM | ce::FILE_ATTRIBUTE_ROMMODULE)) != 0;
}

// The size test comes first because the subtraction would wrap for a text shorter than the suffix.
bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix) {
  return text.size() >= suffix.size() &&
         ce::EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// The range from tab to carriage return also covers line feed, vertical tab and form feed.
std::wstring Trim(std::wstring_view s) {
  const auto space = [](wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return std::wstring(s);
}

// Rounds up to a multiple of 4: 30 becomes 32, and 32 stays 32.
std::size_t Align4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

}  // namespace

// ---- General tab ----

void TallyFolder(ce::FileSystem& fs, const std::wstring& folder, bool excludeRom,
                 FolderTally& tally) {
  ce::WalkFileSystem(fs, folder, [&](const ce::WalkFolder& listed) {
    if (listed.error != ce::ERROR_SUCCESS) DebugLine("FindFirstFile returned invalid handle.\r\n");
    // A directory counts as an entry and as a folder: three files and one subfolder give entries 4
    // and folders 1.
    for (const ce::WIN32_FIND_DATA& entry : listed.entries) {
      if (!(excludeRom && IsRomEntry(entry.dwFileAttributes))) {
        ++tally.entries;
        tally.bytes += entry.nFileSizeLow;
      }
      // Stands outside the ROM test, so a directory left out of entries by excludeRom still adds
      // to folders.
      if (entry.IsDirectory()) ++tally.folders;
    }
    return true;
  });
}

// Returns true only when it replaced the type, which LoadGeneralPage uses to choose the program's
// own icon. A type the shell does know is kept, and so is the shell's icon.
bool ApplyLibraryTypeRule(std::wstring_view name, std::wstring& typeName) {
  const std::size_t dot = name.rfind(L'.');
  if (dot == name.npos || !ce::EqualsNoCase(name.substr(dot + 1), L"dll")) return false;
  if (typeName != L"Unknown Type") return false;
  typeName = L"Application Extension";
  return true;
}

// Gives an empty text when the time cannot be converted. If only the date or only the time fails
// to format, the other half is still shown.
std::wstring FormatFileTime(const ce::LocaleInfo& locale, const ce::TimeZoneInfo& tz,
                            const ce::FILETIME& utc) {
  const auto local = ce::FileTimeToLocalFileTime(tz, utc);
  if (!local) return {};
  const auto st = ce::FileTimeToSystemTime(*local);
  if (!st) return {};
  const auto date = ce::GetDateFormat(locale, 0, *st);
  const auto time = ce::GetTimeFormat(locale, 0, *st);
  return date.value_or(L"") + L" " + time.value_or(L"");
}

// Without a current device the sources keep their defaults, which is why LoadGeneralPage tests the
// file system and the shell before using them.
PropertySources CurrentPropertySources() {
  PropertySources src;
  if (ce::DeviceImage* device = ce::CurrentDevice()) {
    src.fs = &device->GetFileSystem();
    src.shell = &device->GetShell();
    src.locale = device->Locale();
    device->GetKernel().GetTimeZoneInformation(src.timeZone);
  }
  return src;
}

GeneralPageData LoadGeneralPage(const PropertySources& src, const std::wstring& path,
                                bool excludeRom) {
  GeneralPageData data;
  if (path.empty()) return data;
  const std::size_t slash = path.rfind(L'\\');
  // "\Windows\a.dll" splits into "a.dll" and "\Windows". For "\a.dll" the slash is at 0 and the
  // location would come out empty, so "\" is set instead.
  if (slash != path.npos) {
    data.name = path.substr(slash + 1);
    data.location = slash == 0 ? L"\\" : path.substr(0, slash);
  }
  if (!src.fs) return data;
  // On failure the name and location already set are returned with found still false.
  const auto entry = src.fs->GetFileData(path);
  if (!entry) return data;
  data.found = true;
  data.isFolder = entry->IsDirectory();
  if (data.isFolder) {
    TallyFolder(*src.fs, path, excludeRom, data.tally);
    data.name = ce::Format(
        L"%s (Contains: %d Files, %d Folders)",
        {data.name, static_cast<int>(data.tally.entries), static_cast<int>(data.tally.folders)});
    data.size = FormatSize(data.tally.bytes, 2);
  } else {
    data.size =
        ce::Format(L"%s (%lu bytes)", {FormatSize(entry->nFileSizeLow, 1), entry->nFileSizeLow});
  }
  if (src.shell) {
    if (auto info = src.shell->GetFileInfo(path)) {
      data.type = info->type_name;
      data.shellIcon = info->icon_index;
      // A folder's name already ends in its tally text here, so a folder called "x.dll" does not
      // match the rule.
      data.programIcon = ApplyLibraryTypeRule(data.name, data.type);
    }
  }
  data.created = FormatFileTime(src.locale, src.timeZone, entry->ftCreationTime);
  data.modified = FormatFileTime(src.locale, src.timeZone, entry->ftLastWriteTime);
  const ce::DWORD attributes = src.fs->GetFileAttributes(path);
  if (attributes != ce::INVALID_FILE_ATTRIBUTES) data.attributes = attributes;
  return data;
}

// ---- Version tab ----

void VersionPageData::AddPair(const std::wstring& name, const std::wstring& value) {
  // A repeated name overwrites the value but keeps its first position, so names stay unique and
  // the last value wins. Names are compared with case.
  for (VersionPair& pair : pairs) {
    if (pair.name == name) {
      pair.value = value;
      return;
    }
  }
  pairs.push_back({name, value});
}

namespace {

// One node of a version block: header, key and where its value and
// children start.
struct VersionNode {
  // Offsets in a node count from the start of the whole block, not from its parent, and so does
  // the rounding to 4.
  std::size_t start = 0;
  std::size_t end = 0;  // start + wLength
  std::uint16_t valueLength = 0;
  std::wstring key;
  std::size_t afterKey = 0;  // header and key rounded up to 4
};

// Reads a little-endian word without a bounds check; callers make sure that at + 1 is inside the
// block.
std::uint16_t Word(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// The node at `at` inside [.., parentEnd); nothing when its length is 0,
// it runs past its parent, or its key has no terminator inside it.
std::optional<VersionNode> NodeAt(std::span<const std::uint8_t> b, std::size_t at,
                                  std::size_t parentEnd) {
  // The fixed header is three words: length, value length and type. It must fit before any of it
  // is read.
  if (at + 6 > parentEnd) return std::nullopt;
  VersionNode node;
  node.start = at;
  const std::size_t length = Word(b, at);
  // A zero length would leave ForEachChild at the same offset forever.
  if (length == 0 || at + length > parentEnd) return std::nullopt;
  node.end = at + length;
  node.valueLength = Word(b, at + 2);
  std::size_t cursor = at + 6;
  while (cursor + 2 <= node.end && Word(b, cursor) != 0) cursor += 2;
  if (cursor + 2 > node.end) return std::nullopt;
  node.key = ce::Utf16LeToWide(b.data() + at + 6, cursor - at - 6, false);
  // A node at 0 with the key "FileVersion" has 6 header bytes, 22 key bytes and a 2-byte
  // terminator, 30 in all, so afterKey is 32. The rounding can carry it past node.end, so users
  // compare it with the end first.
  node.afterKey = Align4(cursor + 2);
  return node;
}

// Calls fn for each child of [first, end), stepping by wLength rounded up.
template <class Fn>
void ForEachChild(std::span<const std::uint8_t> b, std::size_t first, std::size_t end, Fn&& fn) {
  for (std::size_t at = first; at < end;) {
    const auto node = NodeAt(b, at, end);
    // A malformed node ends the whole level, since its length is the only way to find the next
    // sibling.
    if (!node) return;
    fn(*node);
    at = Align4(node->end);
  }
}

void TakeVersionString(const std::wstring& key, const std::wstring& value, VersionPageData& data) {
  if (ce::EqualsNoCase(key, L"CompanyName")) {
    // A company name of nothing but white space adds no pair; the other strings are stored
    // untrimmed.
    const std::wstring trimmed = Trim(value);
    if (!trimmed.empty()) data.AddPair(L"CompanyName", trimmed);
    return;
  }
  static const wchar_t* const kNames[] = {L"FileDescription", L"FileVersion",      L"InternalName",
                                          L"LegalCopyright",  L"OriginalFilename", L"ProductName",
                                          L"ProductVersion"};
  for (const wchar_t* name : kNames) {
    if (!ce::EqualsNoCase(key, name)) continue;
    // Comparing pointers is enough, as name is itself an element of kNames. Elements 0, 1 and 3
    // have fields of their own; the others become pairs under the table's spelling, not the
    // block's.
    if (name == kNames[0])
      data.description = value;
    else if (name == kNames[1])
      data.fileVersion = value;
    else if (name == kNames[3])
      data.copyright = value;
    else
      data.AddPair(name, value);
    return;
  }
}

}  // namespace

void ReadPlatformVersionBlock(std::span<const std::uint8_t> block, VersionPageData& data) {
  const auto root = NodeAt(block, 0, block.size());
  if (!root) return;
  // The root's own value lies between its key and its children. With the key "VS_VERSION_INFO" and
  // the usual 52-byte value, afterKey is 40 and the children start at 92.
  const std::size_t children = Align4(root->afterKey + root->valueLength);
  ForEachChild(block, children, root->end, [&](const VersionNode& child) {
    if (child.key != L"StringFileInfo") return;
    // Each string table is read in block order, so where several languages hold the same string,
    // the last one stays.
    ForEachChild(block, child.afterKey, child.end, [&](const VersionNode& table) {
      ForEachChild(block, table.afterKey, table.end, [&](const VersionNode& entry) {
        if (entry.valueLength == 0) return;
        // The value's extent is found by scanning for its terminator within the node; valueLength
        // only tells whether there is a value.
        std::size_t end = entry.afterKey;
        while (end + 2 <= entry.end && Word(block, end) != 0) end += 2;
        // When rounding put afterKey beyond the node, stop falls below it and the value is taken
        // as empty, which avoids a wrapped length.
        const std::size_t stop = std::min(end, entry.end);
        const std::wstring value =
            entry.afterKey < stop
                ? ce::Utf16LeToWide(block.data() + entry.afterKey, stop - entry.afterKey, false)
                : std::wstring();
        TakeVersionString(entry.key, value, data);
      });
    });
  });
}

bool LoadVersionPage(ce::FileSystem* fs, const std::wstring& path, VersionPageData& data) {
  // Cleared first, so a failed load leaves nothing of an earlier file behind.
  data = {};
  if (path.empty() || !fs) return false;
  if (EndsWithNoCase(path, L"exe")) {
    const auto bytes = fs->ReadFile(path, kMaxProgramBytes);
    if (!bytes || ce::GetFileVersionInfoSize(*bytes) == 0) return false;
    const auto block = ce::GetFileVersionInfo(*bytes);
    if (!block) {
      DebugLine("GetFileVersionInfoSize function failed.");
      return false;
    }
    // The result is true once a block was obtained, even if no known string is found in it.
    ReadPlatformVersionBlock(*block, data);
    return true;
  }
  VersionInfo info(fs);
  if (!info.Load(path)) return false;
  data.description = info.GetString(L"FileDescription");
  // Strings the file lacks add no pair. The calls below fix the order of the pairs, company name
  // first, whereas on the program route they follow the block.
  auto append = [&](const wchar_t* name) {
    const std::wstring value = info.GetString(name);
    if (!value.empty()) data.AddPair(name, value);
  };
  append(L"CompanyName");
  data.fileVersion = info.GetString(L"FileVersion");
  data.copyright = info.GetString(L"LegalCopyright");
  for (const wchar_t* name :
       {L"OriginalFilename", L"ProductVersion", L"ProductName", L"InternalName"})
    append(name);
  return true;
}

}  // namespace korvane
