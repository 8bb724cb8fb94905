// The suite's drawn artwork: the shared 16x16 pictures, each standing for
// one thing wherever a page shows it, and the launcher's module pictures.
#pragma once

#include <wx/bitmap.h>

#include <array>

namespace korvane::ui {

// The shared small images by index. Pages and dialogs refer to them by
// number; each number is one picture.
enum class SharedImage : int {
  GearDocument = 0,  // a program library (DLL files, process modules)
  AppWindow = 1,     // an application window
  Database = 2,
  Column = 3,          // a list column (the column dialog's rows)
  Handheld = 4,        // the device itself (roots of the trees)
  DatabaseVolume = 5,  // a mounted database volume
  Package = 6,         // an installed software package
  Details = 7,         // details, device information
  Registry = 8,
  Document = 9,
  Power = 10,
  Owner = 11,
  AutoStart = 12,
  Component = 13,  // a registered control, its default icon
  Display = 14,
  OpenFolder = 15,
  ClosedFolder = 16,
  Magnifier = 17,
  TaskList = 18,
};
inline constexpr int kSharedImageCount = 19;

// The shared images the launcher's small list appends as its images 9 to
// 14 (Power, DLL's, ActiveX, Databases, Installed Software, Application
// Files).
inline constexpr std::array<int, 6> kLauncherSharedImages = {10, 0, 13, 2, 6, 1};

// What the shared image at `index` shows, for messages and tests; "" out of
// range.
const char* SharedImageRole(int index);

// The picture of a shared image, `size` pixels square, transparent around
// the drawing.
wxBitmap DrawSharedImage(SharedImage image, int size);

}  // namespace korvane::ui
