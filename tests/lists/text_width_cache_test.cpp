#include "framework/text_width_cache.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace korvane {
namespace {

// Counts what the toolkit is asked; a text's width is 7 pixels a letter.
struct CountingMeasure {
  std::vector<std::wstring> asked;
  TextMeasure Measure() {
    return [this](std::wstring_view text) {
      asked.emplace_back(text);
      return static_cast<int>(7 * text.size());
    };
  }
};

TEST(TextWidthCache, AsksOnceForEachTextAndGivesTheMeasuredWidthAfter) {
  TextWidthCache cache;
  CountingMeasure toolkit;
  const TextMeasure measure = toolkit.Measure();
  EXPECT_EQ(cache.Width(L"\\Windows", measure), 56);
  EXPECT_EQ(cache.Width(L"coredll.dll", measure), 77);
  EXPECT_EQ(cache.Width(L"\\Windows", measure), 56);
  EXPECT_EQ(cache.Width(L"", measure), 0);
  EXPECT_EQ(cache.Width(L"", measure), 0);
  // Texts that differ only in case or by a prefix are texts of their own.
  EXPECT_EQ(cache.Width(L"\\windows", measure), 56);
  EXPECT_EQ(cache.Width(L"\\Win", measure), 28);
  EXPECT_EQ(toolkit.asked,
            (std::vector<std::wstring>{L"\\Windows", L"coredll.dll", L"", L"\\windows", L"\\Win"}));

  cache.Clear();  // a new font: everything is measured again
  EXPECT_EQ(cache.Width(L"\\Windows", measure), 56);
  EXPECT_EQ(toolkit.asked.size(), 6u);
}

TEST(TextWidthCache, AFullCacheStartsAgainAndNoneKeepsNothing) {
  TextWidthCache cache(2);
  CountingMeasure toolkit;
  const TextMeasure measure = toolkit.Measure();
  cache.Width(L"a", measure);
  cache.Width(L"bb", measure);
  EXPECT_EQ(cache.Size(), 2u);
  EXPECT_EQ(cache.Width(L"ccc", measure), 21);  // over the bound: the kept ones go
  EXPECT_EQ(cache.Size(), 1u);
  EXPECT_EQ(cache.Width(L"a", measure), 7);
  EXPECT_EQ(toolkit.asked.size(), 4u);

  TextWidthCache none(0);
  EXPECT_EQ(none.Width(L"a", measure), 7);
  EXPECT_EQ(none.Width(L"a", measure), 7);
  EXPECT_EQ(none.Size(), 0u);
  EXPECT_EQ(toolkit.asked.size(), 6u);
}

// A cut cell keeps the longest head that leaves room for the dots, at
// least one character, and as many dots as then fit.
TEST(CellFit, CutsAsTheToolkitsListCuts) {
  const TextMeasure sevenALetter = [](std::wstring_view t) { return int(7 * t.size()); };
  struct Case {
    const wchar_t* text;
    int width;
    CellFit fit;
  };
  const Case cases[] = {
      {L"abcd", 28, {true, 4, 28, 0}},      // just fits
      {L"abcdefg", 42, {false, 3, 21, 3}},  // three letters and "..."
      {L"abc", 10, {false, 1, 7, 0}},       // one letter and no room for dots
      {L"abc", 14, {false, 1, 7, 1}},       // one letter and one dot
      {L"ab", 0, {false, 1, 7, 0}},         // nothing fits: one letter stays
      {L"x", 3, {false, 1, 7, 0}},          // a single letter is never taken off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::string(c.text, c.text + std::wcslen(c.text)) << " in " << c.width);
    const CellFit fit = FitCellText(c.text, c.width, sevenALetter);
    EXPECT_EQ(fit.whole, c.fit.whole);
    EXPECT_EQ(fit.headLength, c.fit.headLength);
    EXPECT_EQ(fit.headWidth, c.fit.headWidth);
    EXPECT_EQ(fit.dots, c.fit.dots);
  }
}

// Where the dots go is the whole text's width less its last letters' own
// widths, not the head measured again (kerning makes them differ).
TEST(CellFit, TheHeadsWidthIsTheWholeLessTheLettersTakenOff) {
  const TextMeasure kerned = [](std::wstring_view t) {
    return int(7 * t.size()) + (t.size() > 1 ? 5 : 0);
  };
  const CellFit fit = FitCellText(L"abcdef", 40, kerned);
  EXPECT_FALSE(fit.whole);
  EXPECT_EQ(fit.headLength, 1u);
  EXPECT_EQ(fit.headWidth, 47 - 5 * 7);
  EXPECT_EQ(fit.dots, 3u);
}

TEST(CellTextCache, MeasuresEachTextOnceAndFitsEachWidthOnce) {
  std::vector<std::wstring> asked;
  const ExtentMeasure measure = [&asked](std::wstring_view t) {
    asked.emplace_back(t);
    return TextExtent{int(7 * t.size()), 13};
  };
  CellTextCache cache;
  EXPECT_EQ(cache.Extent(L"abcdefg", measure).width, 49);
  EXPECT_EQ(cache.Extent(L"abcdefg", measure).height, 13);
  EXPECT_EQ(asked.size(), 1u);
  const CellFit cut = cache.Fit(L"abcdefg", 42, measure);
  EXPECT_EQ(cut.headLength, 3u);
  const std::size_t afterFirstFit = asked.size();  // "...", then "g", "f", "e", "d"
  EXPECT_EQ(afterFirstFit, 6u);
  EXPECT_EQ(cache.Fit(L"abcdefg", 42, measure).headLength, 3u);
  EXPECT_EQ(asked.size(), afterFirstFit);
  // Another width fits again, from the sizes already measured.
  EXPECT_TRUE(cache.Fit(L"abcdefg", 49, measure).whole);
  EXPECT_EQ(asked.size(), afterFirstFit);

  cache.Clear();
  cache.Extent(L"abcdefg", measure);
  EXPECT_EQ(asked.size(), afterFirstFit + 1);
}

}  // namespace
}  // namespace korvane
