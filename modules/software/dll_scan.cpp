#include "modules/software/dll_scan.h"

#include <cstdio>
#include <cstdlib>

#include "common/format_helpers.h"
#include "common/module_ids.h"
#include "common/settings_store.h"
#include "framework/column_set.h"
#include "modules/software/software_modules.h"
#include "modules/software/version_info.h"
#include "platform/file_attributes.h"
#include "platform/file_walker.h"
#include "platform/filesystem.h"
#include "platform/format.h"
#include "platform/ordered_work.h"
#include "platform/text.h"

namespace korvane {
namespace {

constexpr const wchar_t* kLibraryPattern = L"*.DLL";
// Libraries read on the walk's own thread before the workers start: a
// handheld with fewer is read sooner than threads to read it are started.
constexpr std::size_t kLibrariesBeforeWorkers = 64;

void DebugLine(const char* text) {
  if (std::getenv("KORVANE_DEBUG")) std::fputs(text, stderr);
}

bool IsRomEntry(ce::DWORD attributes) {
  return (attributes & (ce::FILE_ATTRIBUTE_INROM | ce::FILE_ATTRIBUTE_ROMMODULE)) != 0;
}

int CompareText(const std::wstring& a, const std::wstring& b) { return ce::CompareNoCase(a, b); }

}  // namespace

// A library the walk listed, on its way to a row: its folder held open
// until the file is opened, and what its version block gave.
struct PendingLibrary {
  std::shared_ptr<ce::WalkDirectory> folder;
  std::shared_ptr<const std::wstring> folderText;  // as the Location column shows it
  ce::WIN32_FIND_DATA entry;
  std::unique_ptr<DllRecord> record;
  bool loaded = false;  // a version block was found and its strings read
  std::wstring description, vendor, version;
  std::vector<std::wstring> cells;  // the row's texts, made beside the read
};

namespace {

// The six cell texts of a library, by field.
std::vector<std::wstring> LibraryCells(const std::wstring& name, const std::wstring& folder,
                                       const std::wstring& description, const std::wstring& version,
                                       const std::wstring& vendor, std::uint32_t size) {
  return {name, folder, description, version, vendor, FormatSize(size, 1)};
}

// On a worker: the library opened relative to the folder the walk listed
// it in (no path look-up), its three strings read and its cells made; the
// folder is let go as soon as the file is open.
void ReadVersionStrings(PendingLibrary& library) {
  const std::unique_ptr<ce::FileReader> file =
      library.folder ? library.folder->OpenFile(library.entry) : nullptr;
  library.folder.reset();
  VersionInfo info;
  if (file && info.LoadFromFile(*file)) {
    library.loaded = true;
    library.description = info.GetString(L"FileDescription");
    library.vendor = info.GetString(L"CompanyName");
    library.version = info.GetString(L"FileVersion");
  }
  library.cells = LibraryCells(library.record->name, *library.folderText, library.description,
                               library.version, library.vendor, library.record->size);
}

}  // namespace

std::wstring DllFolderText(std::wstring_view folder) {
  if (folder.empty() || folder == L"\\") return L"\\";
  return std::wstring(folder);
}

void DllInventory::Refresh(DllRowModel& model) {
  model.Clear();
  m_folders.clear();
  m_folderIds.clear();
  m_descriptions.clear();
  m_versions.clear();
  m_vendors.clear();
  m_nCount = 0;
  m_nTotal = 0;
  SearchFolders(model);
}

// Each folder's libraries, then its subfolders, depth first; the walker's
// root is "", so that every path is folder + "\" + name. The version
// blocks are read on worker threads while the walk goes on listing (after
// the first few libraries), and the rows are added in the walk's order.
void DllInventory::SearchFolders(DllRowModel& model) {
  const unsigned workers = m_fs.ReadsFromAnyThread() ? ce::DefaultReadWorkers() : 0;
  ce::OrderedWork<PendingLibrary> reads(
      ReadVersionStrings, [&](PendingLibrary& library) { AddRow(library, model); }, workers,
      ce::OrderedWork<PendingLibrary>::kDefaultWindow, kLibrariesBeforeWorkers);
  ce::WalkFileSystem(m_fs, L"", kLibraryPattern, [&](const ce::WalkFolder& folder) {
    if (folder.error != ce::ERROR_SUCCESS) DebugLine("FindFirstFile returned invalid handle.\r\n");
    reads.Expect(folder.entries.size());
    // The folder's text and id, once it has a library.
    std::shared_ptr<const std::wstring> folderText;
    int folderId = -1;
    for (const ce::WIN32_FIND_DATA& entry : folder.entries) {
      // The listing's files all match; a folder that happens to match is
      // searched by the walk, not listed.
      if (entry.IsDirectory()) continue;
      if (m_bHideRom && IsRomEntry(entry.dwFileAttributes)) continue;
      ++m_nCount;
      m_nTotal += entry.nFileSizeLow;
      if (!folderText) {
        folderText = std::make_shared<const std::wstring>(DllFolderText(folder.path));
        folderId = FolderId(*folderText);
      }
      PendingLibrary library;
      library.folder = folder.held;
      library.folderText = folderText;
      library.entry = entry;
      library.record = std::make_unique<DllRecord>();
      library.record->name = entry.cFileName;
      library.record->folderId = folderId;
      library.record->size = entry.nFileSizeLow;
      reads.Add(std::move(library));
    }
    reads.Flush();
    return true;
  });
  reads.Finish();
}

int DllInventory::FolderId(const std::wstring& text) {
  const auto [it, added] = m_folderIds.try_emplace(text, static_cast<int>(m_folders.size()));
  if (added) m_folders.push_back(text);
  return it->second;
}

void DllInventory::AddRow(PendingLibrary& library, DllRowModel& model) {
  if (library.loaded) {
    auto keep = [](std::vector<std::wstring>& table, std::wstring& text) {
      if (text.empty()) return -1;
      table.push_back(std::move(text));
      return static_cast<int>(table.size() - 1);
    };
    library.record->descriptionId = keep(m_descriptions, library.description);
    library.record->vendorId = keep(m_vendors, library.vendor);
    library.record->versionId = keep(m_versions, library.version);
  }
  model.AddRecord(std::move(library.record), std::move(library.cells));
}

const std::wstring& DllInventory::FolderText(int id) const {
  static const std::wstring kNone;
  if (id < 0 || static_cast<std::size_t>(id) >= m_folders.size()) return kNone;
  return m_folders[static_cast<std::size_t>(id)];
}

std::wstring DllInventory::Lookup(const std::vector<std::wstring>& table, int id) {
  if (id < 0 || static_cast<std::size_t>(id) >= table.size()) return {};
  return table[static_cast<std::size_t>(id)];
}

std::wstring DllInventory::FullPath(const DllRecord& r) const {
  const std::wstring& folder = FolderText(r.folderId);
  if (folder == L"\\") return L"\\" + r.name;
  return folder + L"\\" + r.name;
}

std::vector<std::wstring> DllInventory::CellTexts(const DllRecord& r) const {
  return LibraryCells(r.name, FolderText(r.folderId), Description(r), Version(r), Vendor(r),
                      r.size);
}

int DllInventory::Compare(int field, const DllRecord& a, const DllRecord& b) const {
  const int byName = CompareText(a.name, b.name);
  auto orName = [byName](int c) { return c != 0 ? c : byName; };
  switch (field) {
    case kDllName:
      return byName;
    case kDllLocation:
      return orName(CompareText(FolderText(a.folderId), FolderText(b.folderId)));
    case kDllDescription:
      return orName(CompareText(Description(a), Description(b)));
    case kDllVersion:
      return CompareText(Version(a), Version(b));
    case kDllVendor:
      return CompareText(Vendor(a), Vendor(b));
    case kDllSize:
      return orName(a.size < b.size ? -1 : a.size > b.size ? 1 : 0);
    default:
      return 0;
  }
}

void DllInventory::Sort(DllRowModel& model, int field, int direction) const {
  model.Sort([this, field](const DllRecord& a, const DllRecord& b) { return Compare(field, a, b); },
             direction);
}

bool DllInventory::PathExists(const DllRecord& r) const {
  return m_fs.GetFileAttributes(FullPath(r)) != ce::INVALID_FILE_ATTRIBUTES;
}

bool DllInventory::DeleteRow(DllRowModel& model, std::size_t row, ce::DWORD* error) {
  const DllRecord* record = model.RecordAt(row);
  if (!record) return false;
  // The file system keeps every path inside the image and refuses ROM files.
  if (!m_fs.DeleteFile(FullPath(*record))) {
    if (error) *error = ce::GetLastError();
    return false;
  }
  model.DeleteRow(row);
  return true;
}

void SetUpDllColumns(RowModel& model, std::wstring_view order) {
  SetUpColumnsFrom(model, *DllModule().columns, order);
}

std::wstring DllCountText(std::size_t rows) {
  return ce::Format(L"%d item(s) found", {static_cast<int>(rows)});
}

std::wstring DllTotalText(std::uint32_t total) { return L"Total size: " + FormatSize(total, 1); }

bool ReadDllHideRom(ce::Registry* registry) {
  if (!registry) return false;
  SettingsStore store(*registry);
  ce::RegKey key = store.OpenSettingsKey(false);
  if (!key) return false;
  ce::DWORD value = 0;
  store.ReadDword(key, SettingsStore::ModuleValueName(L"hr", kDlls), value);
  return value != 0;
}

void CollectDlls(DllList& list, ce::FileSystem* fs, bool hideRom) {
  list.model.Clear();
  if (!fs) {
    list.inventory.reset();
    return;
  }
  if (!list.inventory || &list.inventory->FileSystem() != fs)
    list.inventory = std::make_unique<DllInventory>(*fs);
  list.inventory->SetHideRom(hideRom);
  list.inventory->Refresh(list.model);
}

std::unique_ptr<DllList> CollectDllList(ce::Registry* registry, ce::FileSystem& fs) {
  auto list = std::make_unique<DllList>();
  SetUpDllColumns(list->model, StoredColumnOrder(registry, *DllModule().columns));
  CollectDlls(*list, &fs, ReadDllHideRom(registry));
  return list;
}

}  // namespace korvane
