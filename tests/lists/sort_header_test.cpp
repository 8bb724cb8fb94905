#include "framework/sort_header.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace korvane {
namespace {

// Every character 5 pixels wide; "..." 9 pixels.
int Measure(std::wstring_view text) {
  return text == L"..." ? 9 : static_cast<int>(text.size()) * 5;
}

TEST(FitTitle, WholeOrShortenedWithDots) {
  // allowance with a 6-pixel margin: 3 * 6 + 3 = 21
  struct Case {
    const wchar_t* text;
    int area;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {L"Location", 61, L"Location"},   // 40 + 21 fits exactly
      {L"Location", 60, L"Locati..."},  // 30 + 9 + 21 = 60; one more character would not fit
      {L"Location", 64, L"Location"},
      {L"Description", 45, L"Des..."},
      {L"Size", 29, L"..."},  // nothing of the text fits with the dots
      {L"Size", 0, L"..."},
      {L"", 21, L""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FitTitle(c.text, c.area, 6, Measure), c.shown)
        << ce::WideToUtf8(c.text) << " in " << c.area;
}

TEST(CSortHeaderCtrl, SortedColumnIsShortenedEarlierForTheArrow) {
  CSortHeaderCtrl header;
  // A 90-pixel column: text area 78, or 60 with the arrow.
  EXPECT_EQ(header.FitColumnTitle(1, L"Description", 90, Measure), L"Description");
  header.ShowSortArrow(true);
  header.SetSortColumn(1, true);
  EXPECT_EQ(header.TextAreaWidth(1, 90), 60);
  EXPECT_EQ(header.TextAreaWidth(0, 90), 78);
  EXPECT_EQ(header.FitColumnTitle(1, L"Description", 90, Measure), L"Descri...");
  EXPECT_EQ(header.FitColumnTitle(0, L"Description", 90, Measure), L"Description");
  header.ShowSortArrow(false);
  EXPECT_EQ(header.FitColumnTitle(1, L"Description", 90, Measure), L"Description");
}

TEST(CSortHeaderCtrl, SortColumnArrowAndRepaint) {
  CSortHeaderCtrl header;
  int repaints = 0;
  header.m_fnRepaint = [&] { ++repaints; };
  EXPECT_EQ(header.SortColumn(), -1);
  EXPECT_EQ(header.Ascending(), -1);
  EXPECT_EQ(header.ArrowFor(0), SortArrow::None);

  EXPECT_EQ(header.SetSortColumn(2, true), -1);
  EXPECT_EQ(header.ArrowFor(2), SortArrow::None);  // arrow not shown yet
  header.ShowSortArrow(true);
  EXPECT_EQ(header.ArrowFor(2), SortArrow::Up);
  EXPECT_EQ(header.ArrowFor(1), SortArrow::None);
  EXPECT_EQ(header.SetSortColumn(2, false), 2);
  EXPECT_EQ(header.ArrowFor(2), SortArrow::Down);
  EXPECT_EQ(header.SetSortColumn(0, true), 2);
  EXPECT_EQ(header.ArrowFor(0), SortArrow::Up);
  EXPECT_EQ(header.ArrowFor(2), SortArrow::None);
  EXPECT_EQ(repaints, 4);
}

TEST(CSortHeaderCtrl, HitTestOverColumnWidths) {
  const std::vector<int> widths = {50, 0, 30};
  struct Case {
    int x, y, column;
  };
  const Case cases[] = {{0, 0, 0},   {49, 5, 0},   {50, 5, 2},   {79, 19, 2},
                        {80, 5, -1}, {10, 20, -1}, {10, -1, -1}, {-1, 5, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(CSortHeaderCtrl::HitTest(widths, 20, c.x, c.y), c.column) << c.x << "," << c.y;
}

TEST(SortState, SameColumnFlipsAnotherStartsAscending) {
  SortState state;  // column -1, direction 1
  EXPECT_TRUE(state.Tap(2));
  EXPECT_EQ(state.direction, -1);
  EXPECT_FALSE(state.Tap(2));
  EXPECT_EQ(state.direction, 1);
  EXPECT_TRUE(state.Tap(2));
  EXPECT_TRUE(state.Tap(0));  // from descending or ascending, another column is ascending
  EXPECT_FALSE(state.Tap(0));
  EXPECT_TRUE(state.Tap(3));
  EXPECT_EQ(state.column, 3);

  // A page that starts at column 0 with +1: the first tap on 0 is ascending.
  SortState page{0, 1};
  EXPECT_TRUE(page.Tap(0));
}

TEST(SortFollows, ConventionOfComparators) {
  // ascending (-1): a follows b when a > b; descending (+1): when a < b
  EXPECT_EQ(SortFollows(1, -1), 1);
  EXPECT_EQ(SortFollows(-1, -1), 0);
  EXPECT_EQ(SortFollows(0, -1), 0);
  EXPECT_EQ(SortFollows(-7, 1), 1);
  EXPECT_EQ(SortFollows(7, 1), 0);
  EXPECT_EQ(SortFollows(0, 1), 0);
}

}  // namespace
}  // namespace korvane
