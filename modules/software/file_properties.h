// What the file Properties window shows, as plain data: the General tab's
// texts, attributes and folder tally, and the Version tab's texts and
// "Other version information" pairs. The windows only display these.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/locale.h"

namespace ce {
class Shell;
}  // namespace ce

namespace korvane {

// ---- General tab ----

struct FolderTally {
  std::uint32_t entries = 0;  // files and sub-folders alike
  std::uint32_t folders = 0;
  std::uint32_t bytes = 0;  // low 32 bits of each size, wrapping
};

// Adds every entry of `folder` and, depth first, of its sub-folders to
// `tally`, each folder once (ce::WalkFileSystem). With `excludeRom`,
// entries in ROM add nothing to the entry count and byte total
// (sub-folders are still counted as folders and walked, whatever their ROM
// attributes).
void TallyFolder(ce::FileSystem& fs, const std::wstring& folder, bool excludeRom,
                 FolderTally& tally);

// The shell's "Unknown Type" for a name ending in ".dll" (any case) reads
// "Application Extension", shown with the program's own icon 174; returns
// whether that icon replaces the shell's.
bool ApplyLibraryTypeRule(std::wstring_view name, std::wstring& typeName);

inline constexpr int kLibraryIconResource = 174;

struct GeneralPageData {
  std::wstring name;      // 1022 (for folders with the tally)
  std::wstring location;  // 1034
  std::wstring type;      // 1031
  std::wstring size;      // 1028
  std::wstring created;   // 1023
  std::wstring modified;  // 1024
  bool found = false;     // the path could be looked up
  bool isFolder = false;
  int shellIcon = -1;        // index into the system small icons, -1 for none
  bool programIcon = false;  // icon resource 174 instead of the shell's
  ce::DWORD attributes = 0;  // 0 when they could not be read
  FolderTally tally;
};

// Where the General tab gets its facts. Locale and time zone default to
// the handheld's defaults.
struct PropertySources {
  ce::FileSystem* fs = nullptr;
  ce::Shell* shell = nullptr;
  ce::LocaleInfo locale;
  ce::TimeZoneInfo timeZone;
};
// The current device's services (nullptr fields without one).
PropertySources CurrentPropertySources();

GeneralPageData LoadGeneralPage(const PropertySources& src, const std::wstring& path,
                                bool excludeRom);

// "date time" of a file time in local time, as the General tab shows it.
std::wstring FormatFileTime(const ce::LocaleInfo& locale, const ce::TimeZoneInfo& tz,
                            const ce::FILETIME& utc);

// Check boxes of the General tab and the attribute bit each shows.
struct AttributeBox {
  int controlId;
  ce::DWORD bit;
};
inline constexpr AttributeBox kAttributeBoxes[] = {
    {1014, 0x1},  {1017, 0x2},   {1016, 0x4},   {1015, 0x20},
    {1021, 0x40}, {1018, 0x100}, {1019, 0x800}, {1020, 0x2000},
};

// ---- Version tab ----

struct VersionPair {
  std::wstring name;
  std::wstring value;
};

struct VersionPageData {
  std::wstring fileVersion;  // 1018
  std::wstring description;  // 1019
  std::wstring copyright;    // 1020
  std::vector<VersionPair> pairs;

  // A name already listed gets the new value; others are appended, so the
  // order is the order in which names were first found.
  void AddPair(const std::wstring& name, const std::wstring& value);
};

// Whether the file has a Version tab, and its contents. Paths ending in
// "exe" are read through the platform's version functions, all others with
// the suite's raw reader.
bool LoadVersionPage(ce::FileSystem* fs, const std::wstring& path, VersionPageData& data);

// The "exe" path's walk over a block as the platform returns it. Steps by
// length fields; an entry of length 0 or running past its parent ends that
// level of the walk.
void ReadPlatformVersionBlock(std::span<const std::uint8_t> block, VersionPageData& data);

}  // namespace korvane
