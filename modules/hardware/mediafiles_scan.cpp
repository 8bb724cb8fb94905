#include "modules/hardware/mediafiles_scan.h"

#include <cstdio>
#include <cstdlib>

#include "common/format_helpers.h"
#include "common/module_ids.h"
#include "common/settings_store.h"
#include "framework/column_set.h"
#include "modules/hardware/hardware_modules.h"
#include "modules/software/file_properties.h"
#include "platform/device_image.h"
#include "platform/file_attributes.h"
#include "platform/format.h"
#include "platform/text.h"

namespace korvane {
namespace {

constexpr const wchar_t* kAllPattern = L"*.*";
constexpr const wchar_t* kRoot = L"\\";

void DebugLine(const char* text) {
  if (std::getenv("KORVANE_DEBUG")) std::fputs(text, stderr);
}

bool IsRomEntry(ce::DWORD attributes) {
  return (attributes & (ce::FILE_ATTRIBUTE_INROM | ce::FILE_ATTRIBUTE_ROMMODULE)) != 0;
}

bool FitsPathBuffer(const std::wstring& path) { return path.size() < kMediaPathChars; }

// Each entry of the listing `path`, in listing order; nothing (traced)
// when it cannot be listed, silently when it lists nothing.
template <class Fn>
void ForEachEntry(ce::FileSystem& fs, const std::wstring& path, Fn&& fn) {
  if (!FitsPathBuffer(path)) return;
  ce::WIN32_FIND_DATA data;
  ce::FindHandle handle = fs.FindFirstFile(path, data);
  if (!handle) {
    const ce::DWORD error = ce::GetLastError();
    if (error != ce::ERROR_NO_MORE_FILES && error != ce::ERROR_FILE_NOT_FOUND)
      DebugLine("FindFirstFile returned invalid handle.\r\n");
    return;
  }
  do {
    fn(data);
  } while (ce::FindNextFile(handle, data));
  ce::FindClose(handle);
}

int CompareText(const std::wstring& a, const std::wstring& b) { return ce::CompareNoCase(a, b); }

template <class T>
int CompareValues(const T& a, const T& b) {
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

std::wstring JoinDevicePath(const std::wstring& dir, const std::wstring& name) {
  if (!dir.empty() && dir.back() == L'\\') return dir + name;
  return dir + L"\\" + name;
}

std::wstring MediaIconKey(const std::wstring& pattern, const std::wstring& name) {
  const bool simpleExtension = pattern.size() > 2 && pattern.compare(0, 2, L"*.") == 0 &&
                               pattern.find(L'*', 2) == std::wstring::npos;
  return simpleExtension ? pattern : name;
}

MediaSearchSources DeviceMediaSources(ce::DeviceImage& image) {
  MediaSearchSources src;
  src.fs = &image.GetFileSystem();
  ce::Shell* shell = &image.GetShell();
  src.fileInfo = [shell](const std::wstring& path) { return shell->GetFileInfo(path); };
  src.locale = image.Locale();
  image.GetKernel().GetTimeZoneInformation(src.timeZone);
  return src;
}

void MediaFileSearch::Run(const std::vector<std::wstring>& patterns, bool hideRom,
                          MediaRowModel& model) {
  model.Clear();
  m_pModel = &model;
  m_bHideRom = hideRom;
  m_nTotal = 0;
  m_locations.clear();
  m_types.clear();
  m_icons.clear();
  if (!m_src.fs) return;
  bool all = false;
  for (const std::wstring& p : patterns) all = all || ce::EqualsNoCase(p, kAllPattern);
  if (all) {
    Search(kAllPattern);
  } else {
    for (const std::wstring& p : patterns) Search(p);
  }
  m_pModel = nullptr;
}

void MediaFileSearch::Search(const std::wstring& pattern) {
  if (!IsSearchablePattern(pattern)) return;
  m_entered.clear();
  Walk(kRoot, pattern);
}

// A folder where the pattern matched is not searched further, except for
// the matching sub-folders Match walks itself.
void MediaFileSearch::Walk(const std::wstring& dir, const std::wstring& pattern) {
  const auto host = m_src.fs->HostPath(dir);
  if (host && !m_entered.insert(host->wstring()).second) return;
  if (Match(dir, pattern)) return;
  ForEachEntry(*m_src.fs, JoinDevicePath(dir, kAllPattern), [&](const ce::WIN32_FIND_DATA& entry) {
    const std::wstring sub = JoinDevicePath(dir, entry.cFileName);
    if (entry.IsDirectory() && FitsPathBuffer(sub)) Walk(sub, pattern);
  });
}

bool MediaFileSearch::Match(const std::wstring& dir, const std::wstring& pattern) {
  bool found = false;
  // A failed type lookup keeps the type of the listing's previous entry.
  std::wstring typeText;
  ForEachEntry(*m_src.fs, JoinDevicePath(dir, pattern), [&](const ce::WIN32_FIND_DATA& entry) {
    const std::wstring path = JoinDevicePath(dir, entry.cFileName);
    if (!FitsPathBuffer(path)) return;
    found = true;
    if (!(m_bHideRom && IsRomEntry(entry.dwFileAttributes))) AddRow(dir, entry, pattern, typeText);
    if (entry.IsDirectory()) Walk(path, pattern);
  });
  return found;
}

int MediaFileSearch::IconFor(const std::wstring& key, int shellIcon) {
  return m_icons.try_emplace(key, shellIcon).first->second;
}

void MediaFileSearch::AddRow(const std::wstring& dir, const ce::WIN32_FIND_DATA& entry,
                             const std::wstring& pattern, std::wstring& typeText) {
  int icon = 0;
  const auto info = m_src.fileInfo ? m_src.fileInfo(JoinDevicePath(dir, entry.cFileName))
                                   : std::optional<ce::ShellFileInfo>();
  if (info) {
    typeText = info->type_name;
    icon = IconFor(MediaIconKey(pattern, entry.cFileName), info->icon_index);
  }
  auto record = std::make_unique<MediaFileRow>();
  record->size = entry.nFileSizeLow;
  record->name = entry.cFileName;
  record->location = Intern(m_locations, dir);
  record->type = Intern(m_types, typeText);
  record->modified = entry.ftLastWriteTime;
  m_nTotal += record->size;
  std::vector<std::wstring> cells = CellTexts(*record);
  m_pModel->AddRecord(std::move(record), std::move(cells), icon);
}

int MediaFileSearch::Intern(std::vector<std::wstring>& table, const std::wstring& text) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i] == text) return static_cast<int>(i);
  table.push_back(text);
  return static_cast<int>(table.size() - 1);
}

const std::wstring& MediaFileSearch::Lookup(const std::vector<std::wstring>& table, int id) {
  static const std::wstring kNone;
  if (id < 0 || static_cast<std::size_t>(id) >= table.size()) return kNone;
  return table[static_cast<std::size_t>(id)];
}

std::wstring MediaFileSearch::FullPath(const MediaFileRow& r) const {
  return JoinDevicePath(Location(r), r.name);
}

std::vector<std::wstring> MediaFileSearch::CellTexts(const MediaFileRow& r) const {
  return {r.name, Location(r), Type(r), FormatSize(r.size, 1),
          FormatFileTime(m_src.locale, m_src.timeZone, r.modified)};
}

int MediaFileSearch::Compare(int field, const MediaFileRow& a, const MediaFileRow& b) const {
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
  return attributes != ce::INVALID_FILE_ATTRIBUTES &&
         (attributes & ce::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool MediaFileSearch::DeleteFile(const MediaFileRow& r, ce::DWORD* error) const {
  // The file system keeps every path inside the image and refuses folders
  // and ROM files.
  if (m_src.fs && m_src.fs->DeleteFile(FullPath(r))) return true;
  if (!m_src.fs) ce::SetLastError(ce::ERROR_PATH_NOT_FOUND);
  if (error) *error = ce::GetLastError();
  return false;
}

void SetUpMediaColumns(RowModel& model, std::wstring_view order) {
  const ColumnSet* set = MediaFilesModule().columns;
  std::vector<std::wstring> titles;
  std::vector<int> widths;
  for (const ColumnField& f : set->fields) {
    titles.emplace_back(f.title);
    widths.push_back(f.width);
  }
  model.SetFields(std::move(titles), std::move(widths));
  model.SetColumnMap(BuildColumnMap(order, set->HighestFieldIndex()));
}

std::wstring MediaCountText(std::size_t rows) {
  return ce::Format(L"%d item(s) found", {static_cast<int>(rows)});
}

std::wstring MediaTotalText(std::uint32_t total) { return L"Total size: " + FormatSize(total, 1); }

std::vector<std::wstring> ReadMediaPatterns(ce::Registry* registry) {
  std::vector<std::wstring> patterns;
  if (registry) SettingsStore(*registry).ReadList(L"ml", patterns);
  if (patterns.empty()) patterns = SplitPatterns(kDefaultMediaPatterns);
  return patterns;
}

bool ReadMediaHideRom(ce::Registry* registry) {
  if (!registry) return false;
  SettingsStore store(*registry);
  ce::RegKey key = store.OpenSettingsKey(false);
  if (!key) return false;
  ce::DWORD value = 0;
  store.ReadDword(key, SettingsStore::ModuleValueName(L"hr", kMediaFiles), value);
  return value != 0;
}

void CollectMediaFiles(MediaFileList& list, MediaSearchSources sources,
                       const std::vector<std::wstring>& patterns, bool hideRom) {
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
  SetUpMediaColumns(list->model, StoredColumnOrder(registry, *MediaFilesModule().columns));
  CollectMediaFiles(*list, DeviceMediaSources(image), ReadMediaPatterns(registry),
                    ReadMediaHideRom(registry));
  return list;
}

}  // namespace korvane
