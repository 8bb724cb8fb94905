// The sample device's four network connections: the registry keys under
// "Comm" with their TCP/IP settings (wireless by DHCP, a static Ethernet
// card, a GPRS dial-up line, a Bluetooth PAN without a lease yet) and the
// matching interfaces of device.json, the first two with traffic.
#pragma once

#include "sample/sample_context.h"

namespace kvgen::sample {

void WriteNetwork(SampleContext& ctx);

}  // namespace kvgen::sample
