/*
 * Checks how a screen's dpi becomes a display scale, and which scales are usable at all.
 */
#include "platform/display_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ce {
namespace {

TEST(DisplayScale, OneAndAHalfTimesTheScreensDpiOverTheHandheldsInQuarterSteps) {
  struct Case {
    double dpi, scale;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 100 dpi gives 100 / 96 * 1.5 = 1.5625, nearest quarter 1.5. 120 gives 1.875, halfway between
  // two quarters, and goes up to 2.0.
  const Case cases[] = {
      {96, 1.5},  {100, 1.5},  // Xvfb's 100 dpi is the handheld's 1.5 rounded
      {120, 2.0}, {144, 2.25}, {192, 3.0}, {60, 1.0}, {1000, 4.0},  // kept within 1..4
      {0, 1.5},   {-5, 1.5},   {nan, 1.5},  // no resolution: the handheld's 96
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ScaleForScreenDpi(c.dpi), c.scale) << c.dpi;
}

TEST(DisplayScale, UsableScalesAreFiniteFromHalfToEight) {
  for (double ok : {0.5, 1.0, 1.5, 8.0}) EXPECT_TRUE(IsUsableScale(ok)) << ok;
  // 0.49 and 8.01 lie just outside the inclusive bounds.
  for (double bad : {0.49, 8.01, 0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_FALSE(IsUsableScale(bad)) << bad;
}

}  // namespace
}  // namespace ce
