#include "shell/device_switch.h"

#include "platform/current_device.h"

namespace korvane {
namespace {

DeviceSwitcher& Switcher() {
  static DeviceSwitcher switcher;
  return switcher;
}

}  // namespace

void SetDeviceSwitcher(DeviceSwitcher switcher) { Switcher() = std::move(switcher); }

void SwitchDevice() {
  // A copy: the switch may replace the switcher while it runs.
  if (DeviceSwitcher switcher = Switcher()) switcher();
}

std::wstring SwitchDeviceLabel() {
  const ce::DeviceImage* device = ce::CurrentDevice();
  return device && device->IsHost() ? L"Device Image" : L"Host Device";
}

}  // namespace korvane
