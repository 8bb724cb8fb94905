/*
 * Gathers the rows of the database list, reads the details of single databases and writes both
 * report formats. CollectDatabases clears the list and walks either the databases or the volumes,
 * according to the mode. A row keeps only name, size and object id; ReadDatabaseFacts queries the
 * store again by that id for everything else. The list holds a plain pointer to its store, which
 * therefore has to outlive any database report made from the list.
 */
#include "modules/software/database_scan.h"

#include <algorithm>

#include "common/format_helpers.h"
#include "platform/device_image.h"
#include "platform/format.h"
#include "platform/text.h"
#include "report/report_writer.h"

namespace korvane {
namespace {

constexpr const wchar_t* kFindFirst = L"CeFindFirstDatabase";
constexpr const wchar_t* kOidGetInfo = L"CeOidGetInfo";
constexpr std::uint16_t kLastFormattedYear = 9999;

struct NamedFlag {
  ce::DWORD flag;
  const wchar_t* text;
};
// The order of this table is the order of the words in SortStyleText.
constexpr NamedFlag kSortStyles[] = {
    {ce::CEDB_SORT_DESCENDING, L"Descending"},
    {ce::CEDB_SORT_CASEINSENSITIVE, L"Case Insensitive"},
    {ce::CEDB_SORT_UNKNOWNFIRST, L"Unknown First"},
};

// Works on its own copy, so the report functions can escape fields of constant facts with the
// in-place helpers.
std::wstring Escaped(std::wstring text, void (*escape)(std::wstring&)) {
  escape(text);
  return text;
}

// The cells are built while `record` still holds the name, since it is moved into the model
// afterwards. Their order has to match the DatabaseField values: name first, then size.
void AddDatabaseRow(DatabaseList& list, const ce::CEDBASEINFO& info, ce::CEOID oid) {
  auto record = std::make_unique<DatabaseRecord>();
  record->name = info.szDbaseName;
  record->size = info.dwSize;
  record->oid = oid;
  list.totalSize += info.dwSize;
  std::vector<std::wstring> cells{record->name, FormatSize(record->size, 1)};
  list.model.AddRecord(std::move(record), std::move(cells), kDatabaseImage);
}

void CollectAll(DatabaseList& list, ce::DatabaseStore& store) {
  ce::DatabaseFind find = store.CeFindFirstDatabase(0);
  if (!find) {
    list.errors.push_back(DatabaseErrorText(kFindFirst, ce::GetLastError()));
    return;
  }
  // An id of 0 ends the loop both at the end of the databases and on a failure; the last error
  // read below tells the two apart.
  while (ce::CEOID oid = store.CeFindNextDatabase(find)) {
    ce::CEOIDINFO info;
    if (!store.CeOidGetInfo(oid, info)) {
      // The walk stops here; this message says why, so the end-of-search
      // check below is not made on this error again.
      list.errors.push_back(DatabaseErrorText(kOidGetInfo, ce::GetLastError()));
      return;
    }
    AddDatabaseRow(list, info.infDatabase, oid);
  }
  // Read before Close, which could replace the last error. ERROR_NO_MORE_ITEMS is the normal end,
  // also for a store without databases; any other value adds a message, and the rows already added
  // stay.
  const ce::DWORD end = ce::GetLastError();
  find.Close();
  if (end != ce::ERROR_NO_MORE_ITEMS) list.errors.push_back(DatabaseErrorText(kFindFirst, end));
}

// The invalid GUID starts the enumeration, and each call moves `guid` on to the next volume, so it
// must keep its value between calls. The rows have one cell, matching the single volume column,
// and add nothing to totalSize.
void CollectVolumes(DatabaseList& list, ce::DatabaseStore& store) {
  ce::CEGUID guid = ce::CEGUID::Invalid();
  std::wstring name;
  while (store.CeEnumDBVolumes(guid, name, ce::CEDB_MAXVOLUMENAMELEN)) {
    auto record = std::make_unique<DatabaseRecord>();
    record->name = name;
    const int image = VolumeImage(name);
    list.model.AddRecord(std::move(record), {name}, image);
  }
}

// ---- The report of the databases ----

std::wstring HtmlSortOrders(const DatabaseFacts& facts) {
  std::wstring text =
      L"<b>Column</b><br>\r\n<table cellspacing=\"0\" cellpadding=\"3\" border=\"1\">\r\n"
      L"<thead>\r\n<th>ID</th>\r\n<th>Type</th>\r\n<th>Style</th>\r\n";
  for (const SortOrderFacts& order : facts.sortOrders) {
    // An empty style becomes "-" so that the table cell is not blank; the XML report writes an
    // empty attribute instead.
    const std::wstring style = order.style.empty() ? L"-" : Escaped(order.style, EscapeHtml);
    text += ce::Format(L"<tr>\r\n<td>%lu</td>\r\n<td>%s</td>\r\n<td>%s</td>\r\n</tr>\r\n",
                       {order.number, Escaped(order.typeName, EscapeHtml), style});
  }
  return text + L"</table>";
}

// The texts go through EscapeHtml because names can contain markup characters; the numbers need no
// escaping.
std::wstring HtmlDatabase(const DatabaseFacts& facts) {
  return ce::Format(
      L"<b>%s</b><br>Oid: 0x%x<br>Type: %s<br>Records: %lu<br>Size: %u bytes<br>Modified: %s<p>",
      {Escaped(facts.name, EscapeHtml), facts.oid, Escaped(facts.typeText, EscapeHtml),
       facts.records, facts.size, Escaped(facts.modified, EscapeHtml)});
}

std::wstring HtmlReport(const std::vector<DatabaseFacts>& databases, const std::wstring& title) {
  std::wstring text = ce::Format(
      L"<html>\r\n<head>\r\n<title>%s - Databases Information</title>\r\n</head>\r\n"
      L"<body bgcolor=\"#FFFFFF\">\r\n<h3>%s</h3>\r\n",
      {Escaped(DeviceName(), EscapeHtmlEntities), Escaped(title, EscapeHtml)});
  for (std::size_t i = 0; i < databases.size(); ++i) {
    const DatabaseFacts& facts = databases[i];
    text += HtmlDatabase(facts);
    const bool sorted = !facts.sortOrders.empty();
    if (sorted) text += HtmlSortOrders(facts);
    // Rules stand between databases and not after the last: three databases get two. One that ends
    // in a table gets an additional line break before its rule.
    if (i + 1 < databases.size()) text += sorted ? L"\r\n<br><hr><br>\r\n" : L"\r\n<hr><br>\r\n";
  }
  return text + L"\r\n<p></body>\r\n</html>";
}

// The last placeholder decides the form of the element. Without sort orders it is "/", which
// closes the tag at once, and the function returns. Otherwise it is empty, the Column elements
// follow and the closing tag is written at the end.
std::wstring XmlDatabase(const DatabaseFacts& facts) {
  const bool sorted = !facts.sortOrders.empty();
  std::wstring text = ce::Format(
      L"<database name=\"%s\" oid=\"0x%x\" type=\"%s\" records=\"%lu\" size=\"%u bytes\" "
      L"modified=\"%s\"%s>\r\n",
      {Escaped(facts.name, EscapeXml), facts.oid, Escaped(facts.typeText, EscapeXml), facts.records,
       facts.size, Escaped(facts.modified, EscapeXml), sorted ? L"" : L"/"});
  if (!sorted) return text;
  for (const SortOrderFacts& order : facts.sortOrders)
    text += ce::Format(
        L"<Column id=\"%lu\" type=\"%s\" style=\"%s\"/>\r\n",
        {order.number, Escaped(order.typeName, EscapeXml), Escaped(order.style, EscapeXml)});
  return text + L"</database>\r\n";
}

std::wstring XmlReport(const std::vector<DatabaseFacts>& databases) {
  const std::wstring root = XmlRootName();
  std::wstring text = L"<" + root + L">\r\n";
  for (const DatabaseFacts& facts : databases) text += XmlDatabase(facts);
  return text + L"</" + root + L">";
}

}  // namespace

std::wstring TypeName(ce::DWORD valueType) {
  switch (valueType) {
    case 0:
      return L"Unspecified";
    case 2:
      return L"Short";
    case 3:
      return L"Int";
    case 18:
      return L"UShort";
    case 19:
      return L"UInt";
    case 31:
      return L"String";
    case 64:
      return L"FileTime";
    case 65:
      return L"Blob";
    default:
      return {};
  }
}

// Bits that are not in the table are ignored. Descending together with unknown-first gives
// "Descending Unknown First".
std::wstring SortStyleText(ce::DWORD flags) {
  std::wstring text;
  for (const NamedFlag& style : kSortStyles) {
    if (!(flags & style.flag)) continue;
    if (!text.empty()) text += L' ';
    text += style.text;
  }
  return text;
}

std::wstring LastChangeText(const ce::FILETIME& time, const ce::LocaleInfo& locale) {
  const std::optional<ce::SYSTEMTIME> st = ce::FileTimeToSystemTime(time);
  if (!st || st->wYear > kLastFormattedYear) return {};
  // A date or time that cannot be formatted counts as empty text, so the other part is still
  // shown.
  const std::wstring date = ce::GetDateFormat(locale, ce::DATE_LONGDATE, *st).value_or(L"");
  const std::wstring clock = ce::GetTimeFormat(locale, ce::TIME_NOSECONDS, *st).value_or(L"");
  return date + L" " + clock;
}

// The flag separates a database whose type really is 0, shown as "0", from one without a valid
// type, shown as empty text.
std::wstring DatabaseTypeText(const ce::CEDBASEINFO& info) {
  if (!(info.dwFlags & ce::CEDB_VALIDTYPE)) return {};
  return ce::Format(L"%lu", {info.dwDbaseType});
}

int VolumeImage(std::wstring_view name) {
  // The length test comes first because size() - 3 would wrap for shorter names. Only the last
  // three characters count, without the dot: both "Mail.CDB" and "mycdb" match.
  const bool cdb = name.size() >= 3 && ce::EqualsNoCase(name.substr(name.size() - 3), L"cdb");
  return cdb ? kCdbVolumeImage : kDatabaseImage;
}

DatabaseFacts ReadDatabaseFacts(ce::DatabaseStore* store, ce::CEOID oid,
                                const ce::LocaleInfo& locale) {
  DatabaseFacts facts;
  facts.oid = oid;
  ce::CEOIDINFO info;
  // A database deleted since the list was filled ends up here: the caller gets the object id with
  // the other fields empty or 0.
  if (!store || !store->CeOidGetInfo(oid, info)) return facts;
  const ce::CEDBASEINFO& db = info.infDatabase;
  facts.name = db.szDbaseName;
  facts.typeText = DatabaseTypeText(db);
  facts.records = db.wNumRecords;
  facts.size = db.dwSize;
  facts.modified = LastChangeText(db.ftLastModified, locale);
  // The count comes from the store, so it is limited to CEDB_MAXSORTORDER before it is used to
  // index rgSortSpecs.
  const std::size_t count = std::min<std::size_t>(db.wNumSortOrder, ce::CEDB_MAXSORTORDER);
  for (std::size_t i = 0; i < count; ++i) {
    const ce::SORTORDERSPEC& order = db.rgSortSpecs[i];
    // A property id of 0x0001001F splits into property number 1 and value type 0x1F = 31, which
    // TypeName shows as "String".
    facts.sortOrders.push_back(
        {order.propid >> 16, TypeName(order.propid & 0xFFFF), SortStyleText(order.dwFlags)});
  }
  return facts;
}

// The number of fields has to agree with the cells the walk of the same mode adds: two for
// databases, one for volumes.
void SetUpDatabaseColumns(RowModel& model, DatabaseMode mode) {
  if (mode == DatabaseMode::All) {
    model.SetFields({L"Name", L"Size"}, {150, 100});
    model.SetColumnMap({kDatabaseName, kDatabaseSize});
  } else {
    model.SetFields({L"Database Volume"}, {100});
    model.SetColumnMap({kDatabaseName});
  }
}

// Mode, store and locale are kept in the list because DatabaseReportText works from them later.
// Everything from an earlier walk is dropped before the store is tested, so a missing store leaves
// an empty list and not the old rows.
void CollectDatabases(DatabaseList& list, ce::DatabaseStore* store, const ce::LocaleInfo& locale,
                      DatabaseMode mode) {
  list.mode = mode;
  list.store = store;
  list.locale = locale;
  list.model.Clear();
  list.totalSize = 0;
  list.errors.clear();
  if (!store) return;
  if (mode == DatabaseMode::All)
    CollectAll(list, *store);
  else
    CollectVolumes(list, *store);
}

// The columns are set up here because CollectDatabases leaves them alone. The result points into
// `image`, which must stay alive until the report is written.
std::unique_ptr<DatabaseList> CollectDatabaseList(ce::DeviceImage& image, DatabaseMode mode) {
  auto list = std::make_unique<DatabaseList>();
  SetUpDatabaseColumns(list->model, mode);
  CollectDatabases(*list, &image.GetDatabases(), image.Locale(), mode);
  return list;
}

std::wstring DatabaseErrorText(std::wstring_view function, ce::DWORD error) {
  // The cast makes high codes print as negative numbers: 0xFFFFFFFF appears as -1.
  return ce::Format(L"%s failed with error (%ld)", {function, static_cast<std::int32_t>(error)});
}

// Sizes are compared and not subtracted, since an unsigned difference would wrap. With equal sizes
// the name decides, so sizes 10 "b", 10 "a" and 5 "c" sort as c, a, b.
int CompareDatabases(int field, const DatabaseRecord& a, const DatabaseRecord& b) {
  const int byName = ce::CompareNoCase(a.name, b.name);
  if (field != kDatabaseSize || a.size == b.size) return byName;
  return a.size < b.size ? -1 : 1;
}

void SortDatabases(DatabaseRowModel& model, int field, int direction) {
  model.Sort([field](const DatabaseRecord& a,
                     const DatabaseRecord& b) { return CompareDatabases(field, a, b); },
             direction);
}

std::wstring DatabaseCountText(std::size_t rows) {
  return ce::Format(L"%d item(s) found", {static_cast<int>(rows)});
}

std::wstring DatabaseTotalText(std::uint32_t total) {
  return L"Total size: " + FormatSize(total, 1);
}

// Volumes are written straight from the model, as they have no further facts. For databases the
// store is queried once per row, so the report shows their state at the time of saving, in the
// current order of the list.
std::wstring DatabaseReportText(const DatabaseList& list, int format, const std::wstring& title) {
  if (list.mode == DatabaseMode::MountedVolumes)
    return ListReportText(list.model, title, kVolumeRowElement, format, true);
  std::vector<DatabaseFacts> databases;
  databases.reserve(list.model.RowCount());
  for (std::size_t row = 0; row < list.model.RowCount(); ++row) {
    const DatabaseRecord* record = list.model.RecordAt(row);
    // A row without a record is looked up as object id 0, which keeps one report entry per row.
    databases.push_back(ReadDatabaseFacts(list.store, record ? record->oid : 0, list.locale));
  }
  return format == kReportXml ? XmlReport(databases) : HtmlReport(databases, title);
}

}  // namespace korvane
