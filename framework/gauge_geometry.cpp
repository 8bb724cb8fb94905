/*
 * Works out a gauge's pixel rectangles without touching a display. The client area is shrunk to a
 * work area, the fraction marks off its filled part, and from these come the fill, as one
 * rectangle or a row of segments, and the frame lines. Later lines cover earlier ones at the
 * corners, so their order is part of the result.
 */
#include "framework/gauge_geometry.h"

#include <algorithm>

namespace korvane {

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.IsEmpty()) return {};
  return r;
}

double GaugeFraction(int lower, int upper, int position) {
  const double range = static_cast<double>(upper) - lower;
  // An empty or reversed range ends here, before the division.
  if (range <= 0) return 0.0;
  return std::clamp(position / range, 0.0, 1.0);
}

namespace {

// The cut drops part pixels, and a vertical bar grows from the bottom. A horizontal work area from
// 1 to 199 at 0.5 is filled up to 100.
Rect FilledPart(const Rect& work, double fraction, bool vertical) {
  Rect f = work;
  if (vertical)
    f.top = work.bottom - static_cast<int>(work.Height() * fraction);
  else
    f.right = work.left + static_cast<int>(work.Width() * fraction);
  return f;
}

std::vector<Rect> Segments(const Rect& work, double fraction, bool vertical, int& size,
                           int& count) {
  const int extent = vertical ? work.Height() : work.Width();
  // An extent of 198 gives size 10 and a step of 12, so 18 segments would need 214: the 17th is
  // clipped and the 18th dropped. Below 36 the size is 0 or less and no segment is made.
  size = (extent - kGaugeSegments) / kGaugeSegments;
  // Adding 0.9 shows a segment early: a fraction of 0.01 gives 1.08, so one segment, and 0.5 gives
  // 9.9, so nine. A full bar gives 18.9, still 18.
  count = static_cast<int>(fraction * kGaugeSegments + 0.9);
  std::vector<Rect> out;
  if (size <= 0) return out;
  for (int i = 0; i < count; ++i) {
    const int offset = i * (size + 2);
    Rect seg = vertical
                   ? Rect{work.left, work.bottom - offset - size, work.right, work.bottom - offset}
                   : Rect{work.left + offset, work.top, work.left + offset + size, work.bottom};
    // An 18-segment row overruns a narrow bar: keep what lies inside it.
    seg = Intersect(seg, work);
    if (!seg.IsEmpty()) out.push_back(seg);
  }
  return out;
}

void AddRun(std::vector<FrameRun>& frame, Rect r, Rgb colour) {
  if (!r.IsEmpty()) frame.push_back({r, colour});
}

}  // namespace

GaugeGeometry ComputeGaugeGeometry(int width, int height, double fraction, bool vertical,
                                   bool smooth) {
  GaugeGeometry g;
  fraction = std::clamp(fraction, 0.0, 1.0);
  g.client = {0, 0, std::max(width, 0), std::max(height, 0)};
  g.work = {1, 1, width - 1, height - 1};
  // A window two pixels wide or less has no work area; zeros keep crossed edges out of the sums
  // below.
  if (g.work.IsEmpty()) g.work = {};
  g.filled = FilledPart(g.work, fraction, vertical);

  if (smooth) {
    if (!g.filled.IsEmpty()) g.fillRects.push_back(g.filled);
  } else {
    g.fillRects = Segments(g.work, fraction, vertical, g.segmentSize, g.segmentCount);
  }
  if (g.work.IsEmpty()) return g;

  const Rect& w = g.work;
  // For a vertical bar this is the work area's right edge, so the white bottom run and the light
  // grey top run are empty and AddRun drops them.
  const int split = g.filled.right;  // the fill's right edge along the top and bottom lines
  auto& f = g.frame;
  AddRun(f, {w.left, w.bottom - 1, split, w.bottom}, colour::kDarkBlue);
  AddRun(f, {split, w.bottom - 1, w.right, w.bottom}, colour::kWhite);
  AddRun(f, {w.right - 1, w.top, w.right, w.bottom}, colour::kWhite);
  AddRun(f, {w.left, w.top, split, w.top + 1}, colour::kLightBlue);
  AddRun(f, {w.left, w.top, w.left + 1, w.bottom}, colour::kLightBlue);
  AddRun(f, {split, w.top, w.right, w.top + 1}, colour::kLightGrey);
  const Rect& c = g.client;
  AddRun(f, {c.left, c.top, c.right, c.top + 1}, colour::kDarkGrey);
  AddRun(f, {c.left, c.bottom - 1, c.right, c.bottom}, colour::kDarkGrey);
  AddRun(f, {c.left, c.top, c.left + 1, c.bottom}, colour::kDarkGrey);
  AddRun(f, {c.right - 1, c.top, c.right, c.bottom}, colour::kDarkGrey);
  return g;
}

}  // namespace korvane
