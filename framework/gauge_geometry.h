// Where CGaugeBar paints what: the work and fill rectangles, the segments,
// the frame lines and the caption's white/black split. Plain integers, so
// the rules can be checked without a display.
#pragma once

#include <cstdint>
#include <vector>

namespace korvane {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

namespace colour {
inline constexpr Rgb kGaugeFill{87, 136, 191};
inline constexpr Rgb kDarkBlue{23, 72, 127};
inline constexpr Rgb kLightBlue{129, 165, 207};
inline constexpr Rgb kLightGrey{191, 191, 191};
inline constexpr Rgb kDarkGrey{102, 102, 102};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kLinkBlue{0, 0, 255};
inline constexpr Rgb kLinkRed{255, 0, 0};
}  // namespace colour

// Right and bottom are exclusive, as in a window's client rectangle.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

Rect Intersect(const Rect& a, const Rect& b);

// A one-pixel-wide run of the frame, as a rectangle one pixel thick.
struct FrameRun {
  Rect rect;
  Rgb colour;
};

inline constexpr int kGaugeSegments = 18;

struct GaugeGeometry {
  Rect client;
  Rect work;    // client shrunk by one pixel on each side
  Rect filled;  // the part of `work` the position covers
  int segmentSize = 0;
  int segmentCount = 0;         // before clipping
  std::vector<Rect> fillRects;  // what is painted in the fill colour, clipped to `work`
  std::vector<FrameRun> frame;  // painted after the fill, in order
};

// Position over the width of the range; 0 for an empty range, and kept
// within 0..1 as the bar's own position is.
double GaugeFraction(int lower, int upper, int position);

GaugeGeometry ComputeGaugeGeometry(int width, int height, double fraction, bool vertical,
                                   bool smooth);

}  // namespace korvane
