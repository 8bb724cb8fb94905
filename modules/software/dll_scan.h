// The libraries of the DLL's module: the walk of the whole file system for
// "*.DLL", one record per library with its version strings, the folder list
// and string tables the records refer to, the comparators of the six
// columns, and deletion of a library inside the device image. No display
// needed: the page shows the row model filled here, and the module's
// report (the page's Save and korvane-report alike) reads the same list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/module_descriptor.h"
#include "framework/row_model.h"
#include "platform/error.h"
#include "platform/filesystem.h"

namespace ce {
class Registry;
struct WalkFolder;
}  // namespace ce

namespace korvane {

// The six fields, in table order.
enum DllField : int {
  kDllName = 0,
  kDllLocation = 1,
  kDllDescription = 2,
  kDllVersion = 3,
  kDllVendor = 4,
  kDllSize = 5,
};
inline constexpr int kDllFieldCount = 6;
inline constexpr const wchar_t* kDllReportTitle = L"DLL's";
inline constexpr const wchar_t* kDllRowElement = L"row";

// One listed library. The ids point into the inventory's folder list and
// string tables; -1 when the library has no such string.
struct DllRecord {
  std::wstring name;
  int folderId = -1;
  int descriptionId = -1;
  int versionId = -1;
  int vendorId = -1;
  std::uint32_t size = 0;
};

using DllRowModel = RecordRowModel<DllRecord>;

// A library the walk listed, on its way to a row (dll_scan.cpp).
struct PendingLibrary;

class DllInventory {
 public:
  explicit DllInventory(ce::FileSystem& fs) : m_fs(fs) {}

  ce::FileSystem& FileSystem() const { return m_fs; }
  void SetHideRom(bool hide) { m_bHideRom = hide; }
  bool HideRom() const { return m_bHideRom; }

  // Empties `model` and the tables, then walks the file system from "\"
  // (ce::WalkFileSystem: each folder once) and appends one row per library
  // (its record as item data), in listing order, depth first. The model's
  // fields and column map are left alone.
  void Refresh(DllRowModel& model);

  // Of the last Refresh: libraries counted and their total size (32-bit,
  // wrapping as on the device).
  std::uint32_t Count() const { return m_nCount; }
  std::uint32_t TotalSize() const { return m_nTotal; }

  const std::wstring& FolderText(int id) const;
  std::size_t FolderCount() const { return m_folders.size(); }
  std::wstring Description(const DllRecord& r) const {
    return Lookup(m_descriptions, r.descriptionId);
  }
  std::wstring Version(const DllRecord& r) const { return Lookup(m_versions, r.versionId); }
  std::wstring Vendor(const DllRecord& r) const { return Lookup(m_vendors, r.vendorId); }
  // Folder + "\" + name, or "\" + name in the root folder.
  std::wstring FullPath(const DllRecord& r) const;
  // The six cell texts, by field.
  std::vector<std::wstring> CellTexts(const DllRecord& r) const;

  // Three-way comparison for the column showing `field` (ascending order).
  int Compare(int field, const DllRecord& a, const DllRecord& b) const;
  // Sorts the model by `field` in the suite's convention (-1 ascending).
  void Sort(DllRowModel& model, int field, int direction) const;

  // Whether the row's path can still be looked up.
  bool PathExists(const DllRecord& r) const;
  // Deletes the library of `row` from the device image and drops the row;
  // false with the system's error (also the last error) when the file
  // system refuses (ROM, read-only, gone, a path outside the image).
  // Count and total keep their values until the next Refresh.
  bool DeleteRow(DllRowModel& model, std::size_t row, ce::DWORD* error = nullptr);

 private:
  void SearchFolders(DllRowModel& model);
  void AddRow(PendingLibrary& library, DllRowModel& model);
  int FolderId(const std::wstring& text);
  static std::wstring Lookup(const std::vector<std::wstring>& table, int id);

  ce::FileSystem& m_fs;
  bool m_bHideRom = false;
  std::uint32_t m_nCount = 0;
  std::uint32_t m_nTotal = 0;
  std::vector<std::wstring> m_folders;
  // One entry per record that has the string: a key is the table's size
  // when the entry was added, so records never share entries.
  std::vector<std::wstring> m_descriptions, m_versions, m_vendors;
  // Where each text of m_folders is, so that adding a row stays constant time.
  std::unordered_map<std::wstring, int> m_folderIds;
};

// The folder text of a device folder path: "\" for the root ("" or "\").
std::wstring DllFolderText(std::wstring_view folder);

// Fields and widths of the DLL list, and the column map of an order text
// (the "dc" setting).
void SetUpDllColumns(RowModel& model, std::wstring_view order);

// "%d item(s) found" and "Total size: ..." as the page's labels show them.
std::wstring DllCountText(std::size_t rows);
std::wstring DllTotalText(std::uint32_t total);

// What the page shows and the report writes: the inventory of the last
// collection and its rows.
struct DllList : ModuleRecords {
  std::unique_ptr<DllInventory> inventory;  // none without a file system
  DllRowModel model;
};
// The module's one collector, for the page's Refresh and korvane-report:
// empties the model and lists every library of `fs` (none without a file
// system), hiding ROM libraries when `hideRom`; the model's fields and
// column map are left alone. A new file system gets a new inventory.
void CollectDlls(DllList& list, ce::FileSystem* fs, bool hideRom);
// The list as the page's first refresh shows it, for korvane-report: the
// columns in the stored order ("dc") and ROM libraries hidden as "hr4"
// says. Nothing is written to the registry.
std::unique_ptr<DllList> CollectDllList(ce::Registry* registry, ce::FileSystem& fs);

// The stored hide-ROM option of the module ("hr4"); false when absent.
bool ReadDllHideRom(ce::Registry* registry);

}  // namespace korvane
