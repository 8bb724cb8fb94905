// The sorting column-title bar of the suite's lists, as logic: which column
// is sorted and in which direction, whether the arrow shows, hit testing
// over the column widths, and the fitting of a title into its column with
// "...". The list control draws what this decides (the arrow as a column
// image); nothing here needs a display.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Width of a text in pixels, in the font the bar draws with.
using TextMeasure = std::function<int(std::wstring_view)>;

// `text` as drawn in a text area `areaWidth` pixels wide: whole when it
// fits with the allowance of 3 margins + 3 pixels, otherwise cut from the
// end until the rest, "..." and the allowance fit, then "..." appended.
std::wstring FitTitle(std::wstring_view text, int areaWidth, int margin,
                      const TextMeasure& measure);

enum class SortArrow { None, Up, Down };

class CSortHeaderCtrl {
 public:
  static constexpr int kMargin = 6;

  // Records the column and direction; returns the column sorted before.
  int SetSortColumn(int column, bool ascending);
  void ShowSortArrow(bool show);
  int SortColumn() const { return m_nSortColumn; }
  // -1 before the first SetSortColumn, then 1 or 0.
  int Ascending() const { return m_bAscending; }
  bool ArrowShown() const { return m_bShowArrow; }

  // Pen on the bar and lifted from it.
  void SetPressed(bool pressed) { m_bPressed = pressed; }
  bool IsPressed() const { return m_bPressed; }

  // The arrow column `column` shows.
  SortArrow ArrowFor(int column) const;
  // The text area of a column `columnWidth` wide: less a margin on each
  // side, and for the sorted column with the arrow shown less 3 margins
  // more on the right for the arrow.
  int TextAreaWidth(int column, int columnWidth) const;
  // The title of `column` as it fits its column.
  std::wstring FitColumnTitle(int column, std::wstring_view title, int columnWidth,
                              const TextMeasure& measure) const;

  // Index of the column whose title rectangle (columns side by side from
  // x = 0, `height` high) holds the point, or -1.
  static int HitTest(const std::vector<int>& widths, int height, int x, int y);

  // The margin in screen pixels: kMargin handheld pixels at the display's scale.
  void SetMargin(int pixels) { m_nMargin = pixels; }
  int Margin() const { return m_nMargin; }

  // Called whenever the bar must be repainted (the list control sets it).
  std::function<void()> m_fnRepaint;

 private:
  void Repaint() const {
    if (m_fnRepaint) m_fnRepaint();
  }

  int m_nMargin = kMargin;
  int m_nSortColumn = -1;
  int m_bAscending = -1;
  bool m_bShowArrow = false;
  bool m_bPressed = false;
};

// The sort triangle of a title, as pixels: row i (0 at the apex) spans
// apexX - i to apexX + i; the last row is the base. It sits in the space
// kept free at the title's right edge, centred there and on the bar's
// height, its size derived from the margin.
struct SortTriangle {
  int apexX = 0;
  int apexY = 0;
  int rows = 0;    // apex to base
  bool up = true;  // the apex at the top
  // The y of row i.
  int RowY(int i) const { return up ? apexY + i : apexY - i; }
};
SortTriangle ArrowTriangle(int titleLeft, int titleWidth, int barHeight, int margin, bool up);

// The page side of sorting: the column last sorted and a direction value,
// -1 ascending or 1 descending, with the page's own initial values.
struct SortState {
  int column = -1;
  int direction = 1;

  // A tap on a column title: the same column flips the direction, another
  // one starts at -1. Returns whether the column now sorts ascending.
  bool Tap(int tapped);
  bool Ascending() const { return direction < 0; }
};

// The sorting convention of every comparator: with c the three-way result
// of comparing `a` with `b`, 1 exactly when `a` must follow `b`.
inline int SortFollows(int c, int direction) { return c * direction < 0 ? 1 : 0; }

}  // namespace korvane
