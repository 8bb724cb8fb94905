// The panes of the System Information page: dragging the divider with its
// limits, the three views and the layout restored at the first activation.
#include "modules/system/sysinfo_layout.h"

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

// The template at handheld size: tree 102 pixels, divider at 102, list
// from 107 to 244.
SysInfoPanes Panes() {
  return SysInfoPanes({0, 0, 240, 102}, {0, 102, 240, 5}, {0, 107, 240, 137}, PaneMetrics{});
}

TEST(SysInfoPanes, DragMovesTheBorderAndKeepsTheListBottom) {
  SysInfoPanes panes = Panes();
  EXPECT_EQ(panes.Divider(), (PaneRect{0, 102, 240, 6}));
  EXPECT_TRUE(panes.Drag(150));
  EXPECT_EQ(panes.Tree(), (PaneRect{0, 0, 240, 150}));
  EXPECT_EQ(panes.Divider(), (PaneRect{0, 150, 240, 6}));
  EXPECT_EQ(panes.List(), (PaneRect{0, 156, 240, 88}));
  EXPECT_TRUE(panes.Drag(60));
  EXPECT_EQ(panes.Tree().h, 60);
  EXPECT_EQ(panes.List().Bottom(), 244);
}

TEST(SysInfoPanes, DragLimits) {
  SysInfoPanes panes = Panes();
  // Down: allowed while the list is at least 71 pixels tall, so one move
  // may take it below that; the next one downward is refused.
  EXPECT_TRUE(panes.Drag(170));
  EXPECT_EQ(panes.List().h, 68);
  EXPECT_FALSE(panes.Drag(180));
  EXPECT_EQ(panes.Divider().y, 170);
  EXPECT_TRUE(panes.Drag(30));  // up is still allowed
  EXPECT_EQ(panes.Tree().h, 30);
  EXPECT_FALSE(panes.Drag(20));
  EXPECT_TRUE(panes.Drag(90));
  // Beyond the page the divider stops at its edges.
  EXPECT_TRUE(panes.Drag(1000));
  EXPECT_EQ(panes.Divider().y, 238);
  EXPECT_EQ(panes.List().h, 0);
}

TEST(SysInfoPanes, ViewCycleListBothTree) {
  SysInfoPanes panes = Panes();
  EXPECT_EQ(panes.View(), -1);
  std::vector<int> views;
  for (int i = 0; i < 4; ++i) {
    panes.SetView(0);
    views.push_back(panes.View());
  }
  EXPECT_EQ(views, (std::vector<int>{1, 2, 3, 1}));

  panes.SetView(1);
  EXPECT_FALSE(panes.TreeShown());
  EXPECT_TRUE(panes.ListShown());
  EXPECT_EQ(panes.List(), (PaneRect{0, 0, 240, 244}));
  EXPECT_FALSE(panes.OnDivider(10, 104));
  EXPECT_EQ(panes.Band().h, 0);

  panes.SetView(3);
  EXPECT_TRUE(panes.TreeShown());
  EXPECT_FALSE(panes.ListShown());
  EXPECT_EQ(panes.Tree(), (PaneRect{0, 0, 240, 244}));

  panes.SetView(2);
  EXPECT_EQ(panes.Tree(), (PaneRect{0, 0, 240, 102}));
  EXPECT_EQ(panes.List(), (PaneRect{0, 108, 240, 136}));
  EXPECT_TRUE(panes.OnDivider(10, 104));
  EXPECT_EQ(panes.Band(), (PaneRect{0, 103, 240, 4}));

  panes.SetView(7);  // not a view
  EXPECT_EQ(panes.View(), 2);
}

TEST(SysInfoPanes, BothViewKeepsTheTreeAboveTheScreensBottom) {
  SysInfoPanes panes({0, 0, 240, 102}, {0, 102, 240, 6}, {0, 108, 240, 300}, PaneMetrics{});
  panes.MoveDivider(300);
  panes.SetView(2);
  EXPECT_EQ(panes.Tree().h, 280);
  EXPECT_EQ(panes.List().y, 306);
}

TEST(SysInfoPanes, RestoreAtFirstActivation) {
  SysInfoPanes stored = Panes();
  stored.Restore(140, 244, -1);  // no view stored: both
  EXPECT_EQ(stored.View(), 2);
  EXPECT_EQ(stored.Tree().h, 140);
  EXPECT_EQ(stored.List().y, 146);

  SysInfoPanes capped = Panes();
  capped.Restore(400, 244, 3);
  EXPECT_EQ(capped.Divider().y, 184);  // the page's height less 60
  EXPECT_EQ(capped.View(), 3);
  EXPECT_FALSE(capped.ListShown());

  SysInfoPanes none = Panes();
  none.Restore(0, 244, 1);
  EXPECT_EQ(none.Divider().y, 102);
  EXPECT_EQ(none.View(), 1);
  EXPECT_FALSE(none.TreeShown());
}

TEST(SysInfoPanes, ResizeFollowsThePage) {
  SysInfoPanes panes = Panes();
  panes.Resize(300, 400);
  EXPECT_EQ(panes.Tree().w, 300);
  EXPECT_EQ(panes.List(), (PaneRect{0, 107, 300, 293}));
  panes.SetView(3);
  panes.Resize(300, 380);
  EXPECT_EQ(panes.Tree().Bottom(), 380);
}

}  // namespace
}  // namespace korvane::test
