#include "framework/text_width_cache.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace korvane
