#include "framework/template_layout.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

LayoutBox Box(int x, int y, int w, int h, int needW = 0, int needH = 0,
              BoxAlign align = BoxAlign::Left) {
  LayoutBox b;
  b.x = x;
  b.y = y;
  b.w = w;
  b.h = h;
  b.needW = needW ? needW : w;
  b.needH = needH ? needH : h;
  b.align = align;
  return b;
}

bool Overlap(const LayoutBox& a, const LayoutBox& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(TemplateLayout, GrowthTakesTheGapFirstThenMovesWhatIsBelow) {
  // A label row (label and edit side by side), a second row 4 px under it,
  // and a last row far below.
  std::vector<LayoutBox> boxes = {
      Box(0, 0, 50, 15),    Box(60, 0, 100, 19, 0, 34),  // the edit wants 34
      Box(0, 23, 50, 15),   Box(60, 23, 100, 15),        // 4 px gap under the edit
      Box(0, 100, 160, 15),                              // 66 px free above it
  };
  FlowDown(boxes, 3);
  EXPECT_EQ(boxes[1].h, 34);
  // The second row keeps its tops level, 3 px under the grown edit.
  EXPECT_EQ(boxes[2].y, 37);
  EXPECT_EQ(boxes[3].y, 37);
  // The last row had room to spare: it stays.
  EXPECT_EQ(boxes[4].y, 100);
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size(); ++j)
      EXPECT_FALSE(Overlap(boxes[i], boxes[j])) << i << j;
}

TEST(TemplateLayout, ControlsTheTemplateLetTouchStayApart) {
  // A label drawn 5 px into the list under it.
  std::vector<LayoutBox> boxes = {Box(0, 0, 100, 20), Box(0, 15, 100, 50)};
  FlowDown(boxes, 3);
  EXPECT_EQ(boxes[1].y, 20);
}

TEST(TemplateLayout, GroupBoxGrowsAroundWhatItHoldsAndPushesTheNextOne) {
  LayoutBox first = Box(0, 0, 150, 40);
  first.frame = true;
  LayoutBox second = Box(0, 42, 150, 40);
  second.frame = true;
  std::vector<LayoutBox> boxes = {first, Box(5, 20, 100, 14, 0, 30), second, Box(5, 62, 100, 14)};
  FlowDown(boxes, 3);
  EXPECT_GE(boxes[0].y + boxes[0].h, boxes[1].y + boxes[1].h);  // still holds it
  EXPECT_FALSE(Overlap(boxes[0], boxes[2]));
  EXPECT_GE(boxes[3].y, boxes[2].y);  // the second box's control moved with it
  EXPECT_LE(boxes[3].y + boxes[3].h, boxes[2].y + boxes[2].h);
}

TEST(TemplateLayout, WidensIntoTheRoomItsAlignmentLeavesFree) {
  struct Case {
    BoxAlign align;
    int x, w;  // after widening a 40-px box at x 50 to 60 px
  };
  const Case cases[] = {
      {BoxAlign::Left, 50, 60}, {BoxAlign::Right, 30, 60}, {BoxAlign::Centre, 40, 60}};
  for (const Case& c : cases) {
    std::vector<LayoutBox> boxes = {Box(50, 0, 40, 10, 60, 0, c.align)};
    EXPECT_TRUE(WidenWithinRoom(boxes, 200).empty());
    EXPECT_EQ(boxes[0].x, c.x);
    EXPECT_EQ(boxes[0].w, c.w);
  }
}

TEST(TemplateLayout, NeighboursOnTheRowAndTheEdgeLimitTheRoom) {
  // A left-aligned text with a neighbour 10 px to its right grows there,
  // then to the left, and reports it could not get all it needs.
  std::vector<LayoutBox> boxes = {Box(20, 0, 40, 10, 90), Box(70, 2, 30, 10),
                                  Box(0, 40, 200, 10)};  // another row: not in the way
  const std::vector<std::size_t> short_ = WidenWithinRoom(boxes, 100);
  EXPECT_EQ(boxes[0].x, 0);
  EXPECT_EQ(boxes[0].w, 70);
  EXPECT_EQ(short_, std::vector<std::size_t>{0});
  // The neighbour, wider than the room left of the parent's edge, too.
  EXPECT_EQ(RoomAcross(boxes, 1, 100).left, 70);
  EXPECT_EQ(RoomAcross(boxes, 1, 100).right, 100);
}

}  // namespace
}  // namespace korvane
