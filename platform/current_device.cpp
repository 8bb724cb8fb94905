/*
 * Holds one process-wide image pointer in an atomic, so threads can swap or read it.
 */
#include "platform/current_device.h"

#include <atomic>

namespace ce {

namespace {
std::atomic<DeviceImage*> g_current{nullptr};
}  // namespace

void SetCurrentDevice(DeviceImage* image) { g_current.store(image); }

DeviceImage* CurrentDevice() { return g_current.load(); }

}  // namespace ce
