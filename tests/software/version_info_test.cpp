/*
 * Checks how VersionInfo finds the version block of a PE file and walks its string tables. The
 * fixture's tests build files with kvgen, write them into a TempImage and load them by device
 * path. The VersionBlockTest tests need no file: they damage a well-formed block and pass it
 * straight to ParseBlock. Results are compared through Tables, GetString and BlockOffset.
 */
#include "modules/software/version_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/text.h"
#include "software_fixture.h"

namespace korvane::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

// Offset of the UTF-16 text in `bytes` (its header is 6 bytes before it).
std::size_t FindText(const Bytes& bytes, const std::wstring& text) {
  const Bytes needle = ce::WideToUtf16Le(text, false);
  auto it = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
  EXPECT_NE(it, bytes.end()) << ce::WideToUtf8(text);
  return static_cast<std::size_t>(it - bytes.begin());
}

// Stores the low byte first, as the block's 16-bit fields are laid out. The caller must keep at +
// 1 inside `bytes`, since nothing is checked here.
void Put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

class VersionInfoTest : public ::testing::Test {
 protected:
  bool Load(const std::wstring& path) { return m_info.Load(path); }
  Pairs PairsOf(std::size_t table) const { return m_info.Tables().at(table).pairs; }

  TempImage m_image;
  // Declared after m_image because its initializer takes the image's file system. Another
  // m_image.Fs() call replaces that object and leaves this pointer stale, so a test that makes one
  // needs a VersionInfo of its own.
  VersionInfo m_info{&m_image.Fs()};
};

TEST_F(VersionInfoTest, ReadsEveryTableAndPairInFileOrder) {
  kvgen::VersionResource v = VersionWith({{L"CompanyName", L"Brellwick"},
                                          {L"FileDescription", L"Sample"},
                                          {L"companyname", L"Second"},
                                          {L"SpecialBuild", L""}});
  kvgen::VersionStringTable german;
  german.key = L"040704B0";
  german.strings = {{L"FileVersion", L"2.0"}, {L"Comments", L"x"}};
  v.string_tables.push_back(german);
  kvgen::PeRecipe recipe;
  recipe.versions = {v};
  m_image.Write(L"\\Windows\\lib.dll", kvgen::BuildPe(recipe));

  // The path differs in case from the one written, so this also covers the look-up of device paths
  // without regard to case.
  ASSERT_TRUE(Load(L"\\windows\\LIB.DLL"));
  ASSERT_EQ(m_info.Tables().size(), 2u);
  // The last String of a table is read too, with its empty value.
  EXPECT_EQ(PairsOf(0), (Pairs{{L"CompanyName", L"Brellwick"},
                               {L"FileDescription", L"Sample"},
                               {L"companyname", L"Second"},
                               {L"SpecialBuild", L""}}));
  EXPECT_EQ(PairsOf(1), (Pairs{{L"FileVersion", L"2.0"}, {L"Comments", L"x"}}));
  // Keys match without regard to case; the first match wins; tables in order.
  EXPECT_EQ(m_info.GetString(L"COMPANYNAME"), L"Brellwick");
  // Only the second table has this key, so the search has to go on past the first.
  EXPECT_EQ(m_info.GetString(L"fileversion"), L"2.0");
  EXPECT_EQ(m_info.GetString(L"LegalCopyright"), L"");
}

TEST_F(VersionInfoTest, FindsTheSignatureWhereverTheWindowsEnd) {
  // Window 1 tests offsets 0..4058; window 2 starts at 4060, and so on.
  for (std::size_t key :
       {std::size_t{4054}, std::size_t{4058}, std::size_t{4062}, std::size_t{4090},
        std::size_t{4094}, std::size_t{8150}, std::size_t{8154}, std::size_t{8158},
        std::size_t{1048566}, std::size_t{1048574}, std::size_t{1048578}}) {
    SCOPED_TRACE(key);
    kvgen::PeRecipe recipe;
    recipe.versions = {VersionWith({{L"FileVersion", L"1.2.3.4"}})};
    // The padding is worked out from the recipe, so the version must already be in it.
    recipe.padding_before_resource_data = kvgen::PaddingForVersionKeyAt(recipe, key);
    m_image.Write(L"\\far.dll", kvgen::BuildPe(recipe));
    ASSERT_TRUE(Load(L"\\far.dll"));
    // The key follows three 16-bit header fields, so a key at 4054 means a block at 4048.
    EXPECT_EQ(m_info.BlockOffset(), key - 6);
    EXPECT_EQ(m_info.GetString(L"FileVersion"), L"1.2.3.4");
  }
}

TEST_F(VersionInfoTest, AFarBlockIsFoundWithOneLookUpOfThePath) {
  // Past several read-ahead chunks, behind bytes that look like the key's
  // start: the scan tests even offsets only, and the full signature.
  const Bytes block = kvgen::BuildVersionBlock(VersionWith({{L"FileVersion", L"5.6"}}));
  // This is 3145728 + 4094 = 3149822, an even offset, so the block's key at 3149828 is even too.
  const std::size_t at = (3u << 20) + 4094;
  // The filler is the low byte of a UTF-16 'V', so the first byte of the key matches all through
  // it.
  Bytes file(at + block.size() + 100, 'V');
  const Bytes key = ce::WideToUtf16Le(std::wstring(L"VS_VERSION_INFO") + L'\0', false);
  auto putKey = [&](std::size_t offset, std::uint32_t signature) {
    std::copy(key.begin(), key.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
    // The signature sits 34 bytes after the key's start: the 6-byte header and 32 bytes of key
    // with terminator make 38, which is padded to 40, and 40 - 6 = 34.
    for (int i = 0; i < 4; ++i)
      file[offset + 34 + i] = static_cast<std::uint8_t>(signature >> (8 * i));
  };
  // Key and signature are both complete here, so the odd offset alone rules this one out.
  putKey(1001, 0xFEEF04BD);   // odd offset
  putKey((1u << 20) - 8, 0);  // no signature, across a chunk's end
  std::copy(block.begin(), block.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
  m_image.Write(L"\\far.dll", file);

  CountingFileSystem counted(m_image.Fs());
  VersionInfo info(&counted);
  ASSERT_TRUE(info.Load(L"\\far.dll"));
  EXPECT_EQ(info.BlockOffset(), at);
  EXPECT_EQ(info.GetString(L"FileVersion"), L"5.6");
  // The sum leaves open which kind of read is used; it only demands that the path is looked up
  // once, however many chunks the scan goes through.
  EXPECT_EQ(counted.opens + counted.rangeReads + counted.fileReads, 1u);
}

TEST_F(VersionInfoTest, FirstChildVarFileInfoGivesABlockWithoutStrings) {
  kvgen::VersionResource v = VersionWith({{L"FileVersion", L"1.0"}});
  // The strings are still in the recipe, but they no longer come first. Load succeeds all the
  // same, and just yields no tables.
  v.var_file_info_first = true;
  kvgen::PeRecipe recipe;
  recipe.versions = {v};
  m_image.Write(L"\\var.dll", kvgen::BuildPe(recipe));
  EXPECT_TRUE(Load(L"\\var.dll"));
  EXPECT_TRUE(m_info.Tables().empty());
  EXPECT_EQ(m_info.GetString(L"FileVersion"), L"");
}

TEST_F(VersionInfoTest, FailsWithoutAReadableBlock) {
  kvgen::PeRecipe noVersion;
  m_image.Write(L"\\plain.dll", kvgen::BuildPe(noVersion));
  m_image.Write(L"\\text.dll", 9000);
  m_image.MakeFolder(L"\\folder.dll");
  kvgen::PeLayout layout;
  kvgen::PeRecipe recipe;
  recipe.versions = {VersionWith({{L"FileVersion", L"1.0"}})};
  Bytes cut = kvgen::BuildPe(recipe, &layout);
  // Ends the file two bytes before the end of the version block, so the key and signature are
  // there but the block's stated length cannot be read in full.
  cut.resize(layout.version_block_offsets[0] + layout.version_block_sizes[0] - 2);
  m_image.Write(L"\\cut.dll", cut);
  // A block longer than the work buffer cannot be read in one piece.
  std::vector<kvgen::VersionString> many;
  many.reserve(400);
  // Each entry needs at least 6 + 10 + 22 = 38 bytes for header, key and value, so the strings
  // alone come to more than 15000 bytes.
  for (int i = 0; i < 400; ++i) many.push_back({L"Key" + std::to_wstring(i), L"some value"});
  m_image.Write(L"\\huge.dll", LibraryWith(many));

  for (const wchar_t* path : {L"", L"\\missing.dll", L"\\plain.dll", L"\\text.dll", L"\\folder.dll",
                              L"\\cut.dll", L"\\huge.dll", L"\\..\\x.dll"}) {
    SCOPED_TRACE(ce::WideToUtf8(path));
    EXPECT_FALSE(Load(path));
    EXPECT_TRUE(m_info.Tables().empty());
  }
}

TEST_F(VersionInfoTest, LoadEmptiesWhatAnEarlierLoadRead) {
  m_image.Write(L"\\a.dll", LibraryWith({{L"FileVersion", L"1.0"}}));
  m_image.Write(L"\\b.dll", 100);
  ASSERT_TRUE(Load(L"\\a.dll"));
  EXPECT_FALSE(Load(L"\\b.dll"));
  EXPECT_EQ(m_info.GetString(L"FileVersion"), L"");
}

// Edits of a well-formed block and what the walk makes of them.
TEST(VersionBlockTest, HostileLengthsAndKeys) {
  const Bytes good = kvgen::BuildVersionBlock(
      VersionWith({{L"CompanyName", L"Brellwick"}, {L"FileVersion", L"1.0"}}));
  // Subtracting 6 goes from a key back to its header, whose length is at +0 and value length at
  // +2. The edits below write to those two fields.
  const std::size_t sfi = FindText(good, L"StringFileInfo") - 6;
  const std::size_t table = FindText(good, L"040904B0") - 6;
  const std::size_t version = FindText(good, L"FileVersion") - 6;
  struct Case {
    const char* name;
    std::function<void(Bytes&)> edit;
    bool loads;
    Pairs pairs;
  };
  const Pairs all = {{L"CompanyName", L"Brellwick"}, {L"FileVersion", L"1.0"}};
  // `loads` is the expected result of ParseBlock and `pairs` what it must keep. The two are
  // separate: a root without usable children still loads with no pairs, while a bad entry among
  // the tables fails the whole block.
  const Case cases[] = {
      {"untouched", [](Bytes&) {}, true, all},
      {"table with a value", [&](Bytes& b) { Put16(b, table + 2, 4); }, false, {}},
      {"VarFileInfo among the tables",
       [&](Bytes& b) {
         // The new key is 22 bytes, against 18 for the old one with its terminator, so the copy
         // also overwrites the four bytes that follow.
         const Bytes key = ce::WideToUtf16Le(L"VarFileInfo", false);
         std::copy(key.begin(), key.end(), b.begin() + std::ptrdiff_t(table + 6));
       },
       false,
       {}},
      {"block longer than read",
       [&](Bytes& b) { Put16(b, 0, std::uint16_t(b.size() + 2)); },
       false,
       {}},
      {"StringFileInfo with a value", [&](Bytes& b) { Put16(b, sfi + 2, 1); }, true, {}},
      {"fixed part past the block", [&](Bytes& b) { Put16(b, 2, 0xFFFF); }, true, {}},
      // The walk then meets the VarFileInfo sibling as if it were a table.
      {"StringFileInfo longer than the block", [&](Bytes& b) { Put16(b, sfi, 0xFFFF); }, false, {}},
      // Strings are then read on into the VarFileInfo sibling until one has no
      // terminator inside the block.
      {"table longer than the block",
       [&](Bytes& b) { Put16(b, table, 0xFFFF); },
       true,
       {{L"CompanyName", L"Brellwick"}, {L"FileVersion", L"1.0"}, {L"VarFileInfo", L""}}},
      {"last value without terminator",
       [&](Bytes& b) {
         // Overwrites everything from the key of FileVersion to the block's end, so no terminator
         // is left there. The String is dropped, but the one read before it stays.
         for (std::size_t at = version + 6; at + 1 < b.size(); at += 2) Put16(b, at, L'A');
       },
       true,
       {{L"CompanyName", L"Brellwick"}}},
      {"root cut to its header", [&](Bytes& b) { Put16(b, 0, 6); }, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes block = good;
    c.edit(block);
    VersionInfo info;
    ASSERT_EQ(info.ParseBlock(block), c.loads);
    Pairs got;
    // Joins the pairs of all tables in order, so a case says nothing about how many tables there
    // were.
    for (const auto& t : info.Tables()) got.insert(got.end(), t.pairs.begin(), t.pairs.end());
    EXPECT_EQ(got, c.pairs);
  }
}

// Random damage must never make the walk read outside the block (the
// sanitizer build checks the reads; each copy is exactly the block's size).
TEST(VersionBlockTest, RandomDamageStaysInsideTheBlock) {
  const Bytes good = kvgen::BuildVersionBlock(VersionWith(
      {{L"CompanyName", L"Brellwick"}, {L"FileVersion", L"1.0"}, {L"SpecialBuild", L""}}));
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(1234);
  for (int round = 0; round < 3000; ++round) {
    Bytes block = good;
    const int edits = 1 + round % 6;
    for (int e = 0; e < edits; ++e) block[rng() % block.size()] = static_cast<std::uint8_t>(rng());
    // The new size runs from 0 to the full length, so empty and uncut blocks both occur.
    block.resize(rng() % (block.size() + 1));
    // Shrinking a vector keeps its allocation, which would hide a read past the new end. The copy
    // is allocated at the reduced size.
    Bytes exact(block.begin(), block.end());
    VersionInfo info;
    if (info.ParseBlock(exact)) {
      // A String takes at least 8 bytes, a 6-byte header and a 2-byte key terminator, so a table
      // in an 80-byte block can hold no more than 10. More pairs would mean that the walk read
      // some bytes twice.
      for (const auto& t : info.Tables()) EXPECT_LE(t.pairs.size(), exact.size() / 8);
    }
  }
}

}  // namespace
}  // namespace korvane::test
