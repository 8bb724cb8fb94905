/*
 * Checks the scan that walks a device's file system for libraries, reads their version strings and
 * fills a row model, and then the sorting, ROM filter and deletion that work on those rows. The
 * fixture writes a small image to disk; each scan builds a new DllInventory over it, sets up the
 * columns, sets the ROM filter and only then refreshes the model. Rows hold records whose folder
 * and string ids mean something only to the inventory that made them, so model and inventory have
 * to be used as a pair. The last test takes the route of a report instead, where column order and
 * filter come from the registry.
 */
#include "modules/software/dll_scan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>

#include "modules/software/software_modules.h"
#include "platform/file_attributes.h"
#include "platform/registry.h"
#include "software_fixture.h"
#include "tests/harness/fifo_guard.h"

namespace korvane::test {
namespace {

using Names = std::vector<std::wstring>;

// A handheld in miniature: a ROM library in the root, libraries with and
// without version blocks, one ROM module deeper down, a folder whose name
// matches the pattern, and files that are not libraries.
class DllScanTest : public ::testing::Test {
 protected:
  // Six libraries in five folders, two of them in ROM: coredll.dll is marked with the INROM
  // attribute and gamma.dll with ROMMODULE, so a filter that looks at one attribute alone is
  // caught. alpha.dll and zeta.dll have equal descriptions and versions, which the string and
  // sorting tests need.
  void SetUp() override {
    m_image.Write(L"\\coredll.dll", LibraryWith({{L"FileDescription", L"Core"},
                                                 {L"CompanyName", L"Maker"},
                                                 {L"FileVersion", L"4.20"}}));
    m_image.SetAttributes(L"\\coredll.dll", ce::FILE_ATTRIBUTE_INROM);
    m_image.Write(L"\\Windows\\alpha.dll", LibraryWith({{L"FileDescription", L"Shared"},
                                                        {L"CompanyName", L"Brellwick"},
                                                        {L"FileVersion", L"1.0"}}));
    m_image.Write(L"\\Windows\\Beta.DLL", 100);  // no version block
    m_image.Write(L"\\Windows\\notes.txt", 50);
    m_image.Write(L"\\Windows\\odd.dll\\zeta.dll",
                  LibraryWith({{L"FileDescription", L"Shared"}, {L"FileVersion", L"1.0"}}));
    m_image.Write(L"\\Windows\\sub\\gamma.dll", LibraryWith({{L"FileDescription", L"Gamma"}}));
    m_image.SetAttributes(L"\\Windows\\sub\\gamma.dll", ce::FILE_ATTRIBUTE_ROMMODULE);
    m_image.Write(L"\\Program Files\\App\\x.Dll", 100);
  }

  // Goes by field number and not by visible position, so the result does not depend on the column
  // order.
  Names Column(int field) const {
    Names out;
    for (std::size_t r = 0; r < m_model.RowCount(); ++r) out.push_back(m_model.FieldText(r, field));
    return out;
  }
  // Throws because the function returns a reference and has none to give; GoogleTest's fatal
  // assertions work only in functions that return void.
  const DllRecord& Record(std::size_t row) const {
    const DllRecord* record = m_model.RecordAt(row);
    if (!record) throw std::out_of_range("no DLL record at that row");  // fails the test
    return *record;
  }
  // The name is compared with its exact case. When it is missing the test is marked as failed but
  // goes on with row 0, so the checks that follow then speak of the wrong library.
  std::size_t RowOf(const std::wstring& name) const {
    for (std::size_t r = 0; r < m_model.RowCount(); ++r)
      if (Record(r).name == name) return r;
    ADD_FAILURE() << "no row " << ce::WideToUtf8(name);
    return 0;
  }
  void Scan(bool hideRom) { ScanThrough(m_image.Fs(), hideRom); }
  // The filter has to be set before Refresh, which is the step that gathers the rows. The new
  // inventory replaces the previous one, so records and ids from an earlier scan must not be used
  // with it.
  void ScanThrough(ce::FileSystem& fs, bool hideRom = false) {
    m_inventory = std::make_unique<DllInventory>(fs);
    SetUpDllColumns(m_model, kDefaultColumnOrderText);
    m_inventory->SetHideRom(hideRom);
    m_inventory->Refresh(m_model);
  }

  static constexpr const wchar_t* kDefaultColumnOrderText = L"01234567890";
  TempImage m_image;
  DllRowModel m_model;
  std::unique_ptr<DllInventory> m_inventory;
};

TEST_F(DllScanTest, WalksTheWholeFileSystemDepthFirst) {
  Scan(false);
  // Each folder's libraries first, then its sub-folders in listing order.
  EXPECT_EQ(Column(kDllName), (Names{L"coredll.dll", L"x.Dll", L"alpha.dll", L"Beta.DLL",
                                     L"zeta.dll", L"gamma.dll"}));
  EXPECT_EQ(Column(kDllLocation), (Names{L"\\", L"\\Program Files\\App", L"\\Windows", L"\\Windows",
                                         L"\\Windows\\odd.dll", L"\\Windows\\sub"}));
  EXPECT_EQ(Column(kDllDescription), (Names{L"Core", L"", L"Shared", L"", L"Shared", L"Gamma"}));
  EXPECT_EQ(Column(kDllVendor), (Names{L"Maker", L"", L"Brellwick", L"", L"", L""}));
  EXPECT_EQ(Column(kDllVersion), (Names{L"4.20", L"", L"1.0", L"", L"1.0", L""}));
  EXPECT_EQ(m_model.FieldText(RowOf(L"Beta.DLL"), kDllSize), L"100 bytes");
  EXPECT_EQ(m_inventory->Count(), 6u);
  // alpha.dll and Beta.DLL share \Windows, so six libraries need five folder texts. \Program Files
  // has no library directly in it and is not among them.
  EXPECT_EQ(m_inventory->FolderCount(), 5u);  // each folder text once

  // Strings are not shared: each record has its own entries, and a
  // missing string has none.
  const DllRecord& alpha = Record(RowOf(L"alpha.dll"));
  const DllRecord& zeta = Record(RowOf(L"zeta.dll"));
  // Both descriptions read "Shared", yet the ids differ; -1 is the id of a string the library does
  // not have.
  EXPECT_NE(alpha.descriptionId, zeta.descriptionId);
  EXPECT_EQ(zeta.vendorId, -1);
  EXPECT_EQ(Record(RowOf(L"Beta.DLL")).descriptionId, -1);

  // The root already ends in a backslash, so the path must not get a second one before the name.
  EXPECT_EQ(m_inventory->FullPath(Record(0)), L"\\coredll.dll");
  EXPECT_EQ(m_inventory->FullPath(alpha), L"\\Windows\\alpha.dll");
  EXPECT_EQ(DllCountText(m_model.RowCount()), L"6 item(s) found");
}

TEST_F(DllScanTest, FolderLinksNeitherLoopNorRepeatRows) {
  Scan(false);
  const Names names = Column(kDllName), locations = Column(kDllLocation);
  // In the last case the walk meets the link before it reaches \Windows. If it went in there, the
  // libraries would be listed under \Program Files\win, and remembering visited folders would not
  // help, so the locations are compared as well as the names.
  const std::vector<std::pair<std::wstring, std::string>> cases[] = {
      {{L"\\x", "."}, {L"\\y", "."}},             // the root, twice
      {{L"\\Windows\\loop", "."}},                // a folder on the walk
      {{L"\\Program Files\\win", "../Windows"}},  // a folder the walk reaches later
  };
  for (const auto& links : cases) {
    SCOPED_TRACE(ce::WideToUtf8(links.front().first));
    for (const auto& [path, target] : links) m_image.Link(path, target);
    // With two links to the root the number of paths doubles at each level, so a walk could end
    // with the right rows and still do far too much work. Counting the folder listings catches
    // that.
    CountingFileSystem counted(m_image.Fs(), 100);
    ScanThrough(counted);
    EXPECT_LE(counted.listings, 100u);
    EXPECT_EQ(Column(kDllName), names);
    EXPECT_EQ(Column(kDllLocation), locations);
    // Removed again so that the next case starts from the plain image.
    for (const auto& link : links) m_image.Remove(link.first);
  }
}

TEST_F(DllScanTest, AFifoNamedLikeALibraryIsNeitherOpenedNorListed) {
  Scan(false);
  const Names names = Column(kDllName);
  const auto fifo = m_image.MakeFifo(L"\\Windows\\pipe.dll");
  // Opening a FIFO for reading normally blocks until a writer appears, so a scan that tried to
  // read the version block here would hang instead of failing.
  RunWithoutWaitingOn(fifo, [&] { Scan(false); });
  EXPECT_EQ(Column(kDllName), names);
}

TEST_F(DllScanTest, HideRomLeavesRomLibrariesOutOfListAndTotal) {
  Scan(false);
  // Both totals are added up from the unfiltered scan, leaving out the two ROM libraries by name,
  // so the filtered total is checked against an independent sum.
  std::uint64_t all = 0, notRom = 0;
  for (std::size_t r = 0; r < m_model.RowCount(); ++r) {
    all += Record(r).size;
    if (Record(r).name != L"coredll.dll" && Record(r).name != L"gamma.dll")
      notRom += Record(r).size;
  }
  EXPECT_EQ(m_inventory->TotalSize(), all);

  Scan(true);
  EXPECT_EQ(Column(kDllName), (Names{L"x.Dll", L"alpha.dll", L"Beta.DLL", L"zeta.dll"}));
  EXPECT_EQ(m_inventory->Count(), 4u);
  EXPECT_EQ(m_inventory->TotalSize(), notRom);
  EXPECT_EQ(DllTotalText(1536), L"Total size: 1.5 KB");
}

TEST_F(DllScanTest, ComparatorsSortWithTheirTieRules) {
  // "shared" in lower case has to tie with the "Shared" of alpha.dll and zeta.dll, so that the
  // names decide among the three.
  m_image.Write(L"\\Windows\\big.dll", LibraryWith({{L"FileDescription", L"shared"}}));
  m_image.Write(L"\\Windows\\aaa.dll", 100);
  Scan(true);
  // Listing order: x.Dll aaa.dll alpha.dll Beta.DLL big.dll zeta.dll.
  struct Case {
    int field;
    int direction;
    Names names;
  };
  const Case cases[] = {
      {kDllName, -1, {L"aaa.dll", L"alpha.dll", L"Beta.DLL", L"big.dll", L"x.Dll", L"zeta.dll"}},
      {kDllName, 1, {L"zeta.dll", L"x.Dll", L"big.dll", L"Beta.DLL", L"alpha.dll", L"aaa.dll"}},
      // Equal folders fall back to the names.
      {kDllLocation,
       -1,
       {L"x.Dll", L"aaa.dll", L"alpha.dll", L"Beta.DLL", L"big.dll", L"zeta.dll"}},
      // Missing descriptions are empty text; equal ones (any case) go by name.
      {kDllDescription,
       -1,
       {L"aaa.dll", L"Beta.DLL", L"x.Dll", L"alpha.dll", L"big.dll", L"zeta.dll"}},
      {kDllDescription,
       1,
       {L"zeta.dll", L"big.dll", L"alpha.dll", L"x.Dll", L"Beta.DLL", L"aaa.dll"}},
      // Equal versions stay equal: the rows keep the order they had.
      {kDllVersion, -1, {L"x.Dll", L"aaa.dll", L"Beta.DLL", L"big.dll", L"alpha.dll", L"zeta.dll"}},
      {kDllVendor, 1, {L"alpha.dll", L"x.Dll", L"aaa.dll", L"Beta.DLL", L"big.dll", L"zeta.dll"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field * 10 + c.direction);
    // Scanned again for each case because the version and vendor sorts keep equal rows in their
    // earlier order. Sorting what the previous case left behind would give other results for those
    // ties.
    Scan(true);
    m_inventory->Sort(m_model, c.field, c.direction);
    EXPECT_EQ(Column(kDllName), c.names);
  }
  // Size: numbers, smallest first; equal sizes by name.
  Scan(true);
  m_inventory->Sort(m_model, kDllSize, -1);
  const Names bySize = Column(kDllName);
  // The three files of 100 bytes tie and are ordered by name; the built libraries are larger and
  // follow.
  EXPECT_EQ(Names(bySize.begin(), bySize.begin() + 3), (Names{L"aaa.dll", L"Beta.DLL", L"x.Dll"}));
  for (std::size_t r = 1; r < m_model.RowCount(); ++r)
    EXPECT_LE(Record(r - 1).size, Record(r).size);
}

TEST_F(DllScanTest, DeleteRemovesOnlyWhatTheImageAllows) {
  // Lies beside the image's root folder, not in it, so the link made below leads out of the
  // device's file system.
  const std::filesystem::path outside = m_image.Dir() / "outside.dll";
  std::ofstream(outside) << "keep";
  std::filesystem::create_symlink(outside, m_image.Root() / "Windows" / "link.dll");
  Scan(false);
  const std::uint32_t count = m_inventory->Count();

  ce::DWORD error = 0;
  // A ROM library is refused with access denied, and the file must still be there afterwards.
  EXPECT_FALSE(m_inventory->DeleteRow(m_model, RowOf(L"coredll.dll"), &error));
  EXPECT_EQ(error, static_cast<ce::DWORD>(ce::ERROR_ACCESS_DENIED));
  EXPECT_TRUE(std::filesystem::exists(m_image.Root() / "coredll.dll"));

  const std::size_t rows = m_model.RowCount();
  ASSERT_TRUE(m_inventory->DeleteRow(m_model, RowOf(L"alpha.dll"), &error));
  EXPECT_FALSE(std::filesystem::exists(m_image.Root() / "Windows" / "alpha.dll"));
  EXPECT_EQ(m_model.RowCount(), rows - 1);
  // DeleteRow takes out the file and its row but leaves the inventory's count alone.
  EXPECT_EQ(m_inventory->Count(), count);  // until the next refresh

  // A link leading out of the image is never followed to its target.
  for (std::size_t r = 0; r < m_model.RowCount(); ++r)
    if (Record(r).name == L"link.dll") m_inventory->DeleteRow(m_model, r);
  // Holds whether or not the scan listed the link, so the test does not depend on that choice.
  EXPECT_TRUE(std::filesystem::exists(outside));
}

TEST(DllListTest, CollectsWithTheStoredOrderAndHideRom) {
  TempImage image;
  image.Write(L"\\rom.dll", 10);
  image.SetAttributes(L"\\rom.dll", ce::FILE_ATTRIBUTE_INROM);
  image.Write(L"\\ram.dll", 20);
  ce::Registry registry;
  ce::RegKey key;
  ASSERT_EQ(
      registry.CreateKey(ce::RootKey::CurrentUser, L"Software\\Brellwick\\Korvane\\Settings", key),
      ce::ERROR_SUCCESS);

  // The settings key exists but has no values yet, so the default column order applies and ROM
  // files are shown.
  auto list = CollectDllList(&registry, image.Fs());
  EXPECT_EQ(list->model.RowCount(), 2u);
  EXPECT_EQ(list->model.ColumnTitle(0), L"Name");
  // Collecting for a report creates no settings where there were none.
  ce::Registry empty;
  list = CollectDllList(&empty, image.Fs());
  EXPECT_EQ(list->model.ColumnTitle(5), L"Size");
  ce::RegKey none;
  EXPECT_NE(empty.OpenKey(ce::RootKey::CurrentUser, L"Software\\Brellwick", none),
            ce::ERROR_SUCCESS);

  // Each digit is the number of the field shown at that position: 5 puts Size first and 0 puts
  // Name second, which is why the name is then read from cell 1.
  registry.SetString(key, L"dc", L"501234");
  // Turns the ROM filter on, so rom.dll disappears and one row is left.
  registry.SetDword(key, L"hr4", 1);
  list = CollectDllList(&registry, image.Fs());
  ASSERT_EQ(list->model.RowCount(), 1u);
  EXPECT_EQ(list->model.ColumnTitle(0), L"Size");
  EXPECT_EQ(list->model.ColumnTitle(1), L"Name");
  EXPECT_EQ(list->model.CellText(0, 1), L"ram.dll");
  EXPECT_EQ(list->model.CellText(0, 0), L"20 bytes");
  EXPECT_EQ(DllModule().report.TitleOr(L""), L"DLL's");
  EXPECT_EQ(DllModule().report.TitleOr(L"Mine"), L"Mine");
}

}  // namespace
}  // namespace korvane::test
