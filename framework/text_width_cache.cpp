/*
 * Answers repeated width and fit questions from hash maps, calling the supplied measure only on a
 * miss. Fit runs FitCellText through Extent, so single characters and the dots are kept as extents
 * too. Results go out by value, so emptying a full map leaves them intact.
 */
#include "framework/text_width_cache.h"

namespace korvane {

int TextWidthCache::Width(std::wstring_view text, const TextMeasure& measure) {
  if (auto it = m_widths.find(text); it != m_widths.end()) return it->second;
  const int width = measure(text);
  // Without this, a capacity of 0 would still keep one text.
  if (m_capacity == 0) return width;
  if (m_widths.size() >= m_capacity) m_widths.clear();
  m_widths.emplace(std::wstring(text), width);
  return width;
}

CellFit FitCellText(std::wstring_view text, int width, const TextMeasure& measure) {
  CellFit fit;
  fit.headLength = text.size();
  fit.headWidth = measure(text);
  if (fit.headWidth <= width) return fit;
  fit.whole = false;
  constexpr std::wstring_view kDots = L"...";
  int dotsWidth = measure(kDots);
  // With 10-pixel characters, 12-pixel dots and width 50, eight characters shrink to three: 40 +
  // 12 is too wide, 30 + 12 fits.
  while (fit.headLength > 1) {
    fit.headWidth -= measure(text.substr(fit.headLength - 1, 1));
    --fit.headLength;
    if (fit.headWidth + dotsWidth <= width) break;
  }
  fit.dots = kDots.size();
  // Runs only when the head can shrink no further.
  while (fit.dots > 0 && fit.headWidth + dotsWidth > width) {
    --fit.dots;
    dotsWidth = measure(kDots.substr(0, fit.dots));
  }
  return fit;
}

TextExtent CellTextCache::Extent(std::wstring_view text, const ExtentMeasure& measure) {
  if (auto it = m_extents.find(text); it != m_extents.end()) return it->second;
  const TextExtent extent = measure(text);
  if (m_capacity == 0) return extent;
  if (m_extents.size() >= m_capacity) m_extents.clear();
  m_extents.emplace(std::wstring(text), extent);
  return extent;
}

CellFit CellTextCache::Fit(std::wstring_view text, int width, const ExtentMeasure& measure) {
  ByText<CellFit>& fits = m_fits[width];
  if (auto it = fits.find(text); it != fits.end()) return it->second;
  const CellFit fit =
      FitCellText(text, width, [&](std::wstring_view t) { return Extent(t, measure).width; });
  if (m_capacity == 0) return fit;
  // The count spans all widths, which share one limit.
  if (m_fitCount >= m_capacity) {
    m_fits.clear();
    m_fitCount = 0;
  }
  // Looked up again because the clear above destroys the map `fits` refers to.
  m_fits[width].emplace(std::wstring(text), fit);
  ++m_fitCount;
  return fit;
}

void CellTextCache::Clear() {
  m_extents.clear();
  m_fits.clear();
  m_fitCount = 0;
}

}  // namespace korvane
