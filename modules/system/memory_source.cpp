#include "modules/system/memory_source.h"

#include "platform/current_device.h"

namespace korvane {
namespace {

MemorySource& Source() {
  static MemorySource source;
  return source;
}

}  // namespace

void SetMemorySource(MemorySource source) { Source() = std::move(source); }

// The device's own figures: store information first, then the memory
// status, each into a zeroed record whose result is not checked.
MemoryAmounts QueryMemoryAmounts() {
  if (Source()) return Source()();
  MemoryAmounts amounts;
  ce::DeviceImage* device = ce::CurrentDevice();
  if (!device) return amounts;
  ce::STORE_INFORMATION store{};
  device->GetKernel().GetStoreInformation(store);
  ce::MEMORYSTATUS status{};
  status.dwLength = 32;
  device->GetKernel().GlobalMemoryStatus(status);
  amounts.programFree = status.dwAvailPhys;
  amounts.programTotal = status.dwTotalPhys;
  amounts.storageFree = store.dwFreeSize;
  amounts.storageTotal = store.dwStoreSize;
  return amounts;
}

}  // namespace korvane
