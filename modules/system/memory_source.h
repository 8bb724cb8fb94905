// Where the Memory page gets its four amounts: the current device's kernel,
// unless a test puts its own figures in place. Without a device the
// amounts are zero, as failed queries leave them.
#pragma once

#include <functional>

#include "modules/system/memory_figures.h"

namespace korvane {

using MemorySource = std::function<MemoryAmounts()>;
void SetMemorySource(MemorySource source);
MemoryAmounts QueryMemoryAmounts();

}  // namespace korvane
