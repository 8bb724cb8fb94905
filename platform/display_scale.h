// The one rule by which the suite and the viewer size the handheld's
// 240x320 screen on a desktop, and the desktop toolkit's text resolution
// that follows it.
#pragma once

namespace ce {

// The handheld shows 96 dpi at arm's length; a desktop screen sits further
// away, so its pixels count one and a half times its dots per inch over 96,
// in quarter steps from 1 to 4. A screen that reports no resolution counts
// as 96 dpi.
double ScaleForScreenDpi(double dpi);

// Scales given on the command line: a finite number from 0.5 to 8.
bool IsUsableScale(double scale);

// Tells the desktop toolkit to lay text out at the handheld's 96 dpi times
// `scale`, so that every font follows the scale, the toolkit's own ones
// (menus, tab labels, list titles) included. Fonts given in points grow with
// it; fonts given in pixels do not. Check and option marks are sized to the
// scale as well. Returns false where the toolkit has no
// such setting (no GTK loaded), and the text then keeps the desktop's size.
bool ApplyToolkitTextScale(double scale);

// Points of a font at the handheld's 96 dpi in pixels at `scale`.
double PointsToPixels(double points, double scale);

}  // namespace ce
