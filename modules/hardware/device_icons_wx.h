// The Device Manager's pictures: the icon resources of the device classes
// (151 to 165) and of the Properties window's rows (173 other values, 174
// driver files), from the desktop theme with drawn stand-ins.
#pragma once

#include <wx/bitmap.h>
#include <wx/imaglist.h>

#include <memory>

namespace korvane {

// Icon `resource` at `size` pixels; not IsOk for a resource the module does
// not have.
wxBitmap DeviceIconBitmap(int resource, int size);

// The page's tree images in their index order (16 x 16 at the display
// scale): the shared handheld picture, then one per device class.
std::unique_ptr<wxImageList> CreateDeviceTreeImages();

// The Properties window's row images: 173, then 174.
std::unique_ptr<wxImageList> CreateDevicePropertyImages();

}  // namespace korvane
