#include "framework/gauge_geometry.h"

#include <gtest/gtest.h>

#include "common/module_ids.h"
#include "framework/link_press.h"
#include "framework/page_messages.h"

namespace korvane {
namespace {

TEST(GaugeGeometry, WorkAndFillRectangles) {
  const auto g = ComputeGaugeGeometry(102, 20, 0.5, false, true);
  EXPECT_EQ(g.work, (Rect{1, 1, 101, 19}));
  EXPECT_EQ(g.filled, (Rect{1, 1, 51, 19}));
  ASSERT_EQ(g.fillRects.size(), 1u);
  EXPECT_EQ(g.fillRects[0], g.filled);

  // Vertical bars fill from the bottom: half of 18 rows is the lower 9.
  const auto v = ComputeGaugeGeometry(20, 20, 0.5, true, true);
  EXPECT_EQ(v.filled, (Rect{1, 10, 19, 19}));

  // Truncation, not rounding: 100 * 0.999 = 99.9 -> 99.
  EXPECT_EQ(ComputeGaugeGeometry(102, 20, 0.999, false, true).filled.right, 100);
  EXPECT_TRUE(ComputeGaugeGeometry(102, 20, 0.0, false, true).fillRects.empty());
}

TEST(GaugeGeometry, SegmentCountsAndPositions) {
  struct Case {
    double fraction;
    int count;
  };
  // 0 * 18 + 0.9 truncates to 0; any share above zero shows one.
  for (const Case c : {Case{0.0, 0}, Case{0.01, 1}, Case{0.5, 9}, Case{1.0, 18}}) {
    const auto g = ComputeGaugeGeometry(400, 20, c.fraction, false, false);
    EXPECT_EQ(g.segmentCount, c.count) << c.fraction;
    EXPECT_EQ(static_cast<int>(g.fillRects.size()), c.count) << c.fraction;
  }
  // width(R) = 398: size (398 - 18) / 18 = 21, step 23, starting at R's left.
  const auto g = ComputeGaugeGeometry(400, 20, 1.0, false, false);
  EXPECT_EQ(g.segmentSize, 21);
  EXPECT_EQ(g.fillRects[0], (Rect{1, 1, 22, 19}));
  EXPECT_EQ(g.fillRects[1], (Rect{24, 1, 45, 19}));
  EXPECT_EQ(g.fillRects[17].left, 1 + 17 * 23);

  // Vertical segments start at the bottom and climb.
  const auto v = ComputeGaugeGeometry(20, 400, 0.2, true, false);
  ASSERT_EQ(v.fillRects.size(), 4u);
  EXPECT_EQ(v.fillRects[0], (Rect{1, 378, 19, 399}));
  EXPECT_EQ(v.fillRects[1].bottom, 376);
}

TEST(GaugeGeometry, SegmentsOfANarrowBarStayInside) {
  // width(R) = 100: size 4, 18 segments would reach 106 pixels.
  const auto g = ComputeGaugeGeometry(102, 12, 1.0, false, false);
  ASSERT_FALSE(g.fillRects.empty());
  for (const Rect& r : g.fillRects) {
    EXPECT_GE(r.left, g.work.left);
    EXPECT_LE(r.right, g.work.right);
  }
  EXPECT_EQ(g.fillRects.back().right, g.work.right);
}

TEST(GaugeGeometry, FrameColoursSplitAtTheFillEdge) {
  const auto g = ComputeGaugeGeometry(102, 20, 0.3, false, true);  // fill right edge at 31
  auto colourAt = [&](int x, int y) {
    Rgb last{1, 2, 3};
    for (const auto& run : g.frame)
      if (x >= run.rect.left && x < run.rect.right && y >= run.rect.top && y < run.rect.bottom)
        last = run.colour;
    return last;
  };
  EXPECT_EQ(colourAt(10, 18), colour::kDarkBlue);  // bottom, under the fill
  EXPECT_EQ(colourAt(60, 18), colour::kWhite);     // bottom, beyond it
  EXPECT_EQ(colourAt(100, 10), colour::kWhite);    // right edge
  EXPECT_EQ(colourAt(10, 1), colour::kLightBlue);  // top, over the fill
  EXPECT_EQ(colourAt(1, 10), colour::kLightBlue);  // left edge
  EXPECT_EQ(colourAt(60, 1), colour::kLightGrey);  // top, beyond the fill
  for (auto [x, y] : {std::pair{0, 0}, {101, 19}, {50, 0}, {0, 10}, {101, 10}, {50, 19}})
    EXPECT_EQ(colourAt(x, y), colour::kDarkGrey) << x << "," << y;
  EXPECT_EQ(colourAt(50, 10), (Rgb{1, 2, 3}));  // inside: no frame
}

TEST(GaugeGeometry, FractionOfTheRange) {
  EXPECT_DOUBLE_EQ(GaugeFraction(0, 100, 25), 0.25);
  EXPECT_DOUBLE_EQ(GaugeFraction(0, 0, 5), 0.0);  // empty range: no division by zero
  EXPECT_DOUBLE_EQ(GaugeFraction(0, 100, 150), 1.0);
  EXPECT_NO_FATAL_FAILURE(ComputeGaugeGeometry(1, 1, 0.5, false, false));
}

TEST(LinkPress, TapInsideFiresOnceDragOutsideNever) {
  LinkPressTracker t;
  EXPECT_EQ(t.TextColour(), colour::kLinkBlue);
  t.PenDown();
  EXPECT_EQ(t.TextColour(), colour::kLinkRed);
  t.PenMoved(true);
  EXPECT_TRUE(t.PenUp(true));
  EXPECT_EQ(t.TextColour(), colour::kLinkBlue);
  EXPECT_FALSE(t.PenUp(true));  // a second release without a press

  t.PenDown();
  t.PenMoved(false);
  EXPECT_EQ(t.TextColour(), colour::kLinkBlue);
  t.PenMoved(true);  // coming back does not re-arm the tap
  EXPECT_FALSE(t.PenUp(true));
}

TEST(ModuleTable, ViewCycle) {
  EXPECT_EQ(NextView(1), 2);
  EXPECT_EQ(NextView(2), 3);
  EXPECT_EQ(NextView(3), 1);
}

}  // namespace
}  // namespace korvane
