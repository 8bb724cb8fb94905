// Where the Memory page gets its four amounts: the program's start-up
// connects it to the device's kernel services, tests to their own figures.
// A missing source reads as zeroed records, as failed queries do.
#pragma once

#include <functional>

#include "modules/system/memory_figures.h"

namespace korvane {

using MemorySource = std::function<MemoryAmounts()>;
void SetMemorySource(MemorySource source);
MemoryAmounts QueryMemoryAmounts();

}  // namespace korvane
