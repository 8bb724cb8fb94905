// The sample device's loaded drivers: "Drivers\Active" with a driver of
// every class the device managers know (and some they do not), their
// driver keys with resources, and the external modems.
#pragma once

#include "sample/sample_context.h"

namespace kvgen::sample {

void WriteDrivers(SampleContext& ctx);

}  // namespace kvgen::sample
