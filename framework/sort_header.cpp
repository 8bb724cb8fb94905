/*
 * Decides what a sortable title bar shows, without drawing it. The sort column and arrow flag
 * determine ArrowFor, which narrows TextAreaWidth, which in turn limits the title FitTitle
 * returns. SortState separately keeps the direction for the comparators.
 */
#include "framework/sort_header.h"

namespace korvane {

std::wstring FitTitle(std::wstring_view text, int areaWidth, int margin,
                      const TextMeasure& measure) {
  const int allowance = 3 * margin + 3;
  if (measure(text) + allowance <= areaWidth) return std::wstring(text);
  const int dots = measure(L"...");
  // At 8 pixels a character and margin 6, "Description" needs 88 + 21 in an area of 100, so it is
  // cut to "Descri...": 48 + 24 + 21 = 93. In a very narrow area only "..." remains, even if that
  // does not fit.
  std::size_t keep = text.size();
  while (keep > 0 && measure(text.substr(0, keep)) + dots + allowance > areaWidth) --keep;
  return std::wstring(text.substr(0, keep)) + L"...";
}

int CSortHeaderCtrl::SetSortColumn(int column, bool ascending) {
  const int previous = m_nSortColumn;
  m_nSortColumn = column;
  m_bAscending = ascending ? 1 : 0;
  Repaint();
  return previous;
}

void CSortHeaderCtrl::ShowSortArrow(bool show) {
  m_bShowArrow = show;
  Repaint();
}

SortArrow CSortHeaderCtrl::ArrowFor(int column) const {
  if (!m_bShowArrow || column < 0 || column != m_nSortColumn) return SortArrow::None;
  return m_bAscending == 1 ? SortArrow::Up : SortArrow::Down;
}

int CSortHeaderCtrl::TextAreaWidth(int column, int columnWidth) const {
  int width = columnWidth - 2 * m_nMargin;
  // A 100-pixel column with margin 6 leaves 88 for text, or 70 beside an arrow.
  if (ArrowFor(column) != SortArrow::None) width -= 3 * m_nMargin;
  return width;
}

std::wstring CSortHeaderCtrl::FitColumnTitle(int column, std::wstring_view title, int columnWidth,
                                             const TextMeasure& measure) const {
  return FitTitle(title, TextAreaWidth(column, columnWidth), m_nMargin, measure);
}

int CSortHeaderCtrl::HitTest(const std::vector<int>& widths, int height, int x, int y) {
  if (y < 0 || y >= height || x < 0) return -1;
  int left = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    // The right edge belongs to the next column: with widths {50, 30}, x = 50 gives 1 and x = 80
    // gives -1.
    if (x < left + widths[i]) return static_cast<int>(i);
    left += widths[i];
  }
  return -1;
}

SortTriangle ArrowTriangle(int titleLeft, int titleWidth, int barHeight, int margin, bool up) {
  SortTriangle t;
  t.up = up;
  t.rows = margin / 2 + 2;
  // The kept space: 3 margins just inside the right margin.
  const int spaceRight = titleLeft + titleWidth - margin;
  // For a title 100 wide at 0, margin 6 and a bar 20 high: 5 rows, apexX 94 - 9 = 85, and apexY 7
  // pointing up or 11 pointing down.
  t.apexX = spaceRight - 3 * margin / 2;
  const int top = (barHeight - t.rows) / 2;
  t.apexY = up ? top : top + t.rows - 1;
  return t;
}

bool SortState::Tap(int tapped) {
  // Must run before `column` is overwritten, as it compares with the previous tap.
  direction = tapped == column ? -direction : -1;
  column = tapped;
  return Ascending();
}

}  // namespace korvane
