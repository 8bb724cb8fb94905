// What the Memory page shows, computed from the four amounts the system
// reports: program (physical) memory available and total, store free and
// total.
#pragma once

#include <cstdint>
#include <string>

namespace korvane {

struct MemoryAmounts {
  std::uint32_t programFree = 0;   // available physical memory
  std::uint32_t programTotal = 0;  // total physical memory
  std::uint32_t storageFree = 0;   // object store free size
  std::uint32_t storageTotal = 0;  // object store size
};

struct GaugeFigures {
  std::wstring totalLabel;  // "Total: 32.00MB"
  std::wstring freeLabel;   // "Free: 24.00MB"
  int usedPercent = 0;      // the gauge position, 0..100
  std::wstring caption;     // "25% used - 8.00MB"
};

struct MemoryFigures {
  GaugeFigures total;  // program + storage
  GaugeFigures program;
  GaugeFigures storage;
};

// The used percentage is 100 minus the truncated free percentage. The total
// gauge adds the two-decimal figures of the other two. A zero total shows
// as 0 % used.
MemoryFigures ComputeMemoryFigures(const MemoryAmounts& amounts);

}  // namespace korvane
