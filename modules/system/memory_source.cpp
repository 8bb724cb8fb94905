#include "modules/system/memory_source.h"

namespace korvane {
namespace {

MemorySource& Source() {
  static MemorySource source;
  return source;
}

}  // namespace

void SetMemorySource(MemorySource source) { Source() = std::move(source); }

MemoryAmounts QueryMemoryAmounts() { return Source() ? Source()() : MemoryAmounts{}; }

}  // namespace korvane
