// The search of the Media Files module: every file of the device that
// matches one of the user's wildcard patterns, with its folder, type text,
// size and modification time; the location and type tables the rows refer
// to, the icon cache, the comparators of the five columns, and deletion of
// a found file inside the device image. No display needed: the page shows
// the row model filled here, and the module's report (the page's Save and
// korvane-report alike) reads the same list.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/module_descriptor.h"
#include "framework/row_model.h"
#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/locale.h"
#include "platform/shell.h"

namespace ce {
class DeviceImage;
class Registry;
}  // namespace ce

namespace korvane {

// The five fields, in table order.
enum MediaField : int {
  kMediaName = 0,
  kMediaLocation = 1,
  kMediaType = 2,
  kMediaSize = 3,
  kMediaModified = 4,
};
inline constexpr const wchar_t* kMediaReportTitle = L"Media Files";
inline constexpr const wchar_t* kMediaRowElement = L"mediafiles";
inline constexpr const wchar_t* kDefaultMediaPatterns =
    L"*.jpg;*.gif;*.mp3;*.avi;*.mpeg;*.mov;*.rm";
// Every search path (folder, "\", pattern or name) fits a buffer of this
// many characters with its terminator; longer ones are not listed.
inline constexpr std::size_t kMediaPathChars = 260;

// One listed entry. The ids point into the search's location and type tables.
struct MediaFileRow {
  std::uint32_t size = 0;  // low 32 bits
  std::wstring name;
  int location = -1;
  int type = -1;
  ce::FILETIME modified;  // last write, as the file system gives it
};

using MediaRowModel = RecordRowModel<MediaFileRow>;

// The pieces of a ";"-separated pattern text that are not empty, unchanged.
std::vector<std::wstring> SplitPatterns(std::wstring_view text);
std::wstring JoinPatterns(const std::vector<std::wstring>& patterns);

// ce::MatchesPattern of one pattern, with its commonest form ("*" and a
// plain tail, such as "*.jpg") told by the tail alone.
class NameMatcher {
 public:
  explicit NameMatcher(std::wstring pattern);
  bool Matches(std::wstring_view name) const;

 private:
  std::wstring m_pattern;
  std::wstring m_foldedTail;  // folded text after the "*" of a "*tail" pattern
  bool m_bTailOnly = false;
};

// What the search asks of the device: its files, the shell's type name and
// small-icon index of a path (nothing when the shell fails), and the
// locale and time zone of the Modified texts.
struct MediaSearchSources {
  ce::FileSystem* fs = nullptr;
  std::function<std::optional<ce::ShellFileInfo>(const std::wstring& path)> fileInfo;
  // The same for an entry the walk listed; when set, used in place of
  // fileInfo for the files found, so that no path is looked up again.
  std::function<std::optional<ce::ShellFileInfo>(const ce::WIN32_FIND_DATA& entry)> entryInfo;
  ce::LocaleInfo locale;
  ce::TimeZoneInfo timeZone;
};
// The sources of a device image (its file system, shell, locale and zone).
MediaSearchSources DeviceMediaSources(ce::DeviceImage& image);

class MediaFileSearch {
 public:
  explicit MediaFileSearch(MediaSearchSources sources) : m_src(std::move(sources)) {}

  const MediaSearchSources& Sources() const { return m_src; }

  // Empties `model`, the tables and the icon cache, then searches the
  // whole file system: once with "*.*" when any pattern is "*.*" (in any
  // case), otherwise once per pattern in list order, all the patterns in
  // one walk. The model's fields and column map are left alone.
  void Run(const std::vector<std::wstring>& patterns, bool hideRom, MediaRowModel& model);

  // The sum of the listed sizes of the last Run (32-bit, wrapping).
  std::uint32_t Total() const { return m_nTotal; }

  const std::wstring& Location(const MediaFileRow& r) const {
    return Lookup(m_locations, r.location);
  }
  const std::wstring& Type(const MediaFileRow& r) const { return Lookup(m_types, r.type); }
  std::size_t LocationCount() const { return m_locations.size(); }
  std::size_t TypeCount() const { return m_types.size(); }
  // Location + "\" + name, or "\" + name in the root folder.
  std::wstring FullPath(const MediaFileRow& r) const;
  // The five cell texts, by field.
  std::vector<std::wstring> CellTexts(const MediaFileRow& r) const;

  // Three-way comparison for the column showing `field` (ascending order).
  int Compare(int field, const MediaFileRow& a, const MediaFileRow& b) const;
  // Sorts the model by `field` in the suite's convention (-1 ascending).
  void Sort(MediaRowModel& model, int field, int direction) const;

  // Whether the row's path can still be looked up, and is a folder.
  bool PathExists(const MediaFileRow& r) const;
  bool IsFolder(const MediaFileRow& r) const;
  // Deletes the row's file from the device image; the row stays. False
  // with the system's error (also the last error) when the file system
  // refuses (a folder, ROM, read-only, gone, a path outside the image).
  bool DeleteFile(const MediaFileRow& r, ce::DWORD* error = nullptr) const;

 private:
  struct Folders;
  struct Search;
  struct PendingRow;
  PendingRow MakeRow(const std::wstring& dir, const ce::WIN32_FIND_DATA& entry,
                     const std::wstring& pattern, std::wstring& typeText);
  int IconFor(const std::wstring& key, int shellIcon);
  // The Modified text of a time, formatted once per time of the search.
  const std::wstring& ModifiedText(const ce::FILETIME& time);
  std::vector<std::wstring> CellTextsWith(const MediaFileRow& r, std::wstring modified) const;
  using TextIds = std::unordered_map<std::wstring, int>;  // text -> index into its table
  static int Intern(std::vector<std::wstring>& table, TextIds& ids, const std::wstring& text);
  static const std::wstring& Lookup(const std::vector<std::wstring>& table, int id);

  MediaSearchSources m_src;
  bool m_bHideRom = false;
  std::uint32_t m_nTotal = 0;
  std::vector<std::wstring> m_locations;
  std::vector<std::wstring> m_types;
  TextIds m_locationIds;
  TextIds m_typeIds;
  std::map<std::wstring, int> m_icons;
  std::unordered_map<std::uint64_t, std::wstring> m_modifiedTexts;  // by FILETIME value
};

// Joins a folder and a name or pattern with one "\" ("\" + name at the root).
std::wstring JoinDevicePath(const std::wstring& dir, const std::wstring& name);
// The icon cache key of an entry found with `pattern`: the pattern when it
// is "*." and an extension without a further "*", otherwise the name.
std::wstring MediaIconKey(const std::wstring& pattern, const std::wstring& name);

// Fields and widths of the list, and the column map of an order text
// (the "mc" setting).
void SetUpMediaColumns(RowModel& model, std::wstring_view order);

// "%d item(s) found" and "Total size: ..." as the page's labels show them.
std::wstring MediaCountText(std::size_t rows);
std::wstring MediaTotalText(std::uint32_t total);

// The stored options: the patterns of "ml" (the seven defaults when the
// value is missing or holds no pattern) and "Hide files in ROM" ("hr7").
// Nothing is created in the registry.
std::vector<std::wstring> ReadMediaPatterns(ce::Registry* registry);
bool ReadMediaHideRom(ce::Registry* registry);

// What the page shows and the report writes: the search of the last
// collection and its rows.
struct MediaFileList : ModuleRecords {
  std::unique_ptr<MediaFileSearch> search;  // none without a file system
  MediaRowModel model;
};
// The module's one collector, for the page's Refresh and korvane-report:
// empties the model and searches with `patterns` (nothing without a file
// system); the model's fields and column map are left alone.
void CollectMediaFiles(MediaFileList& list, MediaSearchSources sources,
                       const std::vector<std::wstring>& patterns, bool hideRom);
// The list as the page's first refresh shows it, for korvane-report: the
// columns in the stored order ("mc"), the stored patterns and ROM option.
// Nothing is written to the registry.
std::unique_ptr<MediaFileList> CollectMediaFileList(ce::DeviceImage& image);

}  // namespace korvane
