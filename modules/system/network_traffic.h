// Whether a connection sent or received anything since the last look: the
// state the traffic icon shows, from the interface's moving byte counters.
#pragma once

#include "platform/error.h"

namespace korvane {

// The traffic icon's frames: both computers dark, one lit, both lit.
enum TrafficState : int { kTrafficIdle = 0, kTrafficOneWay = 1, kTrafficBothWays = 3 };

class TrafficMeter {
 public:
  // The next sample only records the counters (after a tab switch, or when
  // the Details dialog opens).
  void Restart() { m_bFirstSample = true; }
  bool WaitsForFirstSample() const { return m_bFirstSample; }

  // One look at the counters: 1 for each of them that moved since the last
  // look, both moving giving 3. The first sample gives 0.
  TrafficState Sample(ce::DWORD sentBytes, ce::DWORD receivedBytes);

  ce::DWORD SentBytes() const { return m_dwSent; }
  ce::DWORD ReceivedBytes() const { return m_dwReceived; }

 private:
  bool m_bFirstSample = true;
  ce::DWORD m_dwSent = 0;
  ce::DWORD m_dwReceived = 0;
};

}  // namespace korvane
