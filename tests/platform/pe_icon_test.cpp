// Icon images built byte by byte: the colour depths the PE writer does not
// produce, alpha against the AND mask, and malformed headers.
#include <gtest/gtest.h>

#include "platform/icon.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// BITMAPINFOHEADER for a width x height icon (height doubled), then palette.
Bytes Header(int width, int height, int bits, const std::vector<std::uint32_t>& palette = {},
             std::uint32_t compression = 0) {
  Bytes b;
  Put32(b, 40);
  Put32(b, std::uint32_t(width));
  Put32(b, std::uint32_t(height * 2));
  b.push_back(1), b.push_back(0);
  b.push_back(std::uint8_t(bits)), b.push_back(0);
  Put32(b, compression);
  for (int i = 0; i < 5; ++i) Put32(b, 0);
  for (std::uint32_t c : palette) Put32(b, c);  // 0x00RRGGBB as BGRA bytes
  return b;
}

void Append(Bytes& b, std::initializer_list<std::uint8_t> more) { b.insert(b.end(), more); }

std::vector<std::uint8_t> Px(std::initializer_list<std::uint8_t> rgba) { return rgba; }

TEST(IconDib, OneBitWithMask) {
  // 2x2: rows stored bottom-up, each padded to 4 bytes.
  Bytes b = Header(2, 2, 1, {0x000000, 0xFF8000});
  Append(b, {0x40, 0, 0, 0});  // bottom row: black, orange
  Append(b, {0x80, 0, 0, 0});  // top row: orange, black
  Append(b, {0x00, 0, 0, 0});  // AND bottom: opaque
  Append(b, {0x40, 0, 0, 0});  // AND top: right pixel transparent
  const auto icon = ce::DecodeIconDib(b);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->rgba, Px({255, 128, 0, 255, 0, 0, 0, 0,  //
                            0, 0, 0, 255, 255, 128, 0, 255}));
}

TEST(IconDib, TwentyFourBit) {
  Bytes b = Header(1, 2, 24);
  Append(b, {0x10, 0x20, 0x30, 0});        // bottom pixel BGR
  Append(b, {0x01, 0x02, 0x03, 0});        // top pixel BGR
  Append(b, {0x80, 0, 0, 0, 0, 0, 0, 0});  // bottom transparent
  const auto icon = ce::DecodeIconDib(b);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->rgba, Px({3, 2, 1, 255, 0, 0, 0, 0}));
}

TEST(IconDib, ThirtyTwoBitAlphaWinsOverTheMask) {
  Bytes with_alpha = Header(2, 1, 32);
  Append(with_alpha, {1, 2, 3, 128, 4, 5, 6, 0});  // no AND mask at all
  auto icon = ce::DecodeIconDib(with_alpha);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->rgba, Px({3, 2, 1, 128, 0, 0, 0, 0}));

  Bytes no_alpha = Header(2, 1, 32);  // old-style: alpha all zero, mask decides
  Append(no_alpha, {1, 2, 3, 0, 4, 5, 6, 0, 0x40, 0, 0, 0});
  icon = ce::DecodeIconDib(no_alpha);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->rgba, Px({3, 2, 1, 255, 0, 0, 0, 0}));
}

TEST(IconDib, MalformedOrUnsupportedFailWithTheirError) {
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0};
  Bytes cut = Header(16, 16, 8, std::vector<std::uint32_t>(256, 0));
  cut.resize(cut.size() + 100);  // pixels missing
  Bytes big_palette = Header(2, 2, 8);
  big_palette[32] = 0xFF, big_palette[33] = 0xFF;  // biClrUsed 65535
  const struct {
    const char* name;
    Bytes bytes;
    ce::DWORD error;
  } cases[] = {
      {"png", png, ce::ERROR_NOT_SUPPORTED},
      {"rle", Header(2, 2, 8, {}, 1), ce::ERROR_NOT_SUPPORTED},
      {"short header", Bytes(20, 0), ce::ERROR_INVALID_DATA},
      {"zero width", Header(0, 2, 8), ce::ERROR_INVALID_DATA},
      {"huge width", Header(100000, 2, 8), ce::ERROR_INVALID_DATA},
      {"negative height", Header(2, -2, 8), ce::ERROR_INVALID_DATA},
      {"16 bpp", Header(2, 2, 16), ce::ERROR_INVALID_DATA},
      {"pixels cut", cut, ce::ERROR_INVALID_DATA},
      {"palette count", big_palette, ce::ERROR_INVALID_DATA},
  };
  for (const auto& c : cases) {
    ce::SetLastError(0);
    EXPECT_FALSE(ce::DecodeIconDib(c.bytes)) << c.name;
    EXPECT_EQ(ce::GetLastError(), c.error) << c.name;
  }
}

TEST(IcoFile, EntryOutsideTheFileFails) {
  Bytes ico = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0};
  Put32(ico, 1000);  // bytes
  Put32(ico, 22);    // offset
  EXPECT_FALSE(ce::ExtractIconFromIco(ico, 16));
  EXPECT_FALSE(ce::ExtractIconFromIco(Bytes{0, 0, 2, 0, 1, 0}, 16));  // a cursor directory
  EXPECT_FALSE(ce::ExtractIconFromIco(Bytes{}, 16));
}

}  // namespace
