// The device the suite's code talks to. The program opens its image at
// start and sets it here; code that would call the platform reaches the
// services through CurrentDevice().
#pragma once

#include "platform/device_image.h"

namespace ce {

// Not owned; the caller keeps the image alive while it is current.
// nullptr clears it.
void SetCurrentDevice(DeviceImage* image);
// The current image, or nullptr before one is set.
DeviceImage* CurrentDevice();

}  // namespace ce
