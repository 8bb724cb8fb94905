/*
 * Draws the shared pictures from vector shapes at whatever pixel size is asked for. Small helpers
 * set their own brush and pen and add one shape or a common motif; a table of painters, indexed by
 * picture number, combines them. DrawSharedImage prepares a transparent image, scales the 16-unit
 * grid to it and runs one painter. Shapes are painted in call order, so later ones cover earlier
 * ones, and many pictures depend on that.
 */
#include "ui/shared_artwork.h"

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/pen.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace korvane::ui {
namespace {

// Every picture is drawn on a 16-unit grid and scaled to the size asked for.
using Painter = std::function<void(wxGraphicsContext&)>;

// Splits 0xRRGGBB into its channels: 0x1F5FBF gives 31, 95, 191.
wxColour Rgb(unsigned rgb) { return wxColour(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Outlines are centred on the edge, which is why most coordinates end in .5: a one-unit line at
// 0.5 covers the grid from 0 to 1, a whole pixel at size 16, where an edge at 1 would straddle
// two.
void Box(wxGraphicsContext& gc, double x, double y, double w, double h, unsigned fill,
         unsigned line) {
  gc.SetBrush(wxBrush(Rgb(fill)));
  gc.SetPen(wxPen(Rgb(line), 1));
  gc.DrawRectangle(x, y, w, h);
}

void Ellipse(wxGraphicsContext& gc, double x, double y, double w, double h, unsigned fill,
             unsigned line) {
  gc.SetBrush(wxBrush(Rgb(fill)));
  gc.SetPen(wxPen(Rgb(line), 1));
  gc.DrawEllipse(x, y, w, h);
}

void Polygon(wxGraphicsContext& gc, std::initializer_list<wxPoint2DDouble> points, unsigned fill,
             unsigned line) {
  wxGraphicsPath path = gc.CreatePath();
  bool first = true;
  for (const auto& p : points) {
    if (first)
      path.MoveToPoint(p);
    else
      path.AddLineToPoint(p);
    first = false;
  }
  // Joins the last point back to the first, so callers list each corner once.
  path.CloseSubpath();
  gc.SetBrush(wxBrush(Rgb(fill)));
  gc.SetPen(wxPen(Rgb(line), 1));
  gc.DrawPath(path);
}

void Line(wxGraphicsContext& gc, double x1, double y1, double x2, double y2, unsigned colour,
          double width = 1) {
  // The pen takes whole units, so a fractional width is cut down: 2.5 would draw as 2.
  gc.SetPen(wxPen(Rgb(colour), static_cast<int>(width)));
  gc.StrokeLine(x1, y1, x2, y2);
}

// A page with a folded top-right corner.
void Page(wxGraphicsContext& gc, unsigned fill = 0xFFFFFF) {
  // The sheet's outline cuts the corner from (10.5, 0.5) to (13.5, 3.5); the grey triangle drawn
  // next fills the inside of that cut as the fold.
  Polygon(gc, {{2.5, 0.5}, {10.5, 0.5}, {13.5, 3.5}, {13.5, 15.5}, {2.5, 15.5}}, fill, 0x606060);
  Polygon(gc, {{10.5, 0.5}, {10.5, 3.5}, {13.5, 3.5}}, 0xD0D0D0, 0x606060);
}

void Cylinder(wxGraphicsContext& gc, unsigned fill, unsigned line) {
  Box(gc, 2.5, 3.5, 11, 9, fill, line);
  Ellipse(gc, 2.5, 10, 11, 5, fill, line);
  // Without an outline, this patch hides the box's bottom edge and the upper arc of the lower
  // ellipse. It spans x 3 to 13, just inside the side lines centred on 2.5 and 13.5, so those stay
  // visible.
  gc.SetPen(*wxTRANSPARENT_PEN);
  gc.SetBrush(wxBrush(Rgb(fill)));
  gc.DrawRectangle(3, 4, 10, 9);
  Ellipse(gc, 2.5, 1, 11, 5, 0xFFFFFF, line);
}

void Folder(wxGraphicsContext& gc, bool open) {
  Polygon(gc, {{0.5, 2.5}, {5.5, 2.5}, {7.5, 4.5}, {14.5, 4.5}, {14.5, 13.5}, {0.5, 13.5}},
          0xE0B040, 0x8A6A10);
  // Both states share the back drawn above. The open front is a parallelogram with its top edge
  // shifted 3 units right of its bottom edge; the closed front is upright.
  if (open)
    Polygon(gc, {{3.5, 7.5}, {15.5, 7.5}, {12.5, 13.5}, {0.5, 13.5}}, 0xF8DC78, 0x8A6A10);
  else
    Box(gc, 0.5, 6.5, 14, 7, 0xF0C850, 0x8A6A10);
}

void Gear(wxGraphicsContext& gc, double cx, double cy, double r, unsigned colour) {
  gc.SetPen(wxPen(Rgb(colour), 2));
  // Four lines through the centre, 45 degrees apart, make eight teeth, as each sticks out on both
  // sides. With r = 2.6 they reach 3.64 from the centre, and the disc drawn over them leaves about
  // 1 unit showing.
  for (int i = 0; i < 4; ++i) {
    const double a = i * M_PI / 4;
    gc.StrokeLine(cx - r * 1.4 * std::cos(a), cy - r * 1.4 * std::sin(a),
                  cx + r * 1.4 * std::cos(a), cy + r * 1.4 * std::sin(a));
  }
  Ellipse(gc, cx - r, cy - r, 2 * r, 2 * r, colour, colour);
  // The white hub has radius r / 2.5, so its width and height are twice that, r / 1.25.
  Ellipse(gc, cx - r / 2.5, cy - r / 2.5, r / 1.25, r / 1.25, 0xFFFFFF, 0xFFFFFF);
}

void Window(wxGraphicsContext& gc, double x, double y, double w, double h, unsigned title) {
  Box(gc, x, y, w, h, 0xFFFFFF, 0x404040);
  Box(gc, x, y, w, 3, title, 0x404040);
}

// The position in this table is the picture's number: it must agree with SharedImage, kRoles and
// the numbers in kLauncherSharedImages. Raising kSharedImageCount without adding a painter still
// compiles but leaves an empty function, which throws when called; kRoles would get a null
// pointer.
const Painter kPainters[kSharedImageCount] = {
    // 0 gear document
    [](wxGraphicsContext& gc) {
      Page(gc);
      Gear(gc, 8, 9.5, 2.6, 0x505A70);
    },
    // 1 application window
    [](wxGraphicsContext& gc) {
      Window(gc, 0.5, 1.5, 15, 13, 0x1F5FBF);
      Box(gc, 2.5, 6.5, 5, 6, 0xC8D8F0, 0x7090C0);
    },
    // 2 database
    [](wxGraphicsContext& gc) { Cylinder(gc, 0xE8A040, 0x7A4A00); },
    // 3 column of a list
    [](wxGraphicsContext& gc) {
      Box(gc, 0.5, 1.5, 15, 13, 0xFFFFFF, 0x505050);
      Box(gc, 5.5, 1.5, 5, 13, 0x6FA8DC, 0x1F4F8F);
      Line(gc, 0.5, 4.5, 15.5, 4.5, 0x505050);
    },
    // 4 handheld device
    [](wxGraphicsContext& gc) {
      gc.SetBrush(wxBrush(Rgb(0x505860)));
      gc.SetPen(wxPen(Rgb(0x202428), 1));
      gc.DrawRoundedRectangle(3.5, 0.5, 9, 15, 2);
      Box(gc, 5, 2.5, 6, 7, 0x9FD8A0, 0x203020);
      Ellipse(gc, 6.5, 11, 3, 3, 0xC0C0C0, 0x202428);
    },
    // 5 mounted database volume
    [](wxGraphicsContext& gc) {
      Cylinder(gc, 0x60B060, 0x205020);
      Box(gc, 8.5, 9.5, 7, 6, 0x808890, 0x303438);
      Line(gc, 9.5, 13.5, 14.5, 13.5, 0x40E040);
    },
    // 6 software package
    [](wxGraphicsContext& gc) {
      // The three faces meet at (8, 8.5), shaded from dark on the left to light on top.
      Polygon(gc, {{1.5, 5.5}, {8, 8.5}, {8, 15.5}, {1.5, 12.5}}, 0xB07830, 0x5A3A10);
      Polygon(gc, {{8, 8.5}, {14.5, 5.5}, {14.5, 12.5}, {8, 15.5}}, 0xD09850, 0x5A3A10);
      Polygon(gc, {{1.5, 5.5}, {8, 2.5}, {14.5, 5.5}, {8, 8.5}}, 0xE8C080, 0x5A3A10);
    },
    // 7 details
    [](wxGraphicsContext& gc) {
      Ellipse(gc, 0.5, 0.5, 15, 15, 0x2060C0, 0x103070);
      Box(gc, 7, 7, 2, 6, 0xFFFFFF, 0xFFFFFF);
      Ellipse(gc, 7, 3, 2, 2, 0xFFFFFF, 0xFFFFFF);
    },
    // 8 registry: stacked blocks
    [](wxGraphicsContext& gc) {
      Box(gc, 1.5, 8.5, 6, 6, 0x3080D0, 0x103060);
      Box(gc, 8.5, 8.5, 6, 6, 0xD04040, 0x601010);
      Box(gc, 5, 1.5, 6, 6, 0x40A040, 0x104010);
    },
    // 9 document
    [](wxGraphicsContext& gc) {
      Page(gc);
      for (double y : {6.5, 9.5, 12.5}) Line(gc, 4.5, y, 11.5, y, 0x8090A0);
    },
    // 10 power: a battery
    [](wxGraphicsContext& gc) {
      Box(gc, 0.5, 4.5, 13, 8, 0xFFFFFF, 0x303030);
      Box(gc, 13.5, 6.5, 2, 4, 0x303030, 0x303030);
      Box(gc, 2, 6, 7, 5, 0x30B030, 0x30B030);
    },
    // 11 owner: a person
    [](wxGraphicsContext& gc) {
      Ellipse(gc, 5, 0.5, 6, 6, 0xF0C8A0, 0x6A4A30);
      Polygon(gc, {{2.5, 15.5}, {3.5, 9.5}, {8, 7.5}, {12.5, 9.5}, {13.5, 15.5}}, 0x3050A0,
              0x102040);
    },
    // 12 auto start: a run arrow over a page
    [](wxGraphicsContext& gc) {
      Page(gc, 0xF0F0F0);
      Polygon(gc, {{5.5, 5.5}, {12.5, 10}, {5.5, 14.5}}, 0x20A020, 0x105010);
    },
    // 13 component: a plug-in block with pins
    [](wxGraphicsContext& gc) {
      // The pins come first so that the block's outline covers their inner ends.
      for (double y : {3.5, 7.5, 11.5}) {
        Line(gc, 0.5, y, 3.5, y, 0x606060, 2);
        Line(gc, 12.5, y, 15.5, y, 0x606060, 2);
      }
      Box(gc, 3.5, 1.5, 9, 13, 0x8050C0, 0x301860);
      Ellipse(gc, 6, 4, 4, 4, 0xE0D0FF, 0xE0D0FF);
    },
    // 14 display
    [](wxGraphicsContext& gc) {
      Box(gc, 0.5, 1.5, 15, 10, 0x303030, 0x101010);
      Box(gc, 2, 3, 12, 7, 0x60A0F0, 0x60A0F0);
      Box(gc, 5.5, 12.5, 5, 2, 0x606060, 0x303030);
    },
    // 15 open folder
    [](wxGraphicsContext& gc) { Folder(gc, true); },
    // 16 closed folder
    [](wxGraphicsContext& gc) { Folder(gc, false); },
    // 17 magnifier
    [](wxGraphicsContext& gc) {
      Line(gc, 9.5, 9.5, 14.5, 14.5, 0x604020, 3);
      Ellipse(gc, 1.5, 1.5, 9, 9, 0xD0E8FF, 0x303030);
    },
    // 18 task list: windows behind one another
    [](wxGraphicsContext& gc) {
      // Drawn from back to front; only the front window gets the blue title.
      Window(gc, 5.5, 0.5, 10, 8, 0x808080);
      Window(gc, 3, 3.5, 10, 8, 0xA0A0A0);
      Window(gc, 0.5, 6.5, 10, 8, 0x1F5FBF);
    },
};

const char* const kRoles[kSharedImageCount] = {
    "gear document",
    "application window",
    "database",
    "column",
    "handheld device",
    "database volume",
    "software package",
    "details",
    "registry",
    "document",
    "power",
    "owner",
    "auto start",
    "component",
    "display",
    "open folder",
    "closed folder",
    "magnifier",
    "task list",
};

}  // namespace

const char* SharedImageRole(int index) {
  return index >= 0 && index < kSharedImageCount ? kRoles[index] : "";
}

wxBitmap DrawSharedImage(SharedImage which, int size) {
  const int index = static_cast<int>(which);
  // A size of zero or less becomes 1, so the image is always a valid one.
  size = std::max(size, 1);
  wxImage image(size, size);
  image.InitAlpha();
  // Starts every pixel fully transparent, so whatever the painter leaves untouched stays
  // see-through. An index out of range, or a context that cannot be created, yields a wholly
  // transparent bitmap.
  std::fill_n(image.GetAlpha(), size * size, 0);
  if (index >= 0 && index < kSharedImageCount) {
    // The drawing is sure to be in the image only once the context is destroyed, so the context
    // must go out of scope before the bitmap is made from the image.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    if (gc) {
      gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
      // At size 24 the factor is 1.5, so a page edge at 13.5 lands on pixel position 20.25.
      gc->Scale(size / 16.0, size / 16.0);
      kPainters[index](*gc);
    }
  }
  return wxBitmap(image);
}

}  // namespace korvane::ui
