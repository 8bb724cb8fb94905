/*
 * Pins the exact text or number returned by the size formatter and by the shell helpers for paths,
 * control panel parameters and column widths. Size cases sit on either side of the unit limits,
 * and one is repeated under a locale with a decimal comma, which the formatter must not follow.
 * The path and column helpers also get empty input.
 */
#include "common/format_helpers.h"

#include <gtest/gtest.h>

#include <clocale>

namespace korvane {
namespace {

TEST(FormatSize, UnitsAndDecimals) {
  struct Case {
    std::uint64_t bytes;
    int decimals;
    const wchar_t* text;
  };
  const Case cases[] = {
      {0, 1, L"0 bytes"},
      {1023, 1, L"1023 bytes"},
      {1024, 1, L"1 KB"},
      {1536, 1, L"1.5 KB"},
      {1500, 1, L"1.5 KB"},        // 1.46484375 rounded
      {1048575, 1, L"1024.0 KB"},  // below the MB threshold, not whole
      {1048576, 1, L"1 MB"},
      {1572864, 2, L"1.50 MB"},
      {4294967295ull, 1, L"4096 MB"},  // 4095.999999 in single precision is 4096
      {6442450944ull, 1, L"6144 MB"},  // 6 GiB: MB stays the largest unit
      {5368709120ull + 524288, 1, L"5120.5 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSize(c.bytes, c.decimals), c.text) << c.bytes;
}

// scripts/deps generates the locale; without it this would prove nothing.
TEST(FormatSize, IgnoresTheProcessLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied, because the next setlocale call may overwrite the string that old points to.
  const std::string saved = old ? old : "C";
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
      << "the de_DE.UTF-8 locale is missing: run scripts/deps";
  EXPECT_STREQ(std::localeconv()->decimal_point, ",");  // the locale is really in effect
  EXPECT_EQ(FormatSize(1536, 1), L"1.5 KB");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ShellHelpers, PathsAndControlPanelParameters) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  };
  for (const Case c : {Case{L"\\My Documents", L"\\My Documents\\"}, Case{L"\\", L"\\"},
                       Case{L"\\Windows\\", L"\\Windows\\"}, Case{L"", L"\\"}}) {
    std::wstring path = c.in;
    EnsureTrailingBackslash(path);
    EXPECT_EQ(path, c.out);
  }
  // A negative second number drops the last field together with its comma.
  EXPECT_EQ(ControlPanelParameters(4, 2), L"\\windows\\cplmain.cpl,4,2");
  EXPECT_EQ(ControlPanelParameters(4, -1), L"\\windows\\cplmain.cpl,4");
}

TEST(ShellHelpers, StretchLastColumn) {
  // The last column takes what the others leave: 240 - 100 = 140. In the next case 240 - 200 = 40
  // is less than the column's own 100, so it stays.
  EXPECT_EQ(StretchedLastColumnWidth({100, 50}, 240), 140);
  EXPECT_EQ(StretchedLastColumnWidth({200, 100}, 240), 100);  // already wider: unchanged
  EXPECT_EQ(StretchedLastColumnWidth({}, 240), 0);
}

}  // namespace
}  // namespace korvane
