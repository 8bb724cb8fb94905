// The databases of the Databases module: the object store's databases with
// their sizes, or the mounted database volumes, one record per row; the
// facts of one database as the Properties dialog and the report show them
// (type, records, size, last change, sort orders); the comparators of the
// list and the report text. No display needed: the page shows the row
// model filled here, and the module's reports (the page's Save and
// korvane-report alike) read the same list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/module_descriptor.h"
#include "framework/row_model.h"
#include "platform/database.h"
#include "platform/locale.h"

namespace ce {
class DeviceImage;
}

namespace korvane {

// What the page lists: chosen by its two radio buttons, "All" first.
enum class DatabaseMode { All, MountedVolumes };

// The fields of the database list; the volume list has one, the name.
enum DatabaseField : int { kDatabaseName = 0, kDatabaseSize = 1 };

inline constexpr const wchar_t* kDatabaseReportTitle = L"Databases";
inline constexpr const wchar_t* kVolumeReportTitle = L"Mounted Volume";
inline constexpr const wchar_t* kVolumeRowElement = L"dbvolume";
inline constexpr const wchar_t* kDatabaseErrorCaption = L"Error";

// Of the shared small images: every database and volume, and volumes whose
// name ends in "cdb".
inline constexpr int kDatabaseImage = 2;
inline constexpr int kCdbVolumeImage = 5;

// One row: a database (name, size, object id) or a volume (name; size and
// object id 0).
struct DatabaseRecord {
  std::wstring name;
  std::uint32_t size = 0;
  ce::CEOID oid = 0;
};

using DatabaseRowModel = RecordRowModel<DatabaseRecord>;

// ---- Texts of a database's facts ----

// A sort order's value type: 0 "Unspecified", 2 "Short", 3 "Int",
// 18 "UShort", 19 "UInt", 31 "String", 64 "FileTime", 65 "Blob"; any other
// type gives empty text.
std::wstring TypeName(ce::DWORD valueType);
// "Descending", "Case Insensitive" and "Unknown First" for the flags that
// are set, in that order, one space apart; empty without flags.
std::wstring SortStyleText(ce::DWORD flags);
// The time in the long date format and the time format without seconds of
// `locale`, one space apart; empty when the time does not convert or lies
// after the year 9999.
std::wstring LastChangeText(const ce::FILETIME& time, const ce::LocaleInfo& locale);
// The database type as an unsigned number when the record marks it valid,
// otherwise empty text.
std::wstring DatabaseTypeText(const ce::CEDBASEINFO& info);
// The row image of a volume: kCdbVolumeImage when its name's last three
// characters are "cdb" (without regard to case), else kDatabaseImage.
int VolumeImage(std::wstring_view name);

// One sort order: the property number (high word of the property id), the
// name of its value type (low word) and the style text of its flags.
struct SortOrderFacts {
  ce::DWORD number = 0;
  std::wstring typeName;
  std::wstring style;
};

// What Properties and the report show of one database.
struct DatabaseFacts {
  std::wstring name;
  ce::CEOID oid = 0;
  std::wstring typeText;
  ce::DWORD records = 0;
  ce::DWORD size = 0;
  std::wstring modified;
  std::vector<SortOrderFacts> sortOrders;
};
// The facts of `oid` read with CeOidGetInfo now; when it fails (or without
// a store) every field but the object id is empty or 0.
DatabaseFacts ReadDatabaseFacts(ce::DatabaseStore* store, ce::CEOID oid,
                                const ce::LocaleInfo& locale);

// ---- The list ----

// What the page shows and the reports write: the rows of the last walk, the
// store they came from (the report reads each database's facts there
// again), the total size of the listed databases (32-bit, wrapping as on
// the device) and the messages of the walk's failures, in order.
struct DatabaseList : ModuleRecords {
  DatabaseMode mode = DatabaseMode::All;
  ce::DatabaseStore* store = nullptr;
  ce::LocaleInfo locale;
  DatabaseRowModel model;
  std::uint32_t totalSize = 0;
  std::vector<std::wstring> errors;
};

// The fields and widths of `mode`'s list: "Name" (150) and "Size" (100), or
// "Database Volume" (100); the columns show them in that order.
void SetUpDatabaseColumns(RowModel& model, DatabaseMode mode);

// The module's one collector, for the page's Refresh and korvane-report:
// empties the model and lists `mode`'s rows from `store` in enumeration
// order (nothing without a store). A failing search or information query
// ends the walk with its message in `errors`; the rows gathered so far
// stay. The model's fields and column map are left alone.
void CollectDatabases(DatabaseList& list, ce::DatabaseStore* store, const ce::LocaleInfo& locale,
                      DatabaseMode mode);
// The list as the page shows it in `mode` right after a refresh, for
// korvane-report.
std::unique_ptr<DatabaseList> CollectDatabaseList(ce::DeviceImage& image, DatabaseMode mode);

// "CeFindFirstDatabase failed with error (%ld)" and its siblings.
std::wstring DatabaseErrorText(std::wstring_view function, ce::DWORD error);

// Three-way comparison for `field` (ascending order): names without regard
// to case; sizes as numbers, then the names.
int CompareDatabases(int field, const DatabaseRecord& a, const DatabaseRecord& b);
// Sorts the model by `field` in the suite's convention (-1 ascending).
void SortDatabases(DatabaseRowModel& model, int field, int direction);

// "%d item(s) found" and "Total size: ..." as the page's labels show them.
std::wstring DatabaseCountText(std::size_t rows);
std::wstring DatabaseTotalText(std::uint32_t total);

// The report of the list in its mode: the volumes as a list report with
// one "dbvolume" row each; the databases in list order, each with the
// facts read again from the store and its sort orders.
std::wstring DatabaseReportText(const DatabaseList& list, int format, const std::wstring& title);

}  // namespace korvane
