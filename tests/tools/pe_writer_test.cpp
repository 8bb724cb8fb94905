// The PE writer's images read back through the platform's PE, version and
// icon readers: every field the writer puts in must come out again, and
// damaged copies of its files must fail cleanly.
#include "sample/pe_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/current_device.h"
#include "platform/error.h"
#include "platform/icon.h"
#include "platform/pe_image.h"
#include "platform/text.h"
#include "platform/version_info.h"
#include "temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

kvgen::VersionResource FullVersion() {
  kvgen::VersionResource v;
  v.file_version[0] = 4, v.file_version[1] = 20, v.file_version[2] = 1081, v.file_version[3] = 7;
  v.product_version[0] = 5, v.product_version[1] = 1, v.product_version[2] = 2,
  v.product_version[3] = 3;
  v.file_flags = 0x2;
  v.file_os = 0x00040004;
  v.file_type = 1;
  v.file_subtype = 7;
  v.file_date = 0x0123456789ABCDEFull;
  // The tables cover an accented and a CJK character, an empty value and a key with lower-case hex
  // digits. Tables and strings are later compared position by position, so their order counts too.
  v.string_tables = {
      {L"040904B0",
       {{L"CompanyName", L"Brellwick Software"},
        {L"FileDescription", L"Korvane core"},
        {L"FileVersion", L"4.20.1081.7"},
        {L"InternalName", L"korvcore"},
        {L"LegalCopyright", L"(c) 2003"},
        {L"OriginalFilename", L"korvcore.dll"},
        {L"ProductName", L"Korvane"},
        {L"ProductVersion", L"5.1"},
        {L"Comments", L"\u00e9t\u00e9 \u4e2d"}}},
      {L"040704e4", {{L"CompanyName", L"Brellwick GmbH"}, {L"SpecialBuild", L""}}},
  };
  // Each pair is language, then code page. The language is the low word when read back, so
  // {0x0409, 0x04B0} becomes the DWORD 0x04B00409.
  v.translations = {{0x0409, 0x04B0}, {0x0407, 0x04E4}};
  return v;
}

kvgen::PeRecipe FullRecipe() {
  kvgen::PeRecipe recipe;
  recipe.versions = {FullVersion()};
  recipe.icons = {{1, 0x0409, 0x3366CC, kvgen::IconPattern::kFramed, 8, {16, 32}},
                  {2, 0x0409, 0xCC3300, kvgen::IconPattern::kChecker, 4, {16, 32}}};
  return recipe;
}

Pairs PairsOf(const kvgen::VersionStringTable& t) {
  Pairs out;
  for (const auto& s : t.strings) out.emplace_back(s.key, s.value);
  return out;
}

// For files with exactly one version resource. A function that returns a value can't use the
// ASSERT macros, so a failure is only recorded and an empty VersionData comes back; callers that
// index into the result must check its sizes first.
ce::VersionData ReadOnlyVersion(const Bytes& file) {
  const auto image = ce::PeImage::Parse(file);
  EXPECT_TRUE(image);
  if (!image) return {};
  const auto all = ce::ReadVersionResources(*image);
  EXPECT_EQ(all.size(), 1u);
  return all.empty() ? ce::VersionData{} : all.front();
}

TEST(PeWriter, HeadersAndSectionsReadBack) {
  kvgen::PeRecipe recipe = FullRecipe();
  for (const auto& [machine, dll] :
       {std::pair{kvgen::kMachineArm, true}, std::pair{kvgen::kMachineX86, false},
        std::pair{kvgen::kMachineThumb, true}}) {
    recipe.machine = machine;
    recipe.dll = dll;
    const auto image = ce::PeImage::Parse(kvgen::BuildPe(recipe));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Machine(), machine);
    EXPECT_EQ(image->IsDll(), dll);
    EXPECT_TRUE(image->Characteristics() & ce::IMAGE_FILE_EXECUTABLE_IMAGE);
    EXPECT_FALSE(image->IsPe32Plus());
    EXPECT_EQ(image->TimeDateStamp(), kvgen::kPeTimeDateStamp);
    ASSERT_EQ(image->Sections().size(), 2u);
    EXPECT_EQ(image->Sections()[0].name, ".text");
    EXPECT_EQ(image->Sections()[1].name, ".rsrc");
    EXPECT_EQ(image->ResourceError(), "");
  }
}

// The two images come from separate recipes and calls, so anything taken from a clock, an address
// or unset memory could make them differ.
TEST(PeWriter, SameRecipeSameBytes) {
  EXPECT_EQ(kvgen::BuildPe(FullRecipe()), kvgen::BuildPe(FullRecipe()));
}

TEST(PeWriter, EveryVersionFieldRoundTrips) {
  const kvgen::VersionResource v = FullVersion();
  const ce::VersionData d = ReadOnlyVersion(kvgen::BuildPe(FullRecipe()));
  ASSERT_TRUE(d.fixed);
  EXPECT_EQ(d.fixed->signature, ce::VS_FFI_SIGNATURE);
  EXPECT_EQ(d.fixed->FileVersionText(), L"4.20.1081.7");
  EXPECT_EQ(d.fixed->ProductVersionText(), L"5.1.2.3");
  EXPECT_EQ(d.fixed->file_flags_mask, v.file_flags_mask);
  EXPECT_EQ(d.fixed->file_flags, 0x2u);
  EXPECT_EQ(d.fixed->file_os, 0x00040004u);
  EXPECT_EQ(d.fixed->file_type, 1u);
  EXPECT_EQ(d.fixed->file_subtype, 7u);
  // The 64-bit date comes back as two halves, high one first. The halves of 0x0123456789ABCDEF
  // differ, so a swap would show.
  EXPECT_EQ(d.fixed->file_date_ms, 0x01234567u);
  EXPECT_EQ(d.fixed->file_date_ls, 0x89ABCDEFu);
  ASSERT_TRUE(d.has_string_file_info);
  ASSERT_EQ(d.string_tables.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(d.string_tables[i].key, v.string_tables[i].key);
    EXPECT_EQ(d.string_tables[i].strings, PairsOf(v.string_tables[i]));
  }
  EXPECT_TRUE(d.has_var_file_info);
  EXPECT_EQ(d.translations, (std::vector<ce::DWORD>{0x04B00409, 0x04E40407}));
}

// Variants of the block that readers get wrong: order of the children,
// empty values, lengths in bytes, missing parts.
TEST(PeWriter, VersionBlockVariantsRoundTrip) {
  struct Case {
    const char* name;
    void (*change)(kvgen::VersionResource&);
  };
  const Case cases[] = {
      {"VarFileInfo first", [](kvgen::VersionResource& v) { v.var_file_info_first = true; }},
      {"lengths in bytes",
       [](kvgen::VersionResource& v) { v.string_value_length_in_bytes = true; }},
      {"empty values everywhere",
       [](kvgen::VersionResource& v) {
         for (auto& t : v.string_tables)
           for (auto& s : t.strings) s.value.clear();
       }},
      {"no VarFileInfo", [](kvgen::VersionResource& v) { v.include_var_file_info = false; }},
      {"no fixed part", [](kvgen::VersionResource& v) { v.include_fixed = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kvgen::PeRecipe recipe;
    recipe.versions = {FullVersion()};
    c.change(recipe.versions[0]);
    // Expectations are taken from the recipe after the change, so a case carries no expected
    // values of its own. With include_var_file_info off, for example, the translation count must
    // be 0 instead of 2.
    const kvgen::VersionResource& v = recipe.versions[0];
    const ce::VersionData d = ReadOnlyVersion(kvgen::BuildPe(recipe));
    EXPECT_EQ(d.fixed.has_value(), v.include_fixed);
    ASSERT_EQ(d.string_tables.size(), 2u);
    EXPECT_EQ(d.string_tables[0].strings, PairsOf(v.string_tables[0]));
    EXPECT_EQ(d.string_tables[1].strings, PairsOf(v.string_tables[1]));
    EXPECT_EQ(d.translations.size(), v.include_var_file_info ? 2u : 0u);
  }
}

TEST(PeWriter, NoStringTablesMeansNoStringFileInfo) {
  kvgen::PeRecipe recipe;
  recipe.versions = {FullVersion()};
  recipe.versions[0].string_tables.clear();
  const ce::VersionData d = ReadOnlyVersion(kvgen::BuildPe(recipe));
  EXPECT_FALSE(d.has_string_file_info);
  EXPECT_TRUE(d.fixed);
  EXPECT_EQ(d.translations.size(), 2u);
}

TEST(PeWriter, SeveralVersionResourcesInDirectoryOrder) {
  kvgen::PeRecipe recipe;
  recipe.versions = {FullVersion(), FullVersion()};
  // The ids run against the list order, so a reader that merely follows the order of the recipe
  // would fail. This entry also gets a table key of its own, which tells the two resources apart.
  recipe.versions[0].resource_id = 2;
  recipe.versions[0].string_tables = {{L"041104B0", {{L"ProductName", L"second"}}}};
  recipe.versions[1].resource_id = 1;
  const Bytes file = kvgen::BuildPe(recipe);
  const auto image = ce::PeImage::Parse(file);
  ASSERT_TRUE(image);
  const auto all = ce::ReadVersionResources(*image);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].string_tables[0].key, L"040904B0");  // id 1 sorts first
  EXPECT_EQ(all[1].string_tables[0].key, L"041104B0");
  // GetFileVersionInfo picks resource 1.
  const auto block = ce::GetFileVersionInfo(std::span<const std::uint8_t>(file));
  ASSERT_TRUE(block);
  EXPECT_EQ(ce::VerQueryString(*block, L"\\StringFileInfo\\040904B0\\ProductName"), L"Korvane");
}

TEST(PeWriter, VerQueryValuePaths) {
  const Bytes file = kvgen::BuildPe(FullRecipe());
  const auto block = ce::GetFileVersionInfo(std::span<const std::uint8_t>(file));
  ASSERT_TRUE(block);
  EXPECT_EQ(block->size(), ce::GetFileVersionInfoSize(std::span<const std::uint8_t>(file)));

  const auto root = ce::VerQueryValue(*block, L"\\");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->length, ce::kFixedFileInfoSize);
  // The low DWORD packs the last two parts of the file version: 1081 is 0x0439 in the high word, 7
  // is the low word.
  EXPECT_EQ(ce::VerQueryFixed(*block)->file_version_ls, 0x04390007u);

  const auto translation = ce::VerQueryValue(*block, L"\\VarFileInfo\\Translation");
  ASSERT_TRUE(translation);
  // Two translations of four bytes each.
  EXPECT_EQ(translation->length, 8u);
  EXPECT_EQ(translation->data[0] | translation->data[1] << 8, 0x0409);

  // Keys match without regard to case; text lengths count the NUL.
  const auto company = ce::VerQueryValue(*block, L"\\StringFileInfo\\040904b0\\companyNAME");
  ASSERT_TRUE(company);
  EXPECT_TRUE(company->is_text);
  // "Brellwick Software" has 18 characters, and the NUL makes 19.
  EXPECT_EQ(company->length, 19u);
  EXPECT_EQ(ce::VerQueryString(*block, L"\\StringFileInfo\\040704E4\\CompanyName"),
            L"Brellwick GmbH");
  EXPECT_EQ(ce::VerQueryString(*block, L"\\StringFileInfo\\040704E4\\SpecialBuild"), L"");

  // One miss at each depth: an unknown string, an unknown table and an unknown child of the root.
  // The last error is cleared before each query, so a nonzero value must come from that query.
  for (const wchar_t* missing : {L"\\StringFileInfo\\040904B0\\Nope",
                                 L"\\StringFileInfo\\0C0A04B0\\CompanyName", L"\\Nothing"}) {
    ce::SetLastError(0);
    EXPECT_FALSE(ce::VerQueryValue(*block, missing)) << ce::WideToUtf8(missing);
    EXPECT_NE(ce::GetLastError(), 0u);
  }
}

// A minimal device image whose fs/ holds the files under test.
class PeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(m_dir / "fs" / "Windows");
    std::ofstream(m_dir / "registry.reg") << "REGEDIT4\n";
    std::ofstream(m_dir / "device.json") << "{}";
  }
  // TearDown runs before the fixture's members are destroyed, so the current device is reset while
  // m_device still exists and never points at a deleted image.
  void TearDown() override { ce::SetCurrentDevice(nullptr); }
  void Write(const std::string& name, const Bytes& bytes) {
    std::ofstream(m_dir / "fs" / "Windows" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Kept apart from SetUp so that a test can also check what happens with no current device. An
  // ASSERT that fails in here leaves only this helper, not the test that called it. The device is
  // registered by bare pointer, so m_device has to keep owning it.
  void OpenDevice() {
    ce::ParseError error;
    m_device = ce::DeviceImage::Open(m_dir, &error);
    ASSERT_TRUE(m_device) << error.ToString();
    ce::SetCurrentDevice(m_device.get());
  }
  // The declaration order matters: m_dir is initialised from m_temp, and destruction in reverse
  // order ends the device before the temporary folder.
  kvtest::TempDir m_temp{"pe-writer-test"};
  std::filesystem::path m_dir = m_temp.Path();
  std::unique_ptr<ce::DeviceImage> m_device;
};

TEST_F(PeFiles, DevicePathsReadThroughTheCurrentDevice) {
  kvgen::PeLayout layout;
  Write("good.dll", kvgen::BuildPe(FullRecipe(), &layout));
  // The icons stay, so this file still has resources and lacks only the version type. That is why
  // ERROR_RESOURCE_TYPE_NOT_FOUND is expected for it below.
  kvgen::PeRecipe no_version = FullRecipe();
  no_version.versions.clear();
  Write("plain.dll", kvgen::BuildPe(no_version));
  Write("text.dll", Bytes{'h', 'e', 'l', 'l', 'o'});

  ce::SetLastError(0);
  EXPECT_EQ(ce::GetFileVersionInfoSize(L"\\Windows\\good.dll"), 0u);  // no device yet
  EXPECT_EQ(ce::GetLastError(), ce::DWORD(ce::ERROR_PATH_NOT_FOUND));
  OpenDevice();

  EXPECT_EQ(ce::GetFileVersionInfoSize(L"\\WINDOWS\\Good.DLL"), layout.version_block_sizes[0]);
  // The 0xEE filler shows where writing stops: ten bytes are asked for, so index 10 is the first
  // one that must stay untouched.
  std::vector<std::uint8_t> buffer(16, 0xEE);
  ASSERT_TRUE(ce::GetFileVersionInfo(L"\\Windows\\good.dll", 10, buffer.data()));
  EXPECT_EQ(buffer[10], 0xEE);  // a short buffer gets the start only
  // The block starts with its own total length as a 16-bit word, low byte first.
  EXPECT_EQ(buffer[0] | buffer[1] << 8, int(layout.version_block_sizes[0]));

  // SetUp has put registry.reg beside fs/, so the last path would lead to a real file. The
  // expected error is therefore a refusal of the path itself, not a file that can't be found.
  const struct {
    const wchar_t* path;
    ce::DWORD error;
  } failures[] = {
      {L"\\Windows\\text.dll", ce::ERROR_BAD_EXE_FORMAT},
      {L"\\Windows\\plain.dll", ce::ERROR_RESOURCE_TYPE_NOT_FOUND},
      {L"\\Windows\\missing.dll", ce::ERROR_FILE_NOT_FOUND},
      {L"\\Windows\\..\\..\\registry.reg", ce::ERROR_INVALID_NAME},  // never leaves fs/
  };
  for (const auto& f : failures) {
    ce::SetLastError(0);
    EXPECT_EQ(ce::GetFileVersionInfoSize(f.path), 0u) << ce::WideToUtf8(f.path);
    EXPECT_EQ(ce::GetLastError(), f.error) << ce::WideToUtf8(f.path);
  }
}

TEST_F(PeFiles, HostFilesForTools) {
  Write("good.dll", kvgen::BuildPe(FullRecipe()));
  EXPECT_TRUE(ce::GetHostFileVersionInfo((m_dir / "fs" / "Windows" / "good.dll").string()));
  ce::SetLastError(0);
  EXPECT_FALSE(ce::GetHostFileVersionInfo((m_dir / "nothing.dll").string()));
  EXPECT_EQ(ce::GetLastError(), ce::DWORD(ce::ERROR_FILE_NOT_FOUND));
}

TEST_F(PeFiles, InstalledReaderServesPaths) {
  const Bytes file = kvgen::BuildPe(FullRecipe());
  // The lambda holds `file` by reference, so it may stay installed only while this test's locals
  // live. When it returns nothing, the error it stores through the pointer is what GetLastError
  // must report.
  ce::SetVersionFileReader([&](const std::wstring& path, ce::DWORD* error) -> std::optional<Bytes> {
    if (path == L"\\Windows\\korv.dll") return file;
    *error = ce::ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  });
  EXPECT_GT(ce::GetFileVersionInfoSize(L"\\Windows\\korv.dll"), 0u);
  EXPECT_EQ(ce::GetFileVersionInfoSize(L"\\Windows\\other.dll"), 0u);
  EXPECT_EQ(ce::GetLastError(), ce::DWORD(ce::ERROR_PATH_NOT_FOUND));
  // An empty reader takes the lambda out again. The checks above are EXPECTs, which don't return
  // early, so a failed one can't skip this step.
  ce::SetVersionFileReader({});
}

// A cut file must never yield a different reading, only less of it.
TEST(PeWriter, TruncatedFilesFailCleanly) {
  const Bytes full = kvgen::BuildPe(FullRecipe());
  const ce::VersionData whole = ReadOnlyVersion(full);
  // Steps of 3 give odd and even sizes, so cuts fall inside 16-bit and 32-bit fields as well as
  // between them.
  for (std::size_t size = 0; size < full.size(); size += 3) {
    const Bytes cut(full.begin(), full.begin() + std::ptrdiff_t(size));
    const auto image = ce::PeImage::Parse(cut);
    // 0x1C8 is 456, a multiple of 3, so a cut at exactly this size is tried too. From there on
    // Parse may succeed or fail, and only what it yields is checked.
    if (size < 0x1C8) {  // headers and section table
      EXPECT_FALSE(image) << size;
    }
    if (!image) continue;
    // A cut file may return no version at all, but any version it does return must have the tables
    // and strings of the whole file.
    for (const auto& v : ce::ReadVersionResources(*image)) {
      ASSERT_EQ(v.string_tables.size(), whole.string_tables.size()) << size;
      for (std::size_t t = 0; t < v.string_tables.size(); ++t)
        EXPECT_EQ(v.string_tables[t].strings, whole.string_tables[t].strings) << size;
    }
    for (int i = 0; i < 2; ++i) {
      if (const auto icon = ce::ExtractIcon(*image, i, 16)) {
        EXPECT_EQ(icon->rgba, kvgen::IconPixels(FullRecipe().icons[std::size_t(i)], 16)) << size;
      }
    }
  }
}

// Every 16-bit field of the block overwritten with hostile values: the walk
// must stay inside the block (the sanitizer build checks) and end.
TEST(PeWriter, HostileVersionLengthsStayInsideTheBlock) {
  kvgen::VersionResource v = FullVersion();
  v.var_file_info_first = true;
  const Bytes block = kvgen::BuildVersionBlock(v);
  std::size_t parsed = 0;
  for (std::size_t at = 0; at + 1 < block.size(); at += 2) {
    // As a length, 0 gives no progress, 1 is odd and shorter than the six bytes before a key, 6
    // covers just those bytes, and 0x7FFF and 0xFFFF reach far past the end of the block.
    for (std::uint16_t value : {0x0000, 0x0001, 0x0006, 0xFFFF, 0x7FFF}) {
      Bytes hostile = block;
      hostile[at] = std::uint8_t(value);
      hostile[at + 1] = std::uint8_t(value >> 8);
      // The span is exactly as long as the vector, so a read past the block is also a read past
      // the buffer, which a sanitizer can report.
      const std::span<const std::uint8_t> exact(hostile);
      if (ce::ParseVersionBlock(exact)) ++parsed;
      ce::VerQueryValue(exact, L"\\StringFileInfo\\040904B0\\Comments");
      ce::VerQueryValue(exact, L"\\VarFileInfo\\Translation");
    }
  }
  // Without this the test would also pass if the parser turned down every block it was given.
  EXPECT_GT(parsed, 0u);
}

TEST(PeWriter, HostileChildLengthsEndTheirLevelOnly) {
  const Bytes block = kvgen::BuildVersionBlock(FullVersion());
  const Bytes key = ce::WideToUtf16Le(L"040904B0", true);
  const auto it = std::search(block.begin(), block.end(), key.begin(), key.end());
  ASSERT_NE(it, block.end());
  // Three 16-bit words stand before the key, wLength first, so the table starts 6 bytes ahead of
  // the match.
  const std::size_t table = std::size_t(it - block.begin()) - 6;

  Bytes zero = block;  // first table with wLength 0
  // A length of 0 gives no way to reach the next sibling, so the second table is lost along with
  // the first.
  zero[table] = zero[table + 1] = 0;
  auto d = ce::ParseVersionBlock(zero);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->string_tables.empty());
  EXPECT_EQ(d->translations.size(), 2u);  // the sibling after StringFileInfo is still read

  Bytes huge = block;  // first table longer than its parent
  huge[table] = huge[table + 1] = 0xFF;
  d = ce::ParseVersionBlock(huge);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->string_tables.size(), 1u);  // cut to the parent: absorbs the second table
  EXPECT_EQ(d->string_tables[0].strings.front().second, L"Brellwick Software");

  Bytes root_long = block;  // root claims more than the buffer holds
  root_long[0] = root_long[1] = 0xFF;
  d = ce::ParseVersionBlock(root_long);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->string_tables.size(), 2u);
}

TEST(PeWriter, PaddingPlacesTheVersionKeyAcrossA4KBoundary) {
  kvgen::PeRecipe recipe = FullRecipe();
  // That is offset 4086. The key takes two bytes per character, so 5 of its 15 characters lie
  // before offset 4096 and the other 10 after it.
  const std::size_t key_at = 4096 - 10;
  // The padding is worked out while the recipe has none set. The trailing bytes follow the
  // resource section, so adding them afterwards doesn't move the key.
  recipe.padding_before_resource_data = kvgen::PaddingForVersionKeyAt(recipe, key_at);
  recipe.trailing_bytes = 5000;
  kvgen::PeLayout layout;
  const Bytes file = kvgen::BuildPe(recipe, &layout);
  const Bytes key = ce::WideToUtf16Le(L"VS_VERSION_INFO", true);
  ASSERT_GE(file.size(), key_at + key.size());
  EXPECT_TRUE(std::equal(key.begin(), key.end(), file.begin() + std::ptrdiff_t(key_at)));
  EXPECT_EQ(layout.version_block_offsets[0] + 6, key_at);
  EXPECT_EQ(file.size(), layout.rsrc_offset + layout.rsrc_size + 5000);
  EXPECT_EQ(ReadOnlyVersion(file).string_tables.size(), 2u);
  // Offset 100 lies inside the headers, where no amount of padding can put the key.
  EXPECT_THROW(kvgen::PaddingForVersionKeyAt(recipe, 100), std::invalid_argument);
}

TEST(PeWriter, IconsDecodeToTheDrawnPixels) {
  kvgen::PeRecipe recipe;
  const kvgen::IconPattern patterns[] = {kvgen::IconPattern::kSolid, kvgen::IconPattern::kChecker,
                                         kvgen::IconPattern::kFramed};
  // The ids rise in list order. As groups are read in id order, index i in the file is then also
  // index i in recipe.icons.
  std::uint16_t id = 10;
  for (int bpp : {4, 8, 32}) {
    for (auto pattern : patterns) {
      // The colour depends on the id, so a decoder that returns the wrong group is noticed. Id 10,
      // for example, gives 0x10C080 + 0xA140 = 0x1161C0.
      recipe.icons.push_back({id, 0x0409, 0x10C080u + 0x1020u * id, pattern, bpp, {16, 32}});
      ++id;
    }
  }
  recipe.icons.push_back(
      {id++, 0x0409, 0x00FF00, kvgen::IconPattern::kChecker, 8, {32}});  // scaled down
  const Bytes file = kvgen::BuildPe(recipe);
  ASSERT_EQ(ce::CountIconGroups(std::span<const std::uint8_t>(file)), int(recipe.icons.size()));
  // Stops before the last group, which holds only a 32-pixel image; its 16-pixel form comes from
  // scaling and is checked separately below.
  for (std::size_t i = 0; i + 1 < recipe.icons.size(); ++i) {
    for (int size : {16, 32}) {
      SCOPED_TRACE(::testing::Message() << "group " << i << " size " << size);
      const auto icon = ce::ExtractIcon(std::span<const std::uint8_t>(file), int(i), size);
      ASSERT_TRUE(icon);
      EXPECT_EQ(icon->width, size);
      EXPECT_EQ(icon->rgba, kvgen::IconPixels(recipe.icons[i], size));
    }
  }
  const auto scaled =
      ce::ExtractIcon(std::span<const std::uint8_t>(file), int(recipe.icons.size() - 1), 16);
  ASSERT_TRUE(scaled);
  // Each pixel takes four bytes, red first and then green, so 0x00FF00 must give 0 and 255 at the
  // start.
  EXPECT_EQ(scaled->rgba.size(), 16u * 16 * 4);
  EXPECT_EQ(scaled->rgba[0], 0);  // checker square (0,0) is green
  EXPECT_EQ(scaled->rgba[1], 255);

  ce::SetLastError(0);
  EXPECT_FALSE(ce::ExtractIcon(std::span<const std::uint8_t>(file), int(recipe.icons.size()), 16));
  EXPECT_EQ(ce::GetLastError(), ce::DWORD(ce::ERROR_RESOURCE_TYPE_NOT_FOUND));
  // Group 0 holds 16 and 32 pixels. A request for 24 gets no icon, not a scaled one.
  EXPECT_FALSE(ce::ExtractIcon(std::span<const std::uint8_t>(file), 0, 24));
}

TEST(PeWriter, IcoFilesUseTheSameDecoder) {
  // The sizes are listed with 32 first, the reverse of the recipes above, so the decoder has to
  // choose by size and not by position.
  const kvgen::IconGroup group{1, 0x0409, 0x804020, kvgen::IconPattern::kFramed, 32, {32, 16}};
  const Bytes ico = kvgen::BuildIcoFile(group);
  for (int size : {16, 32}) {
    const auto icon = ce::ExtractIconFromIco(ico, size);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->rgba, kvgen::IconPixels(group, size));
  }
}

TEST(PeWriter, RejectsBadIconDescriptions) {
  kvgen::PeRecipe recipe;
  // One fault at a time: 24 bits per pixel with a usable size here, then size 0 with a usable
  // depth below.
  recipe.icons = {{1, 0x0409, 0, kvgen::IconPattern::kSolid, 24, {16}}};
  EXPECT_THROW(kvgen::BuildPe(recipe), std::invalid_argument);
  recipe.icons = {{1, 0x0409, 0, kvgen::IconPattern::kSolid, 8, {0}}};
  EXPECT_THROW(kvgen::BuildPe(recipe), std::invalid_argument);
}

}  // namespace
