// Application-wide display objects: the scale factor, the shared
// fonts, the shared image lists and the suite's artwork.
#pragma once

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/imaglist.h>

namespace korvane::ui {

// Pixels on the handheld times this give pixels on the desktop.
double DisplayScale();
void SetDisplayScale(double scale);
int Scaled(int handheldPixels);
// Desktop pixels back to the handheld's, for what is stored.
int Unscaled(int desktopPixels);

// Created at start-up, released at exit. Each may be missing (IsOk false)
// when the font cannot be made; callers check first.
void CreateSharedFonts();
void ReleaseSharedFonts();
const wxFont& LinkFont();   // Tahoma, 13 px, underlined
const wxFont& SmallFont();  // Tahoma 7 pt
const wxFont& BoldFont();   // Tahoma 8.5 pt bold
// Tahoma 8 pt, the handheld's dialog font: what the frame, the launcher and
// the bottom band show their text in.
const wxFont& DialogFont();

// Shared 16x16 images (bitmap 136, 19 images) and the system small file
// icons, in their index order. Owned here; lists and trees use them
// without taking ownership.
wxImageList* SharedSmallImages();
wxImageList* SystemSmallIcons();
// The system's large (32x32) icon at `index` of the small icons' order, as
// the shell returns it without the small-icon flag; invalid out of range.
wxBitmap SystemLargeIcon(int index);
void ReleaseSharedImages();

// Bitmaps and icons by resource number (logo 171, separator 119, icons
// 128 and 173), drawn at the display scale.
wxBitmap ResourceBitmap(int resource, int width = 0, int height = 0);
// The launcher's lists: 15 large (32x32) and 15 small (16x16) images.
wxImageList* CreateLauncherImages(bool large);

}  // namespace korvane::ui
