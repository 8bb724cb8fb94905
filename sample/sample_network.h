// The sample device's two network adapters: the registry keys under
// "Comm" with their TCP/IP settings (one by DHCP, one static) and the
// matching interfaces of device.json.
#pragma once

#include "sample/sample_context.h"

namespace kvgen::sample {

void WriteNetwork(SampleContext& ctx);

}  // namespace kvgen::sample
