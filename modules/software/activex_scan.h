// The controls of the Registered ActiveX Controls module: the walk of
// HKEY_CLASSES_ROOT\CLSID for classes with a name and a "Control" subkey,
// one record per control with its ProgID, class id, server file, version
// and the server file's size, the comparators of the six columns, and the
// path the Properties window opens. No display needed: the page shows the
// row model filled here, and the module's report (the page's Save and
// korvane-report alike) reads the same list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "framework/file_lookup.h"
#include "framework/module_descriptor.h"
#include "framework/row_model.h"
#include "platform/error.h"

namespace ce {
class FileSystem;
class Registry;
}  // namespace ce

namespace korvane {

// The six fields, in table order.
enum ActiveXField : int {
  kActiveXName = 0,
  kActiveXProgId = 1,
  kActiveXClassId = 2,
  kActiveXLocation = 3,
  kActiveXVersion = 4,
  kActiveXSize = 5,
};
inline constexpr int kActiveXFieldCount = 6;
inline constexpr const wchar_t* kActiveXReportTitle = L"Registered ActiveX Control";
inline constexpr const wchar_t* kActiveXRowElement = L"row";

// Buffers of the walk, as the registry functions are given them: the
// subkey name in characters with its NUL, the default values in bytes.
inline constexpr ce::DWORD kClassIdChars = 200;
inline constexpr ce::DWORD kNameBytes = 520;
inline constexpr ce::DWORD kServerBytes = 520;
inline constexpr ce::DWORD kProgIdBytes = 200;
inline constexpr ce::DWORD kVersionBytes = 128;
inline constexpr ce::DWORD kDefaultIconBytes = 520;

// One listed control.
struct ActiveXRecord {
  std::wstring name;
  std::wstring progId;
  std::wstring classId;   // the class key's name, "{...}"
  std::wstring location;  // the server file as found; see LocateServer
  std::wstring version;
  std::uint32_t size = 0;  // of the server file; 0 when it was not found
};

using ActiveXRowModel = RecordRowModel<ActiveXRecord>;

// Where a control's server file is and how large it is: the server path
// itself when a file has exactly that path; otherwise "\Windows\" followed
// by the server path, with that file's size or 0 when there is none. An
// empty server path gives an empty location and 0.
struct ServerLocation {
  std::wstring location;
  std::uint32_t size = 0;
};
ServerLocation LocateServer(ce::FileSystem* fs, const std::wstring& serverPath);

// The file the Properties window shows for a location: "\windows\" + the
// location when it holds no "\", else the location itself; empty for an
// empty location.
std::wstring ActiveXPropertiesPath(const std::wstring& location);

// Three-way comparison for the column showing `field` (ascending order):
// Name, ClassID, Location and Version by UTF-16 code units; ProgID by code
// units, then the names without regard to case; Size as numbers, then the
// names without regard to case.
int CompareActiveX(int field, const ActiveXRecord& a, const ActiveXRecord& b);
// Sorts the model by `field` in the suite's convention (-1 ascending).
void SortActiveX(ActiveXRowModel& model, int field, int direction);

// The icon of a control with a DefaultIcon text: the row image index for
// the server path and the icon location ("file,number"). `looked` holds the
// lookups LocateServer made for that server path, in its order.
using ActiveXIconSource =
    std::function<int(const std::wstring& serverPath, const std::wstring& iconLocation,
                      std::span<const FileLookup> looked)>;

// What the page shows and the report writes: the rows of the last walk and
// the total size of their server files (32-bit, wrapping as on the device).
struct ActiveXList : ModuleRecords {
  ActiveXRowModel model;
  std::uint32_t totalSize = 0;
};

// The module's one collector, for the page's Refresh and korvane-report:
// empties the model and walks the classes of `registry` (sizes from `fs`),
// one row per control in enumeration order. A control with a non-empty
// DefaultIcon gets the image `icons` returns (0 without `icons`); others
// get image 0. The model's fields and column map are left alone.
void CollectActiveX(ActiveXList& list, ce::Registry* registry, ce::FileSystem* fs,
                    const ActiveXIconSource& icons = {});
// The list as the page's first refresh shows it, for korvane-report: the
// columns in the stored order ("ac"). Nothing is written to the registry.
std::unique_ptr<ActiveXList> CollectActiveXList(ce::Registry* registry, ce::FileSystem* fs);

// Fields and widths of the list, and the column map of an order text (the
// "ac" setting).
void SetUpActiveXColumns(RowModel& model, std::wstring_view order);

// "%d item(s) found" and "Total size: ..." as the page's labels show them.
std::wstring ActiveXCountText(std::size_t rows);
std::wstring ActiveXTotalText(std::uint32_t total);

}  // namespace korvane
