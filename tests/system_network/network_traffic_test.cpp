// The traffic states from the moving byte counters.
#include "modules/system/network_traffic.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

struct Step {
  ce::DWORD sent, received;
  TrafficState state;
};

TEST(TrafficMeter, EachMovingCounterLightsOneComputer) {
  TrafficMeter meter;
  EXPECT_TRUE(meter.WaitsForFirstSample());
  const Step steps[] = {
      {100, 500, kTrafficIdle},       // the first sample only records
      {100, 500, kTrafficIdle},       // nothing moved
      {164, 500, kTrafficOneWay},     // sent only
      {164, 900, kTrafficOneWay},     // received only
      {200, 1000, kTrafficBothWays},  // both
      {200, 1000, kTrafficIdle},
      {0, 1000, kTrafficOneWay},  // a counter that wrapped still moved
      {0, 0xFFFFFFFF, kTrafficOneWay},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(meter.Sample(s.sent, s.received), s.state) << s.sent << " " << s.received;
    EXPECT_EQ(meter.SentBytes(), s.sent);
    EXPECT_EQ(meter.ReceivedBytes(), s.received);
  }
}

TEST(TrafficMeter, RestartMakesTheNextSampleAFirstOne) {
  TrafficMeter meter;
  meter.Sample(1, 1);
  meter.Restart();
  EXPECT_TRUE(meter.WaitsForFirstSample());
  EXPECT_EQ(meter.Sample(50, 60), kTrafficIdle);  // moved, but the first look after the switch
  EXPECT_FALSE(meter.WaitsForFirstSample());
  EXPECT_EQ(meter.Sample(51, 61), kTrafficBothWays);
}

}  // namespace
}  // namespace korvane
