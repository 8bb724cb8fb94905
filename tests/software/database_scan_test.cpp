// The Databases module's logic: the texts of a database's facts, the walk
// of the object store and of the mounted volumes with its failures, and
// the sorting of the list.
#include "modules/software/database_scan.h"

#include <gtest/gtest.h>

#include "platform/device_json.h"
#include "platform/text.h"

namespace korvane {
namespace {

using ce::DWORD;

// The result is dereferenced without a check, so the text has to be one that ParseUtcTime accepts,
// in the form 2004-05-27T18:02:11Z.
ce::FILETIME Utc(const char* text) { return *ce::ParseUtcTime(text); }
// The second is fixed at 59, so a text that rounded to the minute instead of dropping the seconds
// would show up: 0:30:59 has to read 12:30 AM, not 12:31. The weekday is passed as 0 and plays no
// part in the conversion; a weekday in the expected text comes from the date itself.
ce::FILETIME At(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
                std::uint16_t minute) {
  return *ce::SystemTimeToFileTime({year, month, 0, day, hour, minute, 59, 0});
}

// Record count and change time are the same for each database built here; a test that needs others
// sets them afterwards. Passing std::nullopt as the type makes a database without one, which
// differs from type 0.
ce::DatabaseDesc Db(ce::DWORD oid, const wchar_t* name, ce::DWORD size,
                    std::optional<DWORD> type = 7) {
  ce::DatabaseDesc d;
  d.oid = oid;
  d.name = name;
  d.size = size;
  d.type = type;
  d.records = 3;
  d.last_change = Utc("2004-05-27T18:02:11Z");
  return d;
}

TEST(DatabaseTextTest, TypeNamesOfTheValueTypes) {
  const struct {
    DWORD type;
    const wchar_t* name;
  } cases[] = {
      {0, L"Unspecified"}, {2, L"Short"},     {3, L"Int"},   {18, L"UShort"}, {19, L"UInt"},
      {31, L"String"},     {64, L"FileTime"}, {65, L"Blob"}, {1, L""},        {11, L"" /*bool*/},
      {66, L""},           {0xFFFF, L""},
  };
  // The failing type number is printed, because several rows expect the same empty name and could
  // not be told apart by the texts.
  for (const auto& c : cases) EXPECT_EQ(TypeName(c.type), c.name) << c.type;
}

// The flags are separate bits and their texts are joined with one space from the lowest bit up: 6
// is 2 + 4, so "Case Insensitive" comes before "Unknown First". An unknown bit is ignored without
// spoiling the rest, as 0x9 is 8 + 1 and still gives "Descending".
TEST(DatabaseTextTest, SortStyleNamesEachFlagInOrder) {
  const struct {
    DWORD flags;
    const wchar_t* text;
  } cases[] = {
      {0, L""},
      {1, L"Descending"},
      {2, L"Case Insensitive"},
      {4, L"Unknown First"},
      {3, L"Descending Case Insensitive"},
      {6, L"Case Insensitive Unknown First"},
      {7, L"Descending Case Insensitive Unknown First"},
      {8, L""},  // no such flag
      {0x9, L"Descending"},
  };
  for (const auto& c : cases) EXPECT_EQ(SortStyleText(c.flags), c.text) << c.flags;
}

TEST(DatabaseTextTest, LastChangeInTheLocalesLongDateAndShortTime) {
  const ce::LocaleInfo us;
  const struct {
    ce::FILETIME time;
    const wchar_t* text;
  } cases[] = {
      {Utc("2004-05-27T18:02:11Z"), L"Thursday, May 27, 2004 6:02 PM"},
      {At(2004, 1, 6, 0, 30), L"Tuesday, January 06, 2004 12:30 AM"},
      {At(9999, 12, 31, 23, 59), L"Friday, December 31, 9999 11:59 PM"},
      // After the year 9999, and times that do not convert at all.
      {At(10000, 1, 1, 0, 0), L""},
      {At(30827, 12, 31, 23, 59), L""},
      {ce::FILETIME::FromValue(0x7FFFFFFFFFFFFFFFull), L""},
      {ce::FILETIME::FromValue(0x8000000000000000ull), L""},
      {ce::FILETIME::FromValue(~0ull), L""},
  };
  // The raw 64-bit value is printed on failure, since the times beyond the range have no readable
  // text to show.
  for (const auto& c : cases) EXPECT_EQ(LastChangeText(c.time, us), c.text) << c.time.Value();

  // Only the names this one date needs are replaced. Index 4 is Thursday counted from Sunday as 0,
  // and May counted from January as 0. The time format has seconds but the expected text ends at
  // 18:02, so the seconds are taken out of the locale's own format.
  ce::LocaleInfo german;
  german.long_date = L"dddd, d. MMMM yyyy";
  german.time_format = L"HH:mm:ss";
  german.day_names[4] = L"Donnerstag";
  german.month_names[4] = L"Mai";
  EXPECT_EQ(LastChangeText(Utc("2004-05-27T18:02:11Z"), german), L"Donnerstag, 27. Mai 2004 18:02");
}

TEST(DatabaseTextTest, TypeTextOnlyWhenMarkedValid) {
  ce::CEDBASEINFO info;
  // The largest 32-bit value shows that the type is printed as unsigned; a signed conversion would
  // give -1.
  info.dwDbaseType = 4294967295u;
  info.dwFlags = ce::CEDB_VALIDNAME;
  EXPECT_EQ(DatabaseTypeText(info), L"");
  info.dwFlags |= ce::CEDB_VALIDTYPE;
  EXPECT_EQ(DatabaseTypeText(info), L"4294967295");
  // The flag decides, not the value: a type of 0 that is marked valid is still printed.
  info.dwDbaseType = 0;
  EXPECT_EQ(DatabaseTypeText(info), L"0");
}

// The last three characters are compared without regard to case, and no dot is asked for, so the
// bare "cdb" matches. Names shorter than three characters, such as "db" and the empty one, must
// fall through to the ordinary image without reading before their start.
TEST(DatabaseTextTest, VolumesEndingInCdbHaveTheirOwnImage) {
  for (const wchar_t* name : {L"\\Backup\\Contacts.cdb", L"\\B\\CALENDAR.CDB", L"cdb", L"x.cDb"})
    EXPECT_EQ(VolumeImage(name), kCdbVolumeImage) << ce::WideToUtf8(name);
  for (const wchar_t* name : {L"\\pim.vol", L"\\a.cdb2", L"db", L"", L"\\x.cd"})
    EXPECT_EQ(VolumeImage(name), kDatabaseImage) << ce::WideToUtf8(name);
}

// 1536 bytes are 1.5 times 1024, hence "1.5 KB"; a total of 0 stays in bytes. The error text is
// built from the name of the call and its code in decimal.
TEST(DatabaseTextTest, LabelsBelowTheList) {
  EXPECT_EQ(DatabaseCountText(0), L"0 item(s) found");
  EXPECT_EQ(DatabaseCountText(12), L"12 item(s) found");
  EXPECT_EQ(DatabaseTotalText(0), L"Total size: 0 bytes");
  EXPECT_EQ(DatabaseTotalText(1536), L"Total size: 1.5 KB");
  EXPECT_EQ(DatabaseErrorText(L"CeOidGetInfo", 87), L"CeOidGetInfo failed with error (87)");
}

// An object store of three databases and two volumes, with the faults a
// test puts in place.
class DatabaseWalkTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a test may change m_desc freely before it
  // calls Store. The sizes are picked for their texts: 61440 is 60 KB, 143360 is 140 KB and 512
  // stays in bytes.
  DatabaseWalkTest() {
    ce::DatabasesDesc d;
    d.object_store = {Db(0x101, L"Contacts Database", 61440), Db(0x102, L"pmailMsgs", 143360),
                      Db(0x103, L"clipboard", 512)};
    d.volumes = {{L"\\Storage Card\\Contacts.CDB", {}}, {L"\\My Documents\\Survey.vol", {}}};
    m_desc = d;
  }
  // Each call replaces the store, so a reference or pointer from an earlier call is dead
  // afterwards. Passing std::nullopt gives a store without databases, on which even starting a
  // search fails.
  ce::DatabaseStore& Store(std::optional<ce::DatabasesDesc> desc) {
    m_store = std::make_unique<ce::DatabaseStore>(std::move(desc), m_faults);
    return *m_store;
  }
  ce::DatabaseStore& Store() { return Store(m_desc); }
  // The columns are set up before the rows are gathered, and both steps get the same mode, because
  // the mode decides how many columns there are. The store may be null.
  DatabaseList Collect(ce::DatabaseStore* store, DatabaseMode mode) {
    DatabaseList list;
    SetUpDatabaseColumns(list.model, mode);
    CollectDatabases(list, store, m_locale, mode);
    return list;
  }
  // Reads the first column in the present row order, so the same helper checks the walk order and
  // the result of a sort.
  static std::vector<std::wstring> Names(const DatabaseList& list) {
    std::vector<std::wstring> names;
    for (std::size_t r = 0; r < list.model.RowCount(); ++r)
      names.push_back(list.model.CellText(r, 0));
    return names;
  }
  // Replaces the whole table, so just one query is faulty at a time. The last argument is the
  // number of calls that still succeed: with CeOidGetInfo and 2, two databases are read and the
  // third fails.
  void Fault(const char* query, DWORD error, DWORD after) {
    m_faults.Replace({{query, ce::FaultDesc{error, after}}});
  }

  ce::DatabasesDesc m_desc;
  ce::FaultTable m_faults;
  ce::LocaleInfo m_locale;
  // Declared after m_faults and therefore destroyed before it, so the fault table outlives the
  // store that was built with it.
  std::unique_ptr<ce::DatabaseStore> m_store;
};

TEST_F(DatabaseWalkTest, ListsEveryDatabaseWithItsSizeAndTheTotal) {
  const DatabaseList list = Collect(&Store(), DatabaseMode::All);
  EXPECT_TRUE(list.errors.empty());
  EXPECT_EQ(list.model.ColumnCount(), 2u);
  EXPECT_EQ(list.model.ColumnTitle(0), L"Name");
  EXPECT_EQ(list.model.ColumnTitle(1), L"Size");
  EXPECT_EQ(Names(list),
            (std::vector<std::wstring>{L"Contacts Database", L"pmailMsgs", L"clipboard"}));
  // The cells hold formatted text: 61440 / 1024 = 60 and 143360 / 1024 = 140, while 512 is below
  // one KB.
  EXPECT_EQ(list.model.CellText(0, 1), L"60 KB");
  EXPECT_EQ(list.model.CellText(1, 1), L"140 KB");
  EXPECT_EQ(list.model.CellText(2, 1), L"512 bytes");
  EXPECT_EQ(list.totalSize, 61440u + 143360u + 512u);
  for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(list.model.RowImage(r), kDatabaseImage);
  // The record keeps the plain byte count and the object id beside the texts; sorting by size and
  // reading the facts again depend on these, not on the cells.
  const DatabaseRecord* record = list.model.RecordAt(1);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->oid, 0x102u);
  EXPECT_EQ(record->size, 143360u);
  EXPECT_EQ(record->name, L"pmailMsgs");
}

TEST_F(DatabaseWalkTest, TotalWrapsAtThirtyTwoBits) {
  // 0xFFFFFF00 + 0x200 is 0x100000100; keeping the low 32 bits leaves 0x100.
  m_desc.object_store = {Db(1, L"a", 0xFFFFFF00u), Db(2, L"b", 0x200u)};
  EXPECT_EQ(Collect(&Store(), DatabaseMode::All).totalSize, 0x100u);
}

TEST_F(DatabaseWalkTest, FailuresKeepTheRowsGatheredAndSayWhy) {
  const struct {
    const char* query;
    DWORD error;
    DWORD after;
    std::size_t rows;
    const wchar_t* message;
  } cases[] = {
      {"CeFindFirstDatabase", 5, 0, 0, L"CeFindFirstDatabase failed with error (5)"},
      // The walk stops at the database that cannot be read; its message is
      // the only one.
      {"CeOidGetInfo", 87, 2, 2, L"CeOidGetInfo failed with error (87)"},
      {"CeOidGetInfo", 87, 0, 0, L"CeOidGetInfo failed with error (87)"},
      // A search that ends on anything but "no more items".
      {"CeFindNextDatabase", 1, 1, 1, L"CeFindFirstDatabase failed with error (1)"},
  };
  for (const auto& c : cases) {
    // The fault is put in place before the store is built, and each case gets a new store, so
    // calls counted in one case do not carry over to the next.
    Fault(c.query, c.error, c.after);
    const DatabaseList list = Collect(&Store(), DatabaseMode::All);
    EXPECT_EQ(list.model.RowCount(), c.rows) << c.query;
    // Comparing the whole vector also proves that there is exactly one message, even where rows
    // were gathered before the failure.
    EXPECT_EQ(list.errors, std::vector<std::wstring>{c.message}) << c.query;
  }
  // An image without databases: the search cannot start.
  m_faults.Replace({});
  // The fault table has just been emptied, so error 50 comes from the store itself and not from
  // the last case above.
  const DatabaseList none = Collect(&Store(std::nullopt), DatabaseMode::All);
  EXPECT_EQ(none.model.RowCount(), 0u);
  EXPECT_EQ(none.errors, std::vector<std::wstring>{L"CeFindFirstDatabase failed with error (50)"});
  // Without a device there is nothing to walk and nothing to say.
  EXPECT_TRUE(Collect(nullptr, DatabaseMode::All).errors.empty());
}

TEST_F(DatabaseWalkTest, MountedVolumesAreNamesOnly) {
  const DatabaseList list = Collect(&Store(), DatabaseMode::MountedVolumes);
  EXPECT_EQ(list.mode, DatabaseMode::MountedVolumes);
  EXPECT_EQ(list.model.ColumnCount(), 1u);
  EXPECT_EQ(list.model.ColumnTitle(0), L"Database Volume");
  EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"\\Storage Card\\Contacts.CDB",
                                                    L"\\My Documents\\Survey.vol"}));
  EXPECT_EQ(list.model.RowImage(0), kCdbVolumeImage);
  EXPECT_EQ(list.model.RowImage(1), kDatabaseImage);
  // A volume has no object id or size of its own in this list, so both stay 0 and add nothing to
  // the total.
  EXPECT_EQ(list.model.RecordAt(0)->oid, 0u);
  EXPECT_EQ(list.model.RecordAt(0)->size, 0u);
  EXPECT_EQ(list.totalSize, 0u);
  EXPECT_TRUE(list.errors.empty());
  // No volumes without databases; the volume walk has no message.
  const DatabaseList none = Collect(&Store(std::nullopt), DatabaseMode::MountedVolumes);
  EXPECT_EQ(none.model.RowCount(), 0u);
  EXPECT_TRUE(none.errors.empty());
}

TEST_F(DatabaseWalkTest, NamesSortWithoutCaseAndSizesAsNumbers) {
  // An ordinal sort would put "Delta" before "beta", so the mixed case tells the two rules apart.
  // Two databases share the size 1024 to bring the tie rule into play.
  m_desc.object_store = {Db(1, L"beta", 2048), Db(2, L"Alpha", 1024), Db(3, L"gamma", 1024),
                         Db(4, L"Delta", 100000)};
  DatabaseList list = Collect(&Store(), DatabaseMode::All);
  // Direction -1 sorts upwards and 1 downwards.
  SortDatabases(list.model, kDatabaseName, -1);
  EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"Alpha", L"beta", L"Delta", L"gamma"}));
  SortDatabases(list.model, kDatabaseName, 1);
  EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"gamma", L"Delta", L"beta", L"Alpha"}));
  // Equal sizes fall back to the names; "97.7 KB" is the largest, not
  // the first by its text.
  SortDatabases(list.model, kDatabaseSize, -1);
  EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"Alpha", L"gamma", L"beta", L"Delta"}));
  // Downwards is the exact reverse, ties included: "gamma" now stands before "Alpha" although both
  // are 1024 bytes.
  SortDatabases(list.model, kDatabaseSize, 1);
  EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"Delta", L"beta", L"gamma", L"Alpha"}));
  EXPECT_EQ(list.model.RecordAt(0)->oid, 4u);  // records travel with their rows
}

TEST_F(DatabaseWalkTest, FactsAreReadAgainFromTheStore) {
  ce::DatabaseDesc d = Db(0x101, L"Contacts Database", 61440, 24);
  d.records = 148;
  // The upper 16 bits of each id are the property number and the lower 16 its value type:
  // 0x4013001F is number 0x4013 with type 0x1F = 31, a string. 0x0002000B has type 11, which
  // TypeName has no name for.
  d.sort_orders = {{0x4013001F, 2}, {0x0002000B, 3}, {0x00170013, 0}};
  m_desc.object_store = {d, Db(0x102, L"untyped", 10, std::nullopt)};
  ce::DatabaseStore& store = Store();
  const DatabaseFacts facts = ReadDatabaseFacts(&store, 0x101, m_locale);
  EXPECT_EQ(facts.name, L"Contacts Database");
  EXPECT_EQ(facts.oid, 0x101u);
  EXPECT_EQ(facts.typeText, L"24");
  EXPECT_EQ(facts.records, 148u);
  EXPECT_EQ(facts.size, 61440u);
  EXPECT_EQ(facts.modified, L"Thursday, May 27, 2004 6:02 PM");
  // A fatal check, because the lines below index the vector and would read past its end if an
  // entry were missing.
  ASSERT_EQ(facts.sortOrders.size(), 3u);
  EXPECT_EQ(facts.sortOrders[0].number, 0x4013u);
  EXPECT_EQ(facts.sortOrders[0].typeName, L"String");
  EXPECT_EQ(facts.sortOrders[0].style, L"Case Insensitive");
  EXPECT_EQ(facts.sortOrders[1].number, 2u);
  EXPECT_EQ(facts.sortOrders[1].typeName, L"");
  EXPECT_EQ(facts.sortOrders[1].style, L"Descending Case Insensitive");
  EXPECT_EQ(facts.sortOrders[2].style, L"");
  EXPECT_EQ(ReadDatabaseFacts(&store, 0x102, m_locale).typeText, L"");

  // A database that cannot be read keeps only its object id.
  for (ce::CEOID oid : {0x999u, 0u}) {
    // The id asked for is handed back even when nothing is found, here for an id that is not in
    // the store and for 0, so the caller can still show which object it was.
    const DatabaseFacts gone = ReadDatabaseFacts(&store, oid, m_locale);
    EXPECT_EQ(gone.oid, oid);
    EXPECT_EQ(gone.name, L"");
    EXPECT_EQ(gone.records, 0u);
    EXPECT_EQ(gone.size, 0u);
    EXPECT_EQ(gone.modified, L"");
    EXPECT_TRUE(gone.sortOrders.empty());
  }
  EXPECT_EQ(ReadDatabaseFacts(nullptr, 0x101, m_locale).name, L"");
}

}  // namespace
}  // namespace korvane
