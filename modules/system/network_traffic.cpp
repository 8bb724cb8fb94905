/*
 * Turns two running byte counters into an icon state by comparing each with its value at the
 * previous sample.
 */
#include "modules/system/network_traffic.h"

namespace korvane {

TrafficState TrafficMeter::Sample(ce::DWORD sentBytes, ce::DWORD receivedBytes) {
  if (m_bFirstSample) {
    m_bFirstSample = false;
    m_dwSent = sentBytes;
    m_dwReceived = receivedBytes;
    return kTrafficIdle;
  }
  int moved = 0;
  if (sentBytes != m_dwSent) {
    m_dwSent = sentBytes;
    ++moved;
  }
  if (receivedBytes != m_dwReceived) {
    m_dwReceived = receivedBytes;
    ++moved;
  }
  // Two moved counters need mapping to 3, as TrafficState has no 2; 0 and 1 cast directly.
  return moved == 2 ? kTrafficBothWays : static_cast<TrafficState>(moved);
}

}  // namespace korvane
