// The device.json sections of the sample device that are not tied to one
// registry area: system facts, memory, store, power, processes, storage
// card, databases, the maker's library and the shell folders.
#pragma once

#include "sample/sample_context.h"

namespace kvgen::sample {

void WriteSystemFacts(SampleContext& ctx);
// Needs the program files written first: module sizes come from them.
void WriteProcesses(SampleContext& ctx);
void WriteStorageAndDatabases(SampleContext& ctx);

}  // namespace kvgen::sample
