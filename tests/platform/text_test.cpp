/*
 * Checks conversions between UTF-8, wide strings and UTF-16LE, then case-insensitive comparison,
 * against fixed expected values. Wide strings here hold one code point per element, so only the
 * UTF-16 side sees surrogate pairs. Malformed input is expected to become U+FFFD rather than fail.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, Utf8RoundTripsAndReplacesBadBytes) {
  // The literal is split because "\x9Fe" would be read as one longer hex escape.
  EXPECT_EQ(ce::Utf8ToWide("Gr\xC3\xBC\xC3\x9F"
                           "e \xE2\x82\xAC \xF0\x9F\x98\x80"),
            L"Gr\u00FC\u00DFe \u20AC \U0001F600");
  EXPECT_EQ(ce::WideToUtf8(L"Gr\u00FC\u00DFe \u20AC \U0001F600"),
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC \xF0\x9F\x98\x80");
  struct Case {
    const char* in;
    std::wstring out;
  };
  const Case cases[] = {
      {"\xC3", L"\uFFFD"},                      // truncated
      {"\xC0\xAF", L"\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"a\xFF"
       "b",
       L"a\uFFFDb"},
  };
  for (const auto& c : cases) EXPECT_EQ(ce::Utf8ToWide(c.in), c.out) << c.in;
}

TEST(Text, Utf16LeSurrogatesNulAndOddBytes) {
  const std::wstring text = L"A\u00E9\U0001F600";
  const auto bytes = ce::WideToUtf16Le(text);
  ASSERT_EQ(bytes.size(), 10u);  // A, e-acute, two surrogates, NUL
  // U+1F600 becomes the pair D83D DE00; low byte first, its first unit is 3D D8, after four bytes
  // for the two earlier characters.
  EXPECT_EQ(bytes[4], 0x3D);
  EXPECT_EQ(bytes[5], 0xD8);
  EXPECT_EQ(ce::Utf16LeToWide(bytes), text);
  EXPECT_EQ(ce::Utf16Length(text), 4u);

  // Three whole units plus an odd byte, which is dropped. By default decoding stops at the NUL;
  // passing false keeps it.
  const std::uint8_t embedded[] = {'a', 0, 0, 0, 'b', 0, 'c'};
  EXPECT_EQ(ce::Utf16LeToWide(embedded, sizeof embedded), L"a");
  EXPECT_EQ(ce::Utf16LeToWide(embedded, sizeof embedded, false), std::wstring(L"a\0b", 3));
  const std::uint8_t lone[] = {0x00, 0xDC, 'x', 0};
  EXPECT_EQ(ce::Utf16LeToWide(lone, sizeof lone), L"\uFFFDx");
}

TEST(Text, CaseInsensitiveComparison) {
  EXPECT_TRUE(ce::EqualsNoCase(L"\\WINDOWS\\CoreDll.DLL", L"\\windows\\coredll.dll"));
  EXPECT_TRUE(ce::EqualsNoCase(L"\u00C9t\u00E9", L"\u00E9T\u00C9"));
  EXPECT_LT(ce::CompareNoCase(L"abc", L"ABD"), 0);
  EXPECT_LT(ce::CompareNoCase(L"ab", L"AB_"), 0);
  EXPECT_GT(ce::CompareNoCase(L"b", L"A"), 0);
  EXPECT_EQ(ce::ToLower(L"Software\\APPS"), L"software\\apps");
}

}  // namespace
