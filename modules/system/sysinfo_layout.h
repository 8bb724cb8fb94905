// The two panes of the System Information page: the tree on top, the
// divider below it and the list under that. Dragging the divider moves the
// border between the panes; the view shows the list, both or the tree. In
// page pixels; the page passes the handheld's limits at its display scale.
#pragma once

namespace korvane {

struct PaneRect {
  int x = 0, y = 0, w = 0, h = 0;
  int Bottom() const { return y + h; }
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  friend bool operator==(const PaneRect&, const PaneRect&) = default;
};

struct PaneMetrics {
  int minTreeHeight = 41;  // a drag upward stops below this tree height
  int minListHeight = 71;  // a drag downward stops below this list height
  int dividerHeight = 6;
  int screenHeight = 320;  // the tree of view 2 ends 40 pixels above the screen's bottom
  int screenMargin = 40;
  int restoreMargin = 60;  // a restored tree leaves this much of the page
};

class SysInfoPanes {
 public:
  SysInfoPanes() = default;
  // The panes as the template places them; the divider keeps its top and
  // gets the metrics' height.
  SysInfoPanes(const PaneRect& tree, const PaneRect& divider, const PaneRect& list,
               const PaneMetrics& metrics);

  const PaneRect& Tree() const { return m_tree; }
  const PaneRect& Divider() const { return m_divider; }
  const PaneRect& List() const { return m_list; }
  bool TreeShown() const { return m_bTreeShown; }
  bool ListShown() const { return m_bListShown; }
  // -1 until a view is set or restored.
  int View() const { return m_nView; }

  // A stylus move to `y` while dragging: refused (false) upward while the
  // tree is less than the least tree height tall, and downward while the
  // list is less than the least list height tall.
  bool Drag(int y);
  // The divider's top at `y` (kept between the tree's top and the list's
  // bottom), the tree ending there and the list starting below it.
  void MoveDivider(int y);
  // 1 list only, 2 both, 3 tree only; 0 advances 1, 2, 3, 1. Others are ignored.
  void SetView(int view);
  // The stored divider top and view at the first activation: the tree gets
  // the stored height, at most the page's height less the restore margin
  // (nothing when that is not above 0); a view other than 2 is applied. A
  // missing or unknown view (-1, 0, ...) counts as 2.
  void Restore(int dividerTop, int clientHeight, int view);
  // The page was resized: every pane as wide as the page, the bottom pane
  // down to the page's bottom.
  void Resize(int width, int height);

  // Where a stylus-down starts a drag: the divider, while both panes show.
  bool OnDivider(int x, int y) const;
  // The band the etched edge fills: from one pixel below the tree to one
  // pixel above the list, across the tree's width; empty unless both show.
  PaneRect Band() const;

 private:
  PaneRect m_tree, m_divider, m_list;
  PaneMetrics m_metrics;
  bool m_bTreeShown = true;
  bool m_bListShown = true;
  int m_nView = -1;
};

}  // namespace korvane
