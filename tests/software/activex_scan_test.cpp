// The registered controls: the walk of HKEY_CLASSES_ROOT\CLSID with its
// buffer limits, where server files are found, the comparators of the six
// columns, the Properties path and the report.
#include "modules/software/activex_scan.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>

#include "framework/column_set.h"
#include "modules/software/software_modules.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "report/report_writer.h"
#include "software_fixture.h"

namespace korvane::test {
namespace {

using ce::RootKey;
using Names = std::vector<std::wstring>;

// One class as registration writes it: the default value of the class key
// (none when absent), the "Control" subkey, and subkeys with their default
// values (a subkey mapped to nullopt exists without a value).
struct ClassEntry {
  std::wstring id;
  std::optional<std::wstring> name;
  bool control = true;
  std::map<std::wstring, std::optional<std::wstring>> subkeys;
};

// Tests register their classes first and then call Collect, which reads the registry and the image
// as they stand at that moment. Each test gets its own fixture object, so classes, files and
// totals do not carry over from one test to the next.
class ActiveXScanTest : public ::testing::Test {
 protected:
  void Register(const ClassEntry& entry) {
    const std::wstring base = L"CLSID\\" + entry.id;
    ce::RegKey key;
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // with the class missing.
    ASSERT_EQ(m_registry.CreateKey(RootKey::ClassesRoot, base, key), ce::ERROR_SUCCESS);
    // The name has to be written before the next line, which reuses the same key object for the
    // "Control" subkey. After that, the default value would land on the subkey and the class would
    // have no name.
    if (entry.name) m_registry.SetString(key, L"", *entry.name);
    if (entry.control) m_registry.CreateKey(RootKey::ClassesRoot, base + L"\\Control", key);
    for (const auto& [sub, value] : entry.subkeys) {
      ce::RegKey subkey;
      // The path is built on a copy of base, because append changes the string it is called on and
      // the next subkey needs the plain class path again.
      m_registry.CreateKey(RootKey::ClassesRoot, std::wstring(base).append(L"\\").append(sub),
                           subkey);
      if (value) m_registry.SetString(subkey, L"", *value);
    }
  }
  // Columns come before rows, as the rows are filled in for the fields set up here. Without an
  // argument the icon source is empty, which is how the report collects.
  void Collect(const ActiveXIconSource& icons = {}) {
    SetUpActiveXColumns(m_list.model, kDefaultColumnOrder);
    CollectActiveX(m_list, &m_registry, &m_image.Fs(), icons);
  }
  // Gives the displayed text of one field for every row, top to bottom, so a single comparison
  // checks both the values and the row order. Sizes come out formatted; Record gives the raw
  // number.
  Names Column(int field) const {
    Names out;
    for (std::size_t r = 0; r < m_list.model.RowCount(); ++r)
      out.push_back(m_list.model.FieldText(r, static_cast<std::size_t>(field)));
    return out;
  }
  // Throws on a bad row because ASSERT cannot be used in a function that returns a value. The
  // reference points into the model and is good only while that row exists.
  const ActiveXRecord& Record(std::size_t row) const {
    const ActiveXRecord* record = m_list.model.RecordAt(row);
    if (!record) throw std::out_of_range("no ActiveX record at that row");  // fails the test
    return *record;
  }

  ce::Registry m_registry;
  TempImage m_image;
  ActiveXList m_list;
};

TEST_F(ActiveXScanTest, ListsNamedControlsInEnumerationOrder) {
  m_image.Write(L"\\Program Files\\Maker\\full.dll", 3000);
  m_image.Write(L"\\Windows\\bare.ocx", 700);
  Register({L"{B-FULL}",
            L"Full Control",
            true,
            {{L"InprocServer32", L"\\Program Files\\Maker\\full.dll"},
             {L"ProgID", L"Maker.Full.1"},
             {L"Version", L"1.0"}}});
  Register({L"{C-BARE}", L"Bare Control", true, {{L"InprocServer32", L"bare.ocx"}}});
  // Listed after one that has them all: nothing carries over.
  Register({L"{D-NONE}", L"No Server", true, {}});
  Register({L"{E-GONE}", L"Gone Server", true, {{L"InprocServer32", L"gone.ocx"}}});
  // No default value at all keeps a class out of the list, whereas {G-EMPTY} below has an empty
  // one and stays in with an empty name.
  Register({L"{A-NONAME}", std::nullopt, true, {{L"InprocServer32", L"bare.ocx"}}});
  // A class without the "Control" subkey is not listed, even though it has a name and a server
  // that exists.
  Register({L"{F-PLAIN}", L"Plain Class", false, {{L"InprocServer32", L"bare.ocx"}}});
  // Keys without values read as empty text.
  Register(
      {L"{G-EMPTY}",
       L"",
       true,
       {{L"InprocServer32", std::nullopt}, {L"ProgID", std::nullopt}, {L"Version", std::nullopt}}});
  Collect();

  EXPECT_EQ(Column(kActiveXName),
            (Names{L"Full Control", L"Bare Control", L"No Server", L"Gone Server", L""}));
  EXPECT_EQ(Column(kActiveXClassId),
            (Names{L"{B-FULL}", L"{C-BARE}", L"{D-NONE}", L"{E-GONE}", L"{G-EMPTY}"}));
  EXPECT_EQ(Column(kActiveXProgId), (Names{L"Maker.Full.1", L"", L"", L"", L""}));
  EXPECT_EQ(Column(kActiveXVersion), (Names{L"1.0", L"", L"", L"", L""}));
  EXPECT_EQ(Column(kActiveXLocation),
            (Names{L"\\Program Files\\Maker\\full.dll", L"\\Windows\\bare.ocx", L"",
                   L"\\Windows\\gone.ocx", L""}));
  // Sizes from 1024 bytes up are shown in KB with one decimal: 3000 / 1024 = 2.93 gives "2.9 KB",
  // while 700 stays in bytes. A server that is missing or not registered counts as 0.
  EXPECT_EQ(Column(kActiveXSize),
            (Names{L"2.9 KB", L"700 bytes", L"0 bytes", L"0 bytes", L"0 bytes"}));
  EXPECT_EQ(Record(1).size, 700u);
  // Each control's size once, the bare name's \Windows file included.
  EXPECT_EQ(m_list.totalSize, 3700u);
}

TEST_F(ActiveXScanTest, BufferLimitsOfTheWalk) {
  // 99 characters and the NUL fit 200 bytes; 100 do not. The same for
  // the version's 128 bytes and the name's and server's 520.
  const std::wstring progId(99, L'p'), longProgId(100, L'p');
  // Two bytes per character: 128 bytes hold 64, which leaves 63 beside the NUL.
  const std::wstring version(63, L'v'), longVersion(64, L'v');
  // The backslash and 259 letters make 260 characters. That is one more than the 259 that fit 520
  // bytes with the NUL.
  const std::wstring longServer = L"\\" + std::wstring(259, L's');
  Register(
      {L"{1-FITS}", std::wstring(259, L'n'), true, {{L"ProgID", progId}, {L"Version", version}}});
  Register({L"{2-LONG}",
            L"Long",
            true,
            {{L"ProgID", longProgId}, {L"Version", longVersion}, {L"InprocServer32", longServer}}});
  // A name that is too long drops the whole class, unlike the other values, which only leave their
  // own field empty. That is why two rows are expected from three classes.
  Register({L"{3-LONGNAME}", std::wstring(260, L'n'), true, {}});
  Collect();

  ASSERT_EQ(m_list.model.RowCount(), 2u);
  EXPECT_EQ(Record(0).progId, progId);
  EXPECT_EQ(Record(0).version, version);
  EXPECT_EQ(Record(1).progId, L"");
  EXPECT_EQ(Record(1).version, L"");
  EXPECT_EQ(Record(1).location, L"");
}

TEST_F(ActiveXScanTest, AClassIdLongerThanTheBufferEndsTheWalk) {
  // 199 characters and the NUL fill the buffer; the walk stops at 200,
  // and the classes after it in enumeration order are not reached.
  Register({L"{A}", L"First", true, {}});
  // "{B", 196 letters and "}" make 199 characters, the longest id that fits. The next class has
  // one letter more and reaches 200.
  Register({L"{B" + std::wstring(196, L'x') + L"}", L"Fits", true, {}});
  Register({L"{C" + std::wstring(197, L'x') + L"}", L"Too Long", true, {}});
  Register({L"{D}", L"After", true, {}});
  Collect();
  EXPECT_EQ(Column(kActiveXName), (Names{L"First", L"Fits"}));
}

TEST_F(ActiveXScanTest, WithoutTheClsidKeyTheListIsEmpty) {
  // A leftover total from an earlier run, to show that collecting resets it even when there is
  // nothing to walk.
  m_list.totalSize = 5;
  Collect();
  EXPECT_EQ(m_list.model.RowCount(), 0u);
  EXPECT_EQ(m_list.totalSize, 0u);
  // Neither a registry nor a file system is required: null for both gives an empty list.
  CollectActiveX(m_list, nullptr, nullptr);
  EXPECT_EQ(m_list.model.RowCount(), 0u);
}

TEST_F(ActiveXScanTest, IconsOnlyForNonEmptyDefaultIcons) {
  Register({L"{1}",
            L"With Icon",
            true,
            {{L"InprocServer32", L"a.ocx"}, {L"DefaultIcon", L"a.ocx,-101"}}});
  Register({L"{2}", L"Empty Icon", true, {{L"DefaultIcon", L""}}});
  Register({L"{3}", L"Icon Key Only", true, {{L"DefaultIcon", std::nullopt}}});
  Register({L"{4}", L"No Icon", true, {}});
  std::vector<std::pair<std::wstring, std::wstring>> asked;
  std::vector<std::pair<std::wstring, bool>> looked;  // path, found
  ce::HostFileSystem& fs = m_image.Fs();
  SetUpActiveXColumns(m_list.model, kDefaultColumnOrder);
  CollectActiveX(m_list, &m_registry, &fs,
                 [&](const std::wstring& server, const std::wstring& icon,
                     std::span<const FileLookup> lookups) {
                   asked.emplace_back(server, icon);
                   // The image holds no a.ocx, so both attempts are handed over as failures: first
                   // the path as registered, then the one under \Windows.
                   for (const FileLookup& l : lookups) {
                     EXPECT_EQ(l.fs, &fs);
                     looked.emplace_back(l.path, l.data.has_value());
                   }
                   return 7;
                 });
  // The server path as read, not the location found for it.
  EXPECT_EQ(asked, (std::vector<std::pair<std::wstring, std::wstring>>{{L"a.ocx", L"a.ocx,-101"}}));
  // The icon source is handed the lookups that located the server.
  EXPECT_EQ(looked, (std::vector<std::pair<std::wstring, bool>>{{L"a.ocx", false},
                                                                {L"\\Windows\\a.ocx", false}}));
  ASSERT_EQ(m_list.model.RowCount(), 4u);
  // The number the icon source returned becomes the row's image. The other rows never reach the
  // source, as the single entry in asked shows, and keep image 0.
  EXPECT_EQ(m_list.model.RowImage(0), 7);
  for (std::size_t r = 1; r < 4; ++r) EXPECT_EQ(m_list.model.RowImage(r), 0) << r;
  // Without an icon source (the report) every row has the default icon.
  Collect();
  EXPECT_EQ(m_list.model.RowImage(0), 0);
}

TEST(ActiveXLocationTest, WhereTheServerFileIsFound) {
  TempImage image;
  image.Write(L"\\Windows\\shared.dll", 100);
  image.Write(L"\\Program Files\\App\\own.dll", 250);
  image.Write(L"\\root.ocx", 40);
  // The same name as the file in the root but another size, so the size in the result tells which
  // of the two was found.
  image.Write(L"\\Windows\\root.ocx", 90);
  // Would match the pattern "x?.dll" in the last case. The size of 0 expected there shows that the
  // name is taken literally.
  image.Write(L"\\Windows\\x1.dll", 10);
  image.MakeFolder(L"\\Windows\\Folder.dll");
  struct Case {
    const wchar_t* server;
    const wchar_t* location;
    std::uint32_t size;
  };
  // The path is tried as registered and kept in that spelling when a file is there. Otherwise
  // "\Windows\" is put in front of the whole text, whether or not a file exists there. Nothing is
  // normalised, so "\Gone\x.dll" becomes "\Windows\\Gone\x.dll" with two backslashes. An empty
  // server stays empty instead of turning into the folder.
  const Case cases[] = {
      {L"", L"", 0},
      {L"\\Program Files\\App\\own.dll", L"\\Program Files\\App\\own.dll", 250},
      {L"\\WINDOWS\\SHARED.DLL", L"\\WINDOWS\\SHARED.DLL", 100},  // as registered
      {L"shared.dll", L"\\Windows\\shared.dll", 100},
      {L"missing.dll", L"\\Windows\\missing.dll", 0},
      // A path without a leading "\" starts at the root, so a bare name
      // found there is kept as it is.
      {L"root.ocx", L"root.ocx", 40},
      {L"\\Gone\\x.dll", L"\\Windows\\\\Gone\\x.dll", 0},
      // A folder is not a server file; nor does a pattern name one.
      {L"\\Windows\\Folder.dll", L"\\Windows\\\\Windows\\Folder.dll", 0},
      {L"x?.dll", L"\\Windows\\x?.dll", 0},
  };
  ce::FileSystem& fs = image.Fs();
  for (const Case& c : cases) {
    const ServerLocation found = LocateServer(&fs, c.server);
    EXPECT_EQ(found.location, c.location) << ce::WideToUtf8(c.server);
    EXPECT_EQ(found.size, c.size) << ce::WideToUtf8(c.server);
  }
  // Without a file system no lookup can succeed, so the result is the same as for a missing file.
  EXPECT_EQ(LocateServer(nullptr, L"a.dll").location, L"\\Windows\\a.dll");
}

// A bare name gets the lower-case "\windows\" prefix, and a location that starts with a backslash
// passes unchanged. Empty stays empty, so a control without a server does not end up with the
// folder's path.
TEST(ActiveXLocationTest, PropertiesPathOfALocation) {
  EXPECT_EQ(ActiveXPropertiesPath(L"root.ocx"), L"\\windows\\root.ocx");
  EXPECT_EQ(ActiveXPropertiesPath(L"\\Windows\\a.dll"), L"\\Windows\\a.dll");
  EXPECT_EQ(ActiveXPropertiesPath(L""), L"");
}

ActiveXRecord Rec(std::wstring name, std::wstring progId = L"", std::wstring classId = L"",
                  std::wstring location = L"", std::wstring version = L"", std::uint32_t size = 0) {
  // The values are matched to the record's members by position. Five of them are strings, so
  // swapping two members in the record would still compile and mix up the fields here.
  return {std::move(name),     std::move(progId),  std::move(classId),
          std::move(location), std::move(version), size};
}

// Reduces a comparison to -1, 0 or 1, since only the sign of the comparator's result matters.
int Sign(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

TEST(ActiveXCompareTest, EachColumnsOrder) {
  struct Case {
    int field;
    ActiveXRecord a, b;
    int expected;
    const char* why;
  };
  // Text columns compare by UTF-16 code unit: Z (0x5A) sorts before a (0x61), and "10.0" before
  // "9.0" because 1 is below 9. On a tie, only ProgID and size go on to compare the names, and
  // they ignore case there; class id, location and version report equal even when the names
  // differ.
  const Case cases[] = {
      {kActiveXName, Rec(L"Zeta"), Rec(L"alpha"), -1, "capital Z before small a"},
      {kActiveXName, Rec(L"Same"), Rec(L"Same"), 0, "equal names"},
      {kActiveXName, Rec(L"same"), Rec(L"Same"), 1, "case matters"},
      {kActiveXName, Rec(L"ab"), Rec(L"abc"), -1, "a prefix first"},
      // U+1F600 is a surrogate pair (D83D DE00), below U+FF21 in UTF-16.
      {kActiveXName, Rec(L"\U0001F600"), Rec(L"\uFF21"), -1, "code units, not code points"},
      {kActiveXProgId, Rec(L"b", L"B.1"), Rec(L"a", L"a.1"), -1, "ProgID by code units"},
      {kActiveXProgId, Rec(L"abc", L"X.1"), Rec(L"ABD", L"X.1"), -1, "equal ProgIDs: names"},
      {kActiveXProgId, Rec(L"Abc", L"X.1"), Rec(L"abc", L"X.1"), 0, "names without case"},
      {kActiveXClassId, Rec(L"a", L"", L"{a}"), Rec(L"b", L"", L"{B}"), 1, "ClassID by code units"},
      {kActiveXClassId, Rec(L"a", L"", L"{X}"), Rec(L"b", L"", L"{X}"), 0, "no name fallback"},
      {kActiveXLocation, Rec(L"a", L"", L"", L"\\windows\\a"), Rec(L"b", L"", L"", L"\\Windows\\a"),
       1, "Location by code units"},
      {kActiveXLocation, Rec(L"a", L"", L"", L"x"), Rec(L"b", L"", L"", L"x"), 0, "no fallback"},
      {kActiveXVersion, Rec(L"a", L"", L"", L"", L"10.0"), Rec(L"b", L"", L"", L"", L"9.0"), -1,
       "versions as text"},
      {kActiveXVersion, Rec(L"a", L"", L"", L"", L"1"), Rec(L"b", L"", L"", L"", L"1"), 0,
       "no fallback"},
      {kActiveXSize, Rec(L"a", L"", L"", L"", L"", 9), Rec(L"b", L"", L"", L"", L"", 10), -1,
       "sizes as numbers"},
      {kActiveXSize, Rec(L"b", L"", L"", L"", L"", 0xFFFFFFFF), Rec(L"a", L"", L"", L"", L"", 1), 1,
       "unsigned sizes"},
      {kActiveXSize, Rec(L"beta", L"", L"", L"", L"", 5), Rec(L"Alpha", L"", L"", L"", L"", 5), 1,
       "equal sizes: names without case"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(CompareActiveX(c.field, c.a, c.b)), c.expected) << c.why;
    // Swapping the arguments must flip the sign, and a tie must stay 0. A sort needs this
    // consistency to give a defined order.
    EXPECT_EQ(Sign(CompareActiveX(c.field, c.b, c.a)), -c.expected) << c.why << " (swapped)";
  }
}

TEST(ActiveXCompareTest, SortingKeepsTiesInTheirOrder) {
  ActiveXRowModel model;
  SetUpActiveXColumns(model, kDefaultColumnOrder);
  for (const auto& [name, size] : std::vector<std::pair<std::wstring, std::uint32_t>>{
           {L"beta", 5}, {L"Zulu", 1}, {L"alpha", 5}, {L"Alpha", 5}}) {
    auto record = std::make_unique<ActiveXRecord>(Rec(name, L"", L"", L"", L"", size));
    // The model takes over the record. Only the first field gets a text, which is enough because
    // sorting and the checks below use the record itself.
    model.AddRecord(std::move(record), {name});
  }
  auto names = [&] {
    Names out;
    for (std::size_t r = 0; r < model.RowCount(); ++r) out.push_back(model.RecordAt(r)->name);
    return out;
  };
  // Direction -1 sorts ascending and 1 descending.
  SortActiveX(model, kActiveXName, -1);
  EXPECT_EQ(names(), (Names{L"Alpha", L"Zulu", L"alpha", L"beta"}));
  SortActiveX(model, kActiveXName, 1);
  EXPECT_EQ(names(), (Names{L"beta", L"alpha", L"Zulu", L"Alpha"}));
  // alpha and Alpha are the same name without case: they keep their order.
  SortActiveX(model, kActiveXSize, -1);
  // The rows come in as beta, alpha, Zulu, Alpha from the descending sort. Zulu leads with size 1;
  // the other three have size 5 and go by name without case, so alpha and Alpha tie ahead of beta.
  // An unstable sort could swap those two.
  EXPECT_EQ(names(), (Names{L"Zulu", L"alpha", L"Alpha", L"beta"}));
}

TEST_F(ActiveXScanTest, ReportFollowsTheStoredColumnOrder) {
  m_image.Write(L"\\Windows\\a&b.ocx", 10);
  Register({L"{1}",
            L"A&B <Grid>",
            true,
            {{L"InprocServer32", L"a&b.ocx"}, {L"ProgID", L"AB.\"Grid\""}}});
  ce::RegKey settings;
  m_registry.CreateKey(RootKey::CurrentUser, L"Software\\Brellwick\\Korvane\\Settings", settings);
  // Each digit is a column number in display order: 5 puts the size first, then 0 to 4 follow as
  // name, ProgID, class id, location and version.
  m_registry.SetString(settings, L"ac", L"501234");
  const std::string before = m_registry.ExportText();

  // Not the fixture's Collect, which sets up the default order: this call takes the column order
  // from the stored setting.
  const auto list = CollectActiveXList(&m_registry, &m_image.Fs());
  ASSERT_EQ(list->model.RowCount(), 1u);
  EXPECT_EQ(list->totalSize, 10u);
  const ModuleReport& report = ActiveXModule().report;
  const std::wstring xml = report.write(*list, kReportXml, L"Registered ActiveX Control");
  EXPECT_NE(xml.find(L"<row size=\"10 bytes\" name=\"A&amp;B &lt;Grid&gt;\" "
                     L"progid=\"AB.&quot;Grid&quot;\" classid=\"{1}\" "
                     L"location=\"\\Windows\\a&amp;b.ocx\" version=\"\"/>"),
            std::wstring::npos)
      << ce::WideToUtf8(xml);
  const std::wstring html = report.write(*list, kReportHtml, L"Registered ActiveX Control");
  EXPECT_NE(html.find(L"<th>Size</th>\r\n<th>Name</th>"), std::wstring::npos);
  EXPECT_NE(html.find(L"<td>A&amp;B &lt;Grid&gt;</td>"), std::wstring::npos);
  // The report reads the stored order without writing anything.
  EXPECT_EQ(m_registry.ExportText(), before);
}

}  // namespace
}  // namespace korvane::test
