/*
 * Searches the device's file system for entries matching wildcard patterns and fills a row model
 * with a row for each match that is not hidden. A run builds one Search per pattern and hands them
 * to a single WalkPatterns call, whose visits only record matches and mark the folders to enter
 * next. After the walk each search makes its rows and emits them as a tree, so rows come out
 * pattern by pattern. Rows hold ids into tables owned by the MediaFileSearch that made them, so
 * they cannot be read through another search or after its next Run.
 */
#include "modules/hardware/mediafiles_scan.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "common/format_helpers.h"
#include "common/module_ids.h"
#include "common/settings_store.h"
#include "framework/column_set.h"
#include "modules/hardware/hardware_modules.h"
#include "modules/hardware/mediafiles_walk.h"
#include "modules/software/file_properties.h"
#include "platform/device_image.h"
#include "platform/file_attributes.h"
#include "platform/file_walker.h"
#include "platform/format.h"
#include "platform/text.h"

namespace korvane {
namespace {

constexpr const wchar_t* kAllPattern = L"*.*";
// The walk names the root with an empty path; rows and length checks use this spelling instead.
constexpr const wchar_t* kRoot = L"\\";

void DebugLine(const char* text) {
  if (std::getenv("KORVANE_DEBUG")) std::fputs(text, stderr);
}

bool IsRomEntry(ce::DWORD attributes) {
  return (attributes & (ce::FILE_ATTRIBUTE_INROM | ce::FILE_ATTRIBUTE_ROMMODULE)) != 0;
}

// The comparison is strict to leave room for the terminator: 259 characters fit, 260 do not.
bool FitsPathBuffer(const std::wstring& path) { return path.size() < kMediaPathChars; }

int CompareText(const std::wstring& a, const std::wstring& b) { return ce::CompareNoCase(a, b); }

template <class T>
int CompareValues(const T& a, const T& b) {
  // Sizes and times are unsigned, so a subtraction would wrap (1 - 2 is not negative); only < is
  // used.
  return a < b ? -1 : b < a ? 1 : 0;
}

// A pattern names files of a folder; one with a folder part of its own
// would list another folder than the rows it makes name, so it finds
// nothing.
bool IsSearchablePattern(const std::wstring& pattern) {
  return !pattern.empty() && pattern.find(L'\\') == std::wstring::npos;
}

}  // namespace

std::vector<std::wstring> SplitPatterns(std::wstring_view text) {
  std::vector<std::wstring> patterns;
  std::size_t start = 0;
  // The <= lets a start at the very end run once more and add nothing. For "a;;b" the pieces are
  // [0,1) "a", [2,2) skipped and [3,4) "b"; start then becomes 5, past the size of 4, and the loop
  // ends.
  while (start <= text.size()) {
    std::size_t end = text.find(L';', start);
    if (end == std::wstring_view::npos) end = text.size();
    if (end > start) patterns.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return patterns;
}

std::wstring JoinPatterns(const std::vector<std::wstring>& patterns) {
  std::wstring text;
  for (const std::wstring& p : patterns) text += (text.empty() ? L"" : L";") + p;
  return text;
}

NameMatcher::NameMatcher(std::wstring pattern) : m_pattern(std::move(pattern)) {
  // The view is taken from m_pattern because the parameter has been moved from. An empty pattern
  // needs offset 0, as substr(1) on empty text throws. "*.jpg" gives the tail ".jpg" and the quick
  // form; "*.*" has a wildcard in its tail and goes to ce::MatchesPattern; "*" alone has an empty
  // tail, which fits every name.
  const std::wstring_view tail = std::wstring_view(m_pattern).substr(m_pattern.empty() ? 0 : 1);
  m_bTailOnly = !m_pattern.empty() && m_pattern.front() == L'*' &&
                tail.find_first_of(L"*?") == std::wstring_view::npos;
  if (m_bTailOnly)
    for (wchar_t c : tail) m_foldedTail += ce::FoldCase(c);
}

bool NameMatcher::Matches(std::wstring_view name) const {
  if (!m_bTailOnly) return ce::MatchesPattern(m_pattern, name);
  // This also keeps the subtraction below from wrapping. With "*.jpg" and "photo.JPG", 9 - 4 puts
  // start at 5, and the folded ".JPG" is compared with the folded tail.
  if (name.size() < m_foldedTail.size()) return false;
  const std::size_t start = name.size() - m_foldedTail.size();
  for (std::size_t i = 0; i < m_foldedTail.size(); ++i)
    if (ce::FoldCase(name[start + i]) != m_foldedTail[i]) return false;
  return true;
}

std::wstring JoinDevicePath(const std::wstring& dir, const std::wstring& name) {
  // The root already ends in a backslash, so "\" and "a.jpg" give "\a.jpg", while "\Docs" gives
  // "\Docs\a.jpg".
  if (!dir.empty() && dir.back() == L'\\') return dir + name;
  return dir + L"\\" + name;
}

std::wstring MediaIconKey(const std::wstring& pattern, const std::wstring& name) {
  // With "*.jpg" all finds share one key and so one icon. "*.*" has a second star and "*." has no
  // extension, so both are keyed by the entry's name, without its folder.
  const bool simpleExtension = pattern.size() > 2 && pattern.compare(0, 2, L"*.") == 0 &&
                               pattern.find(L'*', 2) == std::wstring::npos;
  return simpleExtension ? pattern : name;
}

// The result keeps plain pointers to the image's file system and shell, so the image must outlive
// it and any search built from it.
MediaSearchSources DeviceMediaSources(ce::DeviceImage& image) {
  MediaSearchSources src;
  src.fs = &image.GetFileSystem();
  ce::Shell* shell = &image.GetShell();
  src.fileInfo = [shell](const std::wstring& path) { return shell->GetFileInfo(path); };
  src.entryInfo = ce::FileInfoOfEntry;
  src.locale = image.Locale();
  image.GetKernel().GetTimeZoneInformation(src.timeZone);
  return src;
}

// A row made while its folder is searched and put in the model once the
// walk is over, at its place in the search's order.
struct MediaFileSearch::PendingRow {
  std::unique_ptr<MediaFileRow> record;
  std::vector<std::wstring> cells;
  int icon = 0;
};

// The folders the searches of one run enter, each path held once and
// known by its number; the root ("") is folder 0.
struct MediaFileSearch::Folders {
  std::unordered_map<std::wstring, int> ids;
  // Points at the map's own keys, which stay in place when an unordered_map rehashes. Erasing an
  // entry would leave a dangling pointer and upset the numbering, which relies on paths.size()
  // being the next number.
  std::vector<const std::wstring*> paths;

  Folders() { Add(std::wstring()); }
  int Add(const std::wstring& path) {
    const auto [it, added] = ids.try_emplace(path, static_cast<int>(paths.size()));
    if (added) paths.push_back(&it->first);
    return it->second;
  }
  int Find(const std::wstring& path) const {
    const auto it = ids.find(path);
    return it == ids.end() ? -1 : it->second;
  }
};

// One pattern over the whole file system (each folder once, regular files
// and folders only). A folder where the pattern matched is not searched
// further, except for the matching folders, whose rows follow the row of
// their folder; a folder without a match is searched into every sub-folder.
// The walk records the matches; their rows are made once it is over, in the
// order the folders were searched.
struct MediaFileSearch::Search {
  Search(MediaFileSearch& owner, Folders& entered, const std::wstring& searched)
      : search(owner), folders(entered), pattern(searched), matcher(searched) {
    // Without this the walk would find the root unwanted and visit nothing.
    Want(0);
  }

  MediaFileSearch& search;
  Folders& folders;
  // Refers to a string in Run's list, which must not change while the searches exist.
  const std::wstring& pattern;
  const NameMatcher matcher;
  // A match of a searched folder: an entry to show (unless hidden).
  struct Match {
    // Empty for a match hidden as a ROM entry, which still counts as a match but gets no row.
    std::optional<ce::WIN32_FIND_DATA> entry;
    std::optional<PendingRow> row;
  };
  // One place of a listing: a match, a folder searched there, or both.
  struct Step {
    int match = -1;
    int folder = -1;
  };
  // What one searched folder gave, in listing order: its matches, each a
  // step with, for a matching folder, that folder's search; without a
  // match, the sub-folders searched.
  struct Listing {
    bool found = false;
    std::vector<Match> matches;
    std::vector<Step> steps;
  };
  // Numbers come from the Folders shared by all searches of a run, so this may hold empty listings
  // for folders that only another search entered.
  std::vector<Listing> listings;  // by folder number
  std::vector<int> searchOrder;   // the folders, as searched
  std::vector<bool> wanted;       // by folder number

  // The callbacks capture this, so a Search must keep its address while the walk runs; Run holds
  // each one by unique_ptr for that.
  PatternWalk Walk() {
    return {pattern, [this](const std::wstring& path) { return IsWanted(folders.Find(path)); },
            [this](const ce::WalkFolder& folder) { Visit(folder); }};
  }

  bool IsWanted(int folder) const {
    // Another search may have added folders after this one last grew its list, so a valid number
    // can lie past the end of wanted.
    return folder >= 0 && static_cast<std::size_t>(folder) < wanted.size() &&
           wanted[static_cast<std::size_t>(folder)];
  }

  // May resize listings and so invalidate earlier references. Visit can hold its reference
  // throughout because Add and Want touch other containers.
  Listing& ListingOf(int folder) {
    const auto at = static_cast<std::size_t>(folder);
    if (listings.size() <= at) listings.resize(at + 1);
    return listings[at];
  }

  // For "*.jpg" in a folder with a.jpg, a folder x.jpg and a folder Docs, the steps are a.jpg and
  // then x.jpg with its search; Docs is not entered. Without the two matches, Docs would be the
  // only step.
  void Visit(const ce::WalkFolder& folder) {
    if (folder.error != ce::ERROR_SUCCESS) DebugLine("FindFirstFile returned invalid handle.\r\n");
    const std::wstring dir = folder.path.empty() ? kRoot : folder.path;
    const int id = folders.Find(folder.path);
    searchOrder.push_back(id);
    Listing& listing = ListingOf(id);
    // When folder plus pattern is too long, no entry is tried, and the folder counts as one
    // without a match, so its sub-folders are still wanted.
    if (FitsPathBuffer(JoinDevicePath(dir, pattern))) {
      for (const ce::WIN32_FIND_DATA& entry : folder.entries) {
        // The listing is shared by all patterns, so it can hold files that only another search
        // asked for.
        if (!matcher.Matches(entry.cFileName)) continue;
        // Skipped before found is set, so an entry with too long a path does not stop the search
        // from going deeper.
        if (!FitsPathBuffer(folder.PathOf(entry))) continue;
        listing.found = true;
        // Takes the size before the match is appended, which is the index the match is about to
        // get.
        Step step{static_cast<int>(listing.matches.size())};
        Match& match = listing.matches.emplace_back();
        if (!(search.m_bHideRom && IsRomEntry(entry.dwFileAttributes))) match.entry = entry;
        // Done for hidden matches as well, so the contents of a matching ROM folder are still
        // searched.
        if (entry.IsDirectory()) step.folder = Want(folders.Add(folder.PathOf(entry)));
        listing.steps.push_back(step);
      }
    }
    // One match, even a hidden one, keeps the search out of the sub-folders that did not match.
    if (listing.found) return;
    for (const ce::WIN32_FIND_DATA& entry : folder.entries)
      if (entry.IsDirectory())
        listing.steps.push_back({-1, Want(folders.Add(folder.PathOf(entry)))});
  }

  // Must be called during the parent's visit, since the walk asks wants() before it enters the
  // sub-folder. Returns its argument so that it can fill in a step.
  int Want(int folder) {
    const auto at = static_cast<std::size_t>(folder);
    if (wanted.size() <= at) wanted.resize(at + 1);
    wanted[at] = true;
    return folder;
  }

  // The rows of the matches, folder by folder in search order.
  void MakeRows() {
    // Search order can differ from the order Emit uses, because the walk enters linked folders
    // last. It decides which entry fills the icon cache first and the order of the table ids.
    for (int id : searchOrder) {
      const std::wstring& path = *folders.paths[static_cast<std::size_t>(id)];
      const std::wstring dir = path.empty() ? kRoot : path;
      // A failed type lookup keeps the type of the listing's previous entry.
      std::wstring typeText;
      for (Match& match : ListingOf(id).matches)
        if (match.entry) match.row = search.MakeRow(dir, *match.entry, pattern, typeText);
    }
  }

  // The rows of `folder` and of the folders searched from it, in order.
  void Emit(int folder, MediaRowModel& model) {
    // A wanted folder may never have been visited, for instance because its path was too long for
    // the walk or the same host folder had been entered by another path. It then has no listing,
    // or an empty one.
    if (static_cast<std::size_t>(folder) >= listings.size()) return;
    Listing& listing = listings[static_cast<std::size_t>(folder)];
    for (const Step& step : listing.steps) {
      if (step.match >= 0) {
        std::optional<PendingRow>& row = listing.matches[static_cast<std::size_t>(step.match)].row;
        // Moves the record out but leaves the optional set, so Emit may run only once per search.
        if (row) model.AddRecord(std::move(row->record), std::move(row->cells), row->icon);
      }
      if (step.folder >= 0) Emit(step.folder, model);
    }
  }
};

void MediaFileSearch::Run(const std::vector<std::wstring>& patterns, bool hideRom,
                          MediaRowModel& model) {
  // Rows refer to the tables by id, so model and tables are emptied together, and before the file
  // system check, so that a run without one leaves no old rows.
  model.Clear();
  m_bHideRom = hideRom;
  m_nTotal = 0;
  m_locations.clear();
  m_types.clear();
  m_locationIds.clear();
  m_typeIds.clear();
  m_icons.clear();
  m_modifiedTexts.clear();
  if (!m_src.fs) return;
  bool all = false;
  // A single "*.*" replaces the whole list: {"*.jpg", "*.*"} lists a.jpg once. Other overlapping
  // patterns do repeat rows, as {"*.jpg", "a*"} lists it twice.
  for (const std::wstring& p : patterns) all = all || ce::EqualsNoCase(p, kAllPattern);
  std::vector<std::wstring> searched;
  if (all)
    searched.emplace_back(kAllPattern);
  else
    searched = patterns;
  // One search per pattern, all of them in one walk.
  Folders folders;
  std::vector<std::unique_ptr<Search>> searches;
  std::vector<PatternWalk> walks;
  for (const std::wstring& pattern : searched) {
    if (!IsSearchablePattern(pattern)) continue;
    searches.push_back(std::make_unique<Search>(*this, folders, pattern));
    walks.push_back(searches.back()->Walk());
  }
  WalkPatterns(*m_src.fs, walks);
  // Rows are made pattern by pattern against the shared tables and icon cache, so an earlier
  // pattern's entry settles the icon for a key.
  for (const auto& one : searches) {
    one->MakeRows();
    one->Emit(0, model);
  }
}

int MediaFileSearch::IconFor(const std::wstring& key, int shellIcon) {
  // try_emplace leaves an existing entry alone, so the first index stored under a key wins for the
  // rest of the run.
  return m_icons.try_emplace(key, shellIcon).first->second;
}

MediaFileSearch::PendingRow MediaFileSearch::MakeRow(const std::wstring& dir,
                                                     const ce::WIN32_FIND_DATA& entry,
                                                     const std::wstring& pattern,
                                                     std::wstring& typeText) {
  PendingRow row;
  // The entry lookup goes first, then the path lookup. With neither, or when the lookup fails, the
  // icon stays 0 and typeText is left as the caller passed it.
  const auto info = m_src.entryInfo  ? m_src.entryInfo(entry)
                    : m_src.fileInfo ? m_src.fileInfo(JoinDevicePath(dir, entry.cFileName))
                                     : std::optional<ce::ShellFileInfo>();
  if (info) {
    typeText = info->type_name;
    row.icon = IconFor(MediaIconKey(pattern, entry.cFileName), info->icon_index);
  }
  row.record = std::make_unique<MediaFileRow>();
  row.record->size = entry.nFileSizeLow;
  row.record->name = entry.cFileName;
  row.record->location = Intern(m_locations, m_locationIds, dir);
  row.record->type = Intern(m_types, m_typeIds, typeText);
  row.record->modified = entry.ftLastWriteTime;
  // Unsigned 32-bit addition, so the total wraps: 4294967295 plus 2 gives 1. Hidden matches never
  // get here and are not counted.
  m_nTotal += row.record->size;
  // Needs the location and type ids set above, since the cell texts are looked up through them.
  row.cells = CellTextsWith(*row.record, ModifiedText(row.record->modified));
  return row;
}

int MediaFileSearch::Intern(std::vector<std::wstring>& table, TextIds& ids,
                            const std::wstring& text) {
  // The table's size is the next id, so table and ids must grow and be cleared together. Texts
  // that differ only in case get separate ids.
  const auto [it, added] = ids.try_emplace(text, static_cast<int>(table.size()));
  if (added) table.push_back(text);
  return it->second;
}

const std::wstring& MediaFileSearch::Lookup(const std::vector<std::wstring>& table, int id) {
  static const std::wstring kNone;
  // A row whose ids were never set holds -1 and reads as empty text.
  if (id < 0 || static_cast<std::size_t>(id) >= table.size()) return kNone;
  return table[static_cast<std::size_t>(id)];
}

std::wstring MediaFileSearch::FullPath(const MediaFileRow& r) const {
  return JoinDevicePath(Location(r), r.name);
}

std::vector<std::wstring> MediaFileSearch::CellTexts(const MediaFileRow& r) const {
  // Formats the time afresh, because a const method cannot add to the cache that ModifiedText
  // fills.
  return CellTextsWith(r, FormatFileTime(m_src.locale, m_src.timeZone, r.modified));
}

std::vector<std::wstring> MediaFileSearch::CellTextsWith(const MediaFileRow& r,
                                                         std::wstring modified) const {
  // The order must follow MediaField, whose values number the columns.
  return {r.name, Location(r), Type(r), FormatSize(r.size, 1), std::move(modified)};
}

const std::wstring& MediaFileSearch::ModifiedText(const ce::FILETIME& time) {
  const auto [it, added] = m_modifiedTexts.try_emplace(time.Value());
  if (added) it->second = FormatFileTime(m_src.locale, m_src.timeZone, time);
  return it->second;
}

int MediaFileSearch::Compare(int field, const MediaFileRow& a, const MediaFileRow& b) const {
  // The name breaks ties in the other columns: two files of size 10 called "b" and "a" compare as
  // their names do. An unknown field makes all rows equal.
  const int byName = CompareText(a.name, b.name);
  auto orName = [byName](int c) { return c != 0 ? c : byName; };
  switch (field) {
    case kMediaName:
      return byName;
    case kMediaLocation:
      return orName(CompareText(Location(a), Location(b)));
    case kMediaType:
      return orName(CompareText(Type(a), Type(b)));
    case kMediaSize:
      return orName(CompareValues(a.size, b.size));
    case kMediaModified:
      return orName(CompareValues(a.modified.Value(), b.modified.Value()));
    default:
      return 0;
  }
}

void MediaFileSearch::Sort(MediaRowModel& model, int field, int direction) const {
  model.Sort(
      [this, field](const MediaFileRow& a, const MediaFileRow& b) { return Compare(field, a, b); },
      direction);
}

bool MediaFileSearch::PathExists(const MediaFileRow& r) const {
  return m_src.fs && m_src.fs->GetFileAttributes(FullPath(r)) != ce::INVALID_FILE_ATTRIBUTES;
}

bool MediaFileSearch::IsFolder(const MediaFileRow& r) const {
  if (!m_src.fs) return false;
  const ce::DWORD attributes = m_src.fs->GetFileAttributes(FullPath(r));
  // The invalid value has every bit set in the Windows API, so without this test a missing path
  // would pass as a folder.
  return attributes != ce::INVALID_FILE_ATTRIBUTES &&
         (attributes & ce::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool MediaFileSearch::DeleteFile(const MediaFileRow& r, ce::DWORD* error) const {
  // The file system keeps every path inside the image and refuses folders
  // and ROM files.
  if (m_src.fs && m_src.fs->DeleteFile(FullPath(r))) return true;
  // No file system call has set an error in this case, so one is set here for both the caller's
  // variable and the last error.
  if (!m_src.fs) ce::SetLastError(ce::ERROR_PATH_NOT_FOUND);
  if (error) *error = ce::GetLastError();
  return false;
}

void SetUpMediaColumns(RowModel& model, std::wstring_view order) {
  SetUpColumnsFrom(model, *MediaFilesModule().columns, order);
}

std::wstring MediaCountText(std::size_t rows) {
  return ce::Format(L"%d item(s) found", {static_cast<int>(rows)});
}

std::wstring MediaTotalText(std::uint32_t total) { return L"Total size: " + FormatSize(total, 1); }

std::vector<std::wstring> ReadMediaPatterns(ce::Registry* registry) {
  std::vector<std::wstring> patterns;
  if (registry) SettingsStore(*registry).ReadList(L"ml", patterns);
  // The outcome of the read is not checked; an empty list, for whatever reason, brings in the
  // defaults.
  if (patterns.empty()) patterns = SplitPatterns(kDefaultMediaPatterns);
  return patterns;
}

bool ReadMediaHideRom(ce::Registry* registry) {
  if (!registry) return false;
  SettingsStore store(*registry);
  ce::RegKey key = store.OpenSettingsKey(false);
  if (!key) return false;
  // Starts at 0, so a read that leaves it untouched means ROM files are shown.
  ce::DWORD value = 0;
  store.ReadDword(key, SettingsStore::ModuleValueName(L"hr", kMediaFiles), value);
  return value != 0;
}

void CollectMediaFiles(MediaFileList& list, MediaSearchSources sources,
                       const std::vector<std::wstring>& patterns, bool hideRom) {
  // The rows go first because they refer to the search that is dropped or replaced below. Without
  // a file system the search stays null, so users of the list must check it.
  list.model.Clear();
  if (!sources.fs) {
    list.search.reset();
    return;
  }
  list.search = std::make_unique<MediaFileSearch>(std::move(sources));
  list.search->Run(patterns, hideRom, list.model);
}

std::unique_ptr<MediaFileList> CollectMediaFileList(ce::DeviceImage& image) {
  ce::Registry* registry = &image.GetRegistry();
  auto list = std::make_unique<MediaFileList>();
  // Columns are set up before the search because collecting fills rows only and leaves the column
  // map alone. The list's search keeps pointers into the image, so the image must outlive the
  // list.
  SetUpMediaColumns(list->model, StoredColumnOrder(registry, *MediaFilesModule().columns));
  CollectMediaFiles(*list, DeviceMediaSources(image), ReadMediaPatterns(registry),
                    ReadMediaHideRom(registry));
  return list;
}

}  // namespace korvane
