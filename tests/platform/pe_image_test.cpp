// Headers and resource directories built byte by byte, including the
// damaged and hostile shapes a file from the wild can have.
#include "platform/pe_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/version_info.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Set16(Bytes& b, std::size_t at, std::uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
  Set16(b, at, std::uint16_t(v));
  Set16(b, at + 2, std::uint16_t(v >> 16));
}

constexpr std::size_t kPe = 0x40, kCoff = kPe + 4, kOpt = kCoff + 20;
constexpr std::uint32_t kRsrcRva = 0x1000, kRsrcAt = 0x200;

// One .rsrc section at file offset 0x200 holding `rsrc`.
Bytes MinimalPe(const Bytes& rsrc, bool pe32_plus = false) {
  const std::uint16_t opt_size = pe32_plus ? 240 : 224;
  const std::size_t dirs = kOpt + (pe32_plus ? 112 : 96);
  Bytes b(kRsrcAt, 0);
  b[0] = 'M', b[1] = 'Z';
  Set32(b, 0x3C, kPe);
  b[kPe] = 'P', b[kPe + 1] = 'E';
  Set16(b, kCoff, pe32_plus ? 0x8664 : 0x01C0);
  Set16(b, kCoff + 2, 1);
  Set16(b, kCoff + 16, opt_size);
  Set16(b, kCoff + 18, 0x2102);
  Set16(b, kOpt, pe32_plus ? 0x20B : 0x10B);
  if (pe32_plus) {
    Set32(b, kOpt + 24, 0x40000000), Set32(b, kOpt + 28, 0x1);  // ImageBase 0x1'40000000
  } else {
    Set32(b, kOpt + 28, 0x10000000);
  }
  Set32(b, kOpt + 60, kRsrcAt);
  Set32(b, dirs - 4, 16);
  Set32(b, dirs + 16, kRsrcRva);
  Set32(b, dirs + 20, std::uint32_t(rsrc.size()));
  const std::size_t sec = kOpt + opt_size;
  const char name[] = ".rsrc";
  for (int i = 0; i < 5; ++i) b[sec + i] = std::uint8_t(name[i]);
  Set32(b, sec + 8, std::uint32_t(rsrc.size()));
  Set32(b, sec + 12, kRsrcRva);
  Set32(b, sec + 16, std::uint32_t(rsrc.size()));
  Set32(b, sec + 20, kRsrcAt);
  b.insert(b.end(), rsrc.begin(), rsrc.end());
  return b;
}

// A resource directory at `at` with the given (name field, data field)
// entries; `named` of them count as named entries.
void Dir(Bytes& r, std::size_t at, std::vector<std::pair<std::uint32_t, std::uint32_t>> entries,
         std::uint16_t named = 0) {
  Set16(r, at + 12, named);
  Set16(r, at + 14, std::uint16_t(entries.size() - named));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Set32(r, at + 16 + 8 * i, entries[i].first);
    Set32(r, at + 20 + 8 * i, entries[i].second);
  }
}
constexpr std::uint32_t kSub = 0x80000000u, kNamed = 0x80000000u;

void Leaf(Bytes& r, std::size_t at, std::uint32_t data_offset, std::uint32_t size) {
  Set32(r, at, kRsrcRva + data_offset);
  Set32(r, at + 4, size);
}

void Name(Bytes& r, std::size_t at, const std::wstring& text) {
  Set16(r, at, std::uint16_t(text.size()));
  for (std::size_t i = 0; i < text.size(); ++i) Set16(r, at + 2 + 2 * i, std::uint16_t(text[i]));
}

// type "ZETA" (named) then type 16 then type 3, stored unsorted; languages 0x407 then 0x409.
Bytes ThreeTypes() {
  Bytes r(0x200, 0);
  Dir(r, 0x00, {{kNamed | 0x180, kSub | 0x30}, {16, kSub | 0x48}, {3, kSub | 0x60}}, 1);
  Dir(r, 0x30, {{7, kSub | 0x78}});
  Dir(r, 0x48, {{kNamed | 0x190, kSub | 0x90}}, 1);
  Dir(r, 0x60, {{2, kSub | 0xC0}});
  Dir(r, 0x78, {{0x407, 0x100}});
  Dir(r, 0x90, {{0x407, 0x110}, {0x409, 0x120}});
  Dir(r, 0xC0, {{0, 0x130}});
  for (std::uint32_t at : {0x100u, 0x110u, 0x120u, 0x130u}) Leaf(r, at, 0x1C0, 8);
  Name(r, 0x180, L"ZETA");
  Name(r, 0x190, L"MyVersion");
  return r;
}

TEST(PeImage, ReadsHeadersOfPe32AndPe32Plus) {
  const auto a = ce::PeImage::Parse(MinimalPe(ThreeTypes()));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Machine(), ce::IMAGE_FILE_MACHINE_ARM);
  EXPECT_TRUE(a->IsDll());
  EXPECT_FALSE(a->IsPe32Plus());
  EXPECT_EQ(a->ImageBase(), 0x10000000u);
  const auto b = ce::PeImage::Parse(MinimalPe(ThreeTypes(), true));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Machine(), ce::IMAGE_FILE_MACHINE_AMD64);
  EXPECT_TRUE(b->IsPe32Plus());
  EXPECT_EQ(b->ImageBase(), 0x140000000ull);
  EXPECT_EQ(b->Resources().size(), a->Resources().size());
}

TEST(PeImage, ResourcesComeInDirectoryOrderWithNames) {
  const auto image = ce::PeImage::Parse(MinimalPe(ThreeTypes()));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->ResourceError(), "");
  const auto& res = image->Resources();
  ASSERT_EQ(res.size(), 4u);
  EXPECT_EQ(res[0].type, (ce::PeResourceName{false, 0, L"ZETA"}));
  EXPECT_EQ(res[0].name, (ce::PeResourceName{true, 7, L""}));
  EXPECT_EQ(res[1].type.id, 16);
  EXPECT_EQ(res[1].name, (ce::PeResourceName{false, 0, L"MyVersion"}));
  EXPECT_EQ(res[1].language, 0x407);
  EXPECT_EQ(res[2].language, 0x409);
  EXPECT_EQ(res[3].type.id, 3);
  EXPECT_EQ(image->ResourcesOfType(16).size(), 2u);
  const auto data = image->ResourceData(res[3]);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->size(), 8u);
}

TEST(PeImage, NotPeImagesFailWithAReason) {
  const Bytes good = MinimalPe(ThreeTypes());
  auto with = [&](auto change) {
    Bytes b = good;
    change(b);
    return b;
  };
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"text", Bytes(100, 'x')},
      {"MZ only", Bytes(good.begin(), good.begin() + 64)},
      {"e_lfanew past the end", with([](Bytes& b) { Set32(b, 0x3C, 0xFFFFFFF0u); })},
      {"no PE signature", with([](Bytes& b) { b[kPe + 1] = 'X'; })},
      {"cut in the COFF header", Bytes(good.begin(), good.begin() + kCoff + 10)},
      {"no optional header", with([](Bytes& b) { Set16(b, kCoff + 16, 0); })},
      {"optional header past the end", with([](Bytes& b) { Set16(b, kCoff + 16, 0xFFFF); })},
      {"unknown magic", with([](Bytes& b) { Set16(b, kOpt, 0x107); })},
      {"huge NumberOfSections", with([](Bytes& b) { Set16(b, kCoff + 2, 0xFFFF); })},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(ce::PeImage::Parse(c.bytes, &why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
    ce::SetLastError(0);
    EXPECT_EQ(ce::GetFileVersionInfoSize(std::span<const std::uint8_t>(c.bytes)), 0u) << c.name;
    EXPECT_EQ(ce::GetLastError(), ce::DWORD(ce::ERROR_BAD_EXE_FORMAT)) << c.name;
  }
}

// Cycles and fan-out must end, with what was read before kept.
TEST(PeImage, HostileResourceDirectoriesEnd) {
  Bytes self_loop(0x100, 0);  // a type directory that is its own parent
  Dir(self_loop, 0x00, {{16, kSub | 0x18}});
  Dir(self_loop, 0x18, {{1, kSub | 0x18}});

  Bytes back_to_root = ThreeTypes();  // a name level points back at the root
  Dir(back_to_root, 0x60, {{2, kSub | 0x00}});

  // 2000 x 2000 x 2000 leaves through three shared directories.
  Bytes fan(0x10000, 0);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> to_names(2000, {16, kSub | 0x4000}),
      to_langs(2000, {1, kSub | 0x8000}), to_leaf(2000, {0x409, 0xC000});
  Dir(fan, 0x0000, to_names);
  Dir(fan, 0x4000, to_langs);
  Dir(fan, 0x8000, to_leaf);
  Leaf(fan, 0xC000, 0xC100, 4);

  Bytes counts = ThreeTypes();  // a directory claiming 65535 entries
  Set16(counts, 0x30 + 14, 0xFFFF);

  Bytes outside = ThreeTypes();  // a subdirectory far past the section
  Dir(outside, 0x60, {{2, kSub | 0x7FFFFFF0u}});

  const struct {
    const char* name;
    Bytes rsrc;
    std::size_t at_least;  // leaves read before the fault
  } cases[] = {{"self loop", self_loop, 0},
               {"back to root", back_to_root, 3},
               {"fan-out", fan, 1000},
               {"absurd count", counts, 0},
               {"outside", outside, 3}};
  for (const auto& c : cases) {
    const auto image = ce::PeImage::Parse(MinimalPe(c.rsrc));
    ASSERT_TRUE(image) << c.name;
    EXPECT_NE(image->ResourceError(), "") << c.name;
    EXPECT_GE(image->Resources().size(), c.at_least) << c.name;
    EXPECT_LE(image->Resources().size(), std::size_t{1} << 16) << c.name;
  }
}

TEST(PeImage, DataOutsideTheFileIsRefused) {
  Bytes r = ThreeTypes();
  Leaf(r, 0x100, 0x1F0, 0x100);  // runs past the section's raw data
  Set32(r, 0x110, 0xFFFFFFF0u);  // RVA that wraps around
  Set32(r, 0x114, 0x20);
  const auto image = ce::PeImage::Parse(MinimalPe(r));
  ASSERT_TRUE(image);
  EXPECT_FALSE(image->ResourceData(image->Resources()[0]));
  EXPECT_FALSE(image->ResourceData(image->Resources()[1]));
  EXPECT_FALSE(image->RvaToOffset(0xFFFFFFF0u, 0x20));
  EXPECT_EQ(image->RvaToOffset(kRsrcRva + 4, 4), std::optional<std::size_t>(kRsrcAt + 4));
}

// The root of a version block with nothing in it.
Bytes EmptyVersionBlock() {
  Bytes b(40, 0);
  b[0] = 40;
  const std::wstring key = L"VS_VERSION_INFO";
  for (std::size_t i = 0; i < key.size(); ++i) b[6 + 2 * i] = std::uint8_t(key[i]);
  return b;
}

// Resources holding one version block (type 16, id 1, language 0x409) at
// `data_at` within the section.
Bytes OneVersion(std::uint32_t data_at = 0x100) {
  Bytes r(0x60, 0);
  Dir(r, 0x00, {{16, kSub | 0x18}});
  Dir(r, 0x18, {{1, kSub | 0x30}});
  Dir(r, 0x30, {{0x409, 0x48}});
  const Bytes block = EmptyVersionBlock();
  Leaf(r, 0x48, data_at, std::uint32_t(block.size()));
  r.resize(data_at, 0);
  r.insert(r.end(), block.begin(), block.end());
  return r;
}

// The image with its resource section moved `gap` bytes further into the file.
Bytes MovedResources(Bytes pe, std::size_t gap) {
  pe.insert(pe.begin() + kRsrcAt, gap, 0);
  Set32(pe, kOpt + 224 + 20, std::uint32_t(kRsrcAt + gap));
  return pe;
}

// A file in memory that counts the bytes read from it.
class MemoryFile : public ce::FileReader {
 public:
  explicit MemoryFile(Bytes bytes) : m_bytes(std::move(bytes)) {}
  std::optional<Bytes> ReadAt(std::uint64_t offset, std::size_t length) override {
    if (offset >= m_bytes.size()) return Bytes();
    const std::size_t n = std::size_t(std::min<std::uint64_t>(length, m_bytes.size() - offset));
    m_read += n;
    return Bytes(m_bytes.begin() + std::ptrdiff_t(offset),
                 m_bytes.begin() + std::ptrdiff_t(offset + n));
  }
  std::uint64_t Size() const override { return m_bytes.size(); }
  std::uint64_t BytesRead() const { return m_read; }

 private:
  Bytes m_bytes;
  std::uint64_t m_read = 0;
};

// Read through a file, the block and the error, and the list of version
// resources, are those of the whole file's bytes, wherever the headers send
// the reader; resources at the start spare the rest of a large file.
TEST(PeImage, VersionReadsOfAFileGiveTheWholeFilesAnswers) {
  const Bytes code(1 << 20, 0x90);
  auto then_code = [&](Bytes pe) {
    pe.insert(pe.end(), code.begin(), code.end());
    return pe;
  };
  Bytes short_section = MinimalPe(OneVersion(0x9000));  // the data past the section's raw size
  Set32(short_section, kOpt + 224 + 16, 0x8000);
  const struct {
    const char* name;
    Bytes file;
    bool small_read;  // far less than the file is read
  } cases[] = {
      {"resources first, code after", then_code(MinimalPe(OneVersion())), true},
      {"block far into the section", then_code(MinimalPe(OneVersion(0x9000))), true},
      {"section far into the file", MovedResources(MinimalPe(OneVersion()), 100000), false},
      {"block past its section", short_section, false},
      {"no version resource", then_code(MinimalPe(ThreeTypes())), true},
      {"cut in the section",
       [] {
         Bytes b = MinimalPe(OneVersion(0x9000));
         b.resize(0x5000);
         return b;
       }(),
       false},
      {"e_lfanew far out",
       [] {
         Bytes b = MinimalPe(OneVersion());
         Set32(b, 0x3C, 0x7FFFFFF0u);
         return b;
       }(),
       false},
      {"empty", {}, false},
  };
  for (const auto& c : cases) {
    ce::SetLastError(0);
    const auto whole = ce::VersionBlockOfImage(c.file);
    const ce::DWORD whole_error = ce::GetLastError();
    MemoryFile file(c.file);
    ce::SetLastError(0);
    EXPECT_EQ(ce::VersionBlockOfFile(file), whole) << c.name;
    EXPECT_EQ(ce::GetLastError(), whole_error) << c.name;
    if (c.small_read) {
      EXPECT_LT(file.BytesRead(), 64u << 10) << c.name;
    }
    const std::optional<ce::PeImage> image = ce::PeImage::Parse(c.file);
    MemoryFile again(c.file);
    EXPECT_EQ(ce::VersionResourcesOfFile(again),
              image ? ce::ReadVersionResources(*image) : std::vector<ce::VersionData>())
        << c.name;
    if (c.small_read) {
      EXPECT_LT(again.BytesRead(), 64u << 10) << c.name;
    }
  }
  EXPECT_TRUE(ce::VersionBlockOfImage(then_code(MinimalPe(OneVersion()))));
  EXPECT_TRUE(ce::VersionBlockOfImage(MinimalPe(OneVersion(0x9000))));
  EXPECT_TRUE(ce::VersionBlockOfImage(MovedResources(MinimalPe(OneVersion()), 100000)));
}

TEST(PeImage, VersionResourceThatIsNotABlock) {
  // Types 16 hold 8 zero bytes: no VS_VERSION_INFO there.
  const Bytes file = MinimalPe(ThreeTypes());
  ce::SetLastError(0);
  EXPECT_EQ(ce::GetFileVersionInfoSize(std::span<const std::uint8_t>(file)), 0u);
  EXPECT_EQ(ce::GetLastError(), ce::DWORD(ce::ERROR_RESOURCE_DATA_NOT_FOUND));
  EXPECT_TRUE(ce::ReadVersionResources(*ce::PeImage::Parse(file)).empty());
}

}  // namespace
