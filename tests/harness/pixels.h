// Pixel checks shared by the GUI tests: whether two pictures are the same
// and what colour a point of a drawing has.
#pragma once

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

namespace korvane::test {

// Same size and the same colour and transparency at every pixel.
inline bool SamePixels(const wxBitmap& a, const wxBitmap& b) {
  if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return false;
  wxImage ia = a.ConvertToImage(), ib = b.ConvertToImage();
  if (ia.HasMask()) ia.InitAlpha();
  if (ib.HasMask()) ib.InitAlpha();
  for (int y = 0; y < ia.GetHeight(); ++y)
    for (int x = 0; x < ia.GetWidth(); ++x) {
      const bool hasAlpha = ia.HasAlpha() && ib.HasAlpha();
      if (hasAlpha && ia.GetAlpha(x, y) != ib.GetAlpha(x, y)) return false;
      if (hasAlpha && ia.GetAlpha(x, y) == 0) continue;  // colour of a clear pixel is moot
      if (ia.GetRed(x, y) != ib.GetRed(x, y) || ia.GetGreen(x, y) != ib.GetGreen(x, y) ||
          ia.GetBlue(x, y) != ib.GetBlue(x, y))
        return false;
    }
  return true;
}

inline wxColour PixelAt(const wxImage& image, int x, int y) {
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// Pixels inside `area` whose colour is not `background`.
inline int InkedPixels(const wxImage& image, const wxRect& area, const wxColour& background) {
  int count = 0;
  const wxRect clipped = area.Intersect(wxRect(image.GetSize()));
  for (int y = clipped.GetTop(); y <= clipped.GetBottom(); ++y)
    for (int x = clipped.GetLeft(); x <= clipped.GetRight(); ++x)
      count += PixelAt(image, x, y) != background;
  return count;
}

// Pixels inside `area` whose every channel is below `level`: ink that shows
// on a white page.
inline int PixelsDarkerThan(const wxImage& image, const wxRect& area, int level) {
  int count = 0;
  const wxRect clipped = area.Intersect(wxRect(image.GetSize()));
  for (int y = clipped.GetTop(); y <= clipped.GetBottom(); ++y)
    for (int x = clipped.GetLeft(); x <= clipped.GetRight(); ++x)
      count +=
          image.GetRed(x, y) < level && image.GetGreen(x, y) < level && image.GetBlue(x, y) < level;
  return count;
}

}  // namespace korvane::test
