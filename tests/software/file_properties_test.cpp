/*
 * Checks what the property pages of a file or folder show: the tally of a folder's contents, the
 * texts of the general page and the strings of the version page. Each test writes files to a
 * temporary image, calls a loader with a device path and compares the plain data it fills in, so
 * no window is involved. Version strings come by two routes, one for programs and one for
 * libraries, which differ in order and trimming; the tests put the same block through both. The
 * last test feeds damaged blocks to the program route's reader.
 */
#include "modules/software/file_properties.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/file_attributes.h"
#include "platform/shell.h"
#include "software_fixture.h"
#include "tests/harness/fifo_guard.h"

namespace korvane::test {
namespace {

using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

// Turns the pairs into standard ones, which compare with == and keep their order, so a test checks
// names, values and sequence at once.
Pairs PairsOf(const VersionPageData& data) {
  Pairs out;
  for (const auto& p : data.pairs) out.emplace_back(p.name, p.value);
  return out;
}

TEST(TallyFolderTest, CountsEntriesFoldersAndBytesDepthFirst) {
  TempImage image;
  image.Write(L"\\Data\\a.txt", 100);
  image.Write(L"\\Data\\b.txt", 200);
  image.Write(L"\\Data\\Sub\\c.txt", 1);
  image.Write(L"\\Data\\Sub\\d.txt", 2);
  image.Write(L"\\Data\\Sub\\e.txt", 3);
  image.SetAttributes(L"\\Data\\b.txt", ce::FILE_ATTRIBUTE_INROM);
  image.SetAttributes(L"\\Data\\Sub", ce::FILE_ATTRIBUTE_DIRECTORY | ce::FILE_ATTRIBUTE_ROMMODULE);
  image.SetAttributes(L"\\Data\\Sub\\e.txt", ce::FILE_ATTRIBUTE_ROMMODULE);

  FolderTally all;
  TallyFolder(image.Fs(), L"\\Data", false, all);
  EXPECT_EQ(all.entries, 6u);  // the sub-folder is an entry and a folder
  EXPECT_EQ(all.folders, 1u);
  // The files add up to 100 + 200 + 1 + 2 + 3 = 306. The sub-folder's own directory entry adds the
  // size it reports, which depends on the host, so it is read rather than written down.
  EXPECT_EQ(all.bytes, 306u + image.Fs().GetFileData(L"\\Data\\Sub")->nFileSizeLow);

  // ROM entries add nothing, but a ROM folder is still counted and walked.
  FolderTally noRom;
  TallyFolder(image.Fs(), L"\\Data", true, noRom);
  // a.txt, c.txt and d.txt remain, with 100 + 1 + 2 = 103 bytes. The ROM folder is missing from
  // the entries but still counts as a folder, and its contents are visited.
  EXPECT_EQ(noRom.entries, 3u);
  EXPECT_EQ(noRom.folders, 1u);
  EXPECT_EQ(noRom.bytes, 103u);

  FolderTally root;
  TallyFolder(image.Fs(), L"\\", false, root);
  // The root adds the Data folder itself to the six entries below it; the starting folder is never
  // counted.
  EXPECT_EQ(root.entries, 7u);
  EXPECT_EQ(root.folders, 2u);
}

TEST(TallyFolderTest, FolderLinksAreCountedButNotEntered) {
  TempImage image;
  image.Write(L"\\Data\\a.txt", 100);
  image.Write(L"\\Data\\Sub\\c.txt", 1);
  image.Link(L"\\Data\\Sub\\up", "..");  // a folder on the walk
  image.Link(L"\\Data\\again", "Sub");   // a folder entered already
  image.Link(L"\\x", ".");               // the root
  CountingFileSystem counted(image.Fs(), 100);

  FolderTally data;
  TallyFolder(counted, L"\\Data", false, data);
  EXPECT_EQ(data.entries, 5u);  // a.txt, again, Sub, c.txt, up
  // Sub and the two links count as folders, although only Sub is entered.
  EXPECT_EQ(data.folders, 3u);
  EXPECT_EQ(data.bytes, 101u);

  FolderTally root;
  TallyFolder(counted, L"\\", false, root);
  // The five entries under \Data plus Data and x; the folders grow from three to five in the same
  // way.
  EXPECT_EQ(root.entries, 7u);
  EXPECT_EQ(root.folders, 5u);
  EXPECT_LE(counted.listings, 100u);
}

class GeneralPageTest : public ::testing::Test {
 protected:
  // The shell lives only for this call, and src points to it, so the page data has to be complete
  // when LoadGeneralPage returns.
  GeneralPageData Load(const std::wstring& path) {
    PropertySources src;
    src.fs = &m_image.Fs();
    ce::Shell shell(*src.fs);
    src.shell = &shell;
    return LoadGeneralPage(src, path, false);
  }
  TempImage m_image;
};

TEST_F(GeneralPageTest, FileNameLocationSizeTypeAndAttributes) {
  m_image.Write(L"\\top.txt", 500);
  m_image.SetAttributes(L"\\top.txt", ce::FILE_ATTRIBUTE_READONLY | ce::FILE_ATTRIBUTE_HIDDEN);
  const GeneralPageData top = Load(L"\\top.txt");
  ASSERT_TRUE(top.found);
  EXPECT_EQ(top.name, L"top.txt");
  EXPECT_EQ(top.location, L"\\");
  // The size appears twice, rounded and then exact; the two differ only from 1 KB up, as with the
  // 1536 bytes below.
  EXPECT_EQ(top.size, L"500 bytes (500 bytes)");
  EXPECT_EQ(top.type, L"Text Document");
  EXPECT_EQ(top.attributes, ce::FILE_ATTRIBUTE_READONLY | ce::FILE_ATTRIBUTE_HIDDEN);
  EXPECT_FALSE(top.created.empty());

  m_image.Write(L"\\Windows\\big.bin", 1536);
  const GeneralPageData big = Load(L"\\Windows\\big.bin");
  EXPECT_EQ(big.location, L"\\Windows");
  EXPECT_EQ(big.size, L"1.5 KB (1536 bytes)");
}

TEST_F(GeneralPageTest, FolderShowsItsTally) {
  m_image.Write(L"\\Docs\\a.txt", 1024);
  m_image.Write(L"\\Docs\\b.txt", 1024);
  m_image.Write(L"\\Docs\\Sub\\c.txt", 1);
  m_image.Write(L"\\Docs\\Sub\\d.txt", 1);
  m_image.Write(L"\\Docs\\Sub\\e.txt", 1);
  const GeneralPageData docs = Load(L"\\Docs");
  EXPECT_TRUE(docs.isFolder);
  // The number given as files is the tally's count of entries, so it includes the sub-folder:
  // a.txt, b.txt, Sub, c.txt, d.txt and e.txt make 6.
  EXPECT_EQ(docs.name, L"Docs (Contains: 6 Files, 1 Folders)");
  EXPECT_EQ(docs.type, L"Folder");
}

TEST_F(GeneralPageTest, UnknownPathKeepsNameAndLocationOnly) {
  const GeneralPageData gone = Load(L"\\Windows\\gone.dll");
  EXPECT_FALSE(gone.found);
  EXPECT_EQ(gone.name, L"gone.dll");
  EXPECT_EQ(gone.location, L"\\Windows");
  EXPECT_EQ(gone.size, L"");
  EXPECT_EQ(gone.type, L"");
  // Without a backslash there is neither name nor location, unlike the missing file above, whose
  // path still splits into both.
  const GeneralPageData bare = Load(L"nothing");
  EXPECT_EQ(bare.name, L"");
  EXPECT_EQ(bare.location, L"");
}

// The rule changes the type in place and returns true only when it did so. A DLL whose type is
// already known keeps it and gets false, even though the shown text is the same. The extension
// must include its dot and end the name, in either case of letters.
TEST(LibraryTypeRuleTest, OnlyUnknownDllsBecomeApplicationExtensions) {
  struct Case {
    const wchar_t* name;
    const wchar_t* type;
    const wchar_t* shown;
    bool programIcon;
  };
  const Case cases[] = {
      {L"a.dll", L"Unknown Type", L"Application Extension", true},
      {L"A.DlL", L"Unknown Type", L"Application Extension", true},
      {L"a.dll", L"Application Extension", L"Application Extension", false},
      {L"a.exe", L"Unknown Type", L"Unknown Type", false},
      {L"dll", L"Unknown Type", L"Unknown Type", false},
      {L"a.dll.txt", L"Unknown Type", L"Unknown Type", false},
  };
  for (const Case& c : cases) {
    std::wstring type = c.type;
    EXPECT_EQ(ApplyLibraryTypeRule(c.name, type), c.programIcon) << ce::WideToUtf8(c.name);
    EXPECT_EQ(type, c.shown);
  }
}

// A FILETIME counts steps of 100 nanoseconds from 1601, hence the seconds are moved by the epoch
// difference and multiplied by 10,000,000. The default time zone is seven hours behind UTC in
// June, so 12:30:05 becomes 5:30:05.
TEST(FileTimeTest, LocalDateAndTimeInTheLocaleFormats) {
  // 2003-06-01 12:30:05 UTC is 5:30:05 in Pacific daylight time.
  const ce::FILETIME utc =
      ce::FILETIME::FromValue((1054470605ull + ce::kFileTimeUnixEpochSeconds) * 10000000ull);
  EXPECT_EQ(FormatFileTime(ce::LocaleInfo{}, ce::TimeZoneInfo{}, utc), L"6/1/03 5:30:05 AM");
}

// Version tab: the same block read through both paths.
class VersionPageTest : public ::testing::Test {
 protected:
  // Both files get the same content, so a difference between the two results comes from the
  // extension alone.
  void WriteBoth(const std::vector<kvgen::VersionString>& strings) {
    kvgen::PeRecipe recipe;
    recipe.versions = {VersionWith(strings)};
    m_image.Write(L"\\Windows\\prog.exe", kvgen::BuildPe(recipe));
    m_image.Write(L"\\Windows\\prog.dll", kvgen::BuildPe(recipe));
  }
  // m_data is reused between loads, and a test that loads twice relies on the second load leaving
  // nothing from the first.
  bool Load(const std::wstring& path) { return LoadVersionPage(&m_image.Fs(), path, m_data); }
  TempImage m_image;
  VersionPageData m_data;
};

TEST_F(VersionPageTest, BothPathsFillTextsAndPairsInTheirOrder) {
  WriteBoth({{L"Comments", L"ignored"},
             {L"ProductName", L"Korvane"},
             {L"CompanyName", L"  Brellwick  "},
             {L"FileVersion", L"4.0"},
             {L"internalname", L"kv"},
             {L"FileDescription", L"System suite"},
             {L"LegalCopyright", L"(c) 2003"},
             {L"OriginalFilename", L"kv.exe"},
             {L"ProductVersion", L"4.0.1"}});
  ASSERT_TRUE(Load(L"\\Windows\\prog.exe"));
  EXPECT_EQ(m_data.fileVersion, L"4.0");
  EXPECT_EQ(m_data.description, L"System suite");
  EXPECT_EQ(m_data.copyright, L"(c) 2003");
  // File order; CompanyName trimmed; the fixed list's spelling of the name.
  EXPECT_EQ(PairsOf(m_data), (Pairs{{L"ProductName", L"Korvane"},
                                    {L"CompanyName", L"Brellwick"},
                                    {L"InternalName", L"kv"},
                                    {L"OriginalFilename", L"kv.exe"},
                                    {L"ProductVersion", L"4.0.1"}}));

  ASSERT_TRUE(Load(L"\\Windows\\prog.dll"));
  EXPECT_EQ(m_data.description, L"System suite");
  // The raw path's own order, values untrimmed.
  EXPECT_EQ(PairsOf(m_data), (Pairs{{L"CompanyName", L"  Brellwick  "},
                                    {L"OriginalFilename", L"kv.exe"},
                                    {L"ProductVersion", L"4.0.1"},
                                    {L"ProductName", L"Korvane"},
                                    {L"InternalName", L"kv"}}));
}

TEST_F(VersionPageTest, BlankCompanyNameIsDroppedOnlyForPrograms) {
  // Trimming leaves nothing of the company name, so the program route drops it. The library route
  // does not trim, so the three blanks count as a value there. SpecialBuild has no value and is
  // left out by both.
  WriteBoth({{L"CompanyName", L"   "}, {L"SpecialBuild", L""}});
  ASSERT_TRUE(Load(L"\\Windows\\prog.exe"));
  EXPECT_TRUE(m_data.pairs.empty());
  ASSERT_TRUE(Load(L"\\Windows\\prog.dll"));
  EXPECT_EQ(PairsOf(m_data), (Pairs{{L"CompanyName", L"   "}}));
}

TEST_F(VersionPageTest, WhichFilesHaveAVersionTab) {
  kvgen::VersionResource varFirst = VersionWith({{L"FileVersion", L"1.0"}});
  // Puts VarFileInfo ahead of the strings, an order in which the library route finds none of them
  // although the version block is there.
  varFirst.var_file_info_first = true;
  kvgen::PeRecipe recipe;
  recipe.versions = {varFirst};
  m_image.Write(L"\\var.dll", kvgen::BuildPe(recipe));
  m_image.Write(L"\\plain.exe", kvgen::BuildPe(kvgen::PeRecipe{}));
  m_image.Write(L"\\plain.dll", kvgen::BuildPe(kvgen::PeRecipe{}));
  m_image.Write(L"\\text.txt", 10);

  ASSERT_TRUE(Load(L"\\var.dll"));  // a tab, but nothing on it
  EXPECT_EQ(m_data.fileVersion, L"");
  EXPECT_TRUE(m_data.pairs.empty());
  for (const wchar_t* path : {L"", L"\\plain.exe", L"\\plain.dll", L"\\text.txt", L"\\gone.exe"})
    EXPECT_FALSE(Load(path)) << ce::WideToUtf8(path);
}

TEST_F(VersionPageTest, AFifoHasNoVersionTabAndDoesNotBlock) {
  // Both paths: the program one reads the file whole, the library one scans it.
  for (const wchar_t* path : {L"\\pipe.exe", L"\\pipe.dll"}) {
    SCOPED_TRACE(ce::WideToUtf8(path));
    // One FIFO for each route, because the extension in the path decides which reader would get to
    // open it.
    const auto fifo = m_image.MakeFifo(path);
    RunWithoutWaitingOn(fifo, [&] { EXPECT_FALSE(Load(path)); });
  }
}

// The name is looked up before adding, so the third call overwrites "one" where it stands and the
// order of first appearance is kept.
TEST(VersionPairsTest, ARepeatedNameReplacesItsValueInPlace) {
  VersionPageData data;
  data.AddPair(L"ProductName", L"one");
  data.AddPair(L"InternalName", L"two");
  data.AddPair(L"ProductName", L"three");
  EXPECT_EQ(PairsOf(data), (Pairs{{L"ProductName", L"three"}, {L"InternalName", L"two"}}));
}

// The platform path's walk must end on zero or overlong lengths, whatever
// the damage (the sanitizer build checks the reads).
TEST(PlatformVersionWalkTest, DamagedBlocksEndTheWalk) {
  const std::vector<std::uint8_t> good = kvgen::BuildVersionBlock(
      VersionWith({{L"CompanyName", L"Brellwick"}, {L"FileVersion", L"1.0"}}));
  VersionPageData data;
  // The undamaged block is read first; without this check the rounds below would also pass with a
  // reader that never finds anything.
  ReadPlatformVersionBlock(good, data);
  EXPECT_EQ(data.fileVersion, L"1.0");

  // The fixed seed gives the same damage on each run, so a failing round can be repeated.
  std::mt19937 rng(99);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> block = good;
    // Changes one to five bytes, depending on the round. About a quarter of them are forced to 0,
    // because a zero length is what could keep the walk from moving on.
    for (int e = 0; e < 1 + round % 5; ++e)
      block[rng() % block.size()] = static_cast<std::uint8_t>(rng() % 4 == 0 ? 0 : rng());
    // Cuts the block to a random length, from empty up to its full size, so stored lengths often
    // point past the end.
    block.resize(rng() % (block.size() + 1));
    // Shrinking a vector keeps its old memory, where a read past the new end could go unnoticed.
    // The copy has an allocation of its own for the shortened data, so the sanitizer can see such
    // a read.
    std::vector<std::uint8_t> exact(block.begin(), block.end());
    VersionPageData damaged;
    ReadPlatformVersionBlock(exact, damaged);
    // Names come from a fixed list and a repeated one replaces its value, so damage cannot make
    // the pairs grow without limit.
    EXPECT_LE(damaged.pairs.size(), 8u);
  }
}

}  // namespace
}  // namespace korvane::test
