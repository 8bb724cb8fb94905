// The File menu's switch between the device image and the host device.
// The program says how it switches; the frame only asks.
#pragma once

#include <functional>
#include <string>

namespace korvane {

using DeviceSwitcher = std::function<void()>;
// An empty switcher leaves the menu item doing nothing.
void SetDeviceSwitcher(DeviceSwitcher switcher);
void SwitchDevice();
// The menu item's text: where the switch goes from the current device.
std::wstring SwitchDeviceLabel();

}  // namespace korvane
