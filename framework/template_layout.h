// Where the controls of a dialog template go once the toolkit has said how
// much room each needs. Templates are drawn for the handheld's font and
// control heights; the desktop's are larger. A control never shrinks below
// its template rectangle; it widens into the free room beside it, on the side
// its alignment leaves free, and when it grows taller what starts below it
// moves down by what the gap between them cannot take, so the design's
// order stays and nothing overlaps that did not overlap in the template.
#pragma once

#include <cstddef>
#include <vector>

namespace korvane {

enum class BoxAlign { Left, Centre, Right };

struct LayoutBox {
  int x = 0, y = 0, w = 0, h = 0;  // pixels, from the template
  int needW = 0, needH = 0;        // what the control's text needs
  BoxAlign align = BoxAlign::Left;
  bool frame = false;  // a group box: it holds others and grows with them
};

struct Span {
  int left = 0, right = 0;
  int Width() const { return right - left; }
};

// The widest span box `i` may take on its row: up to the nearest control
// beside it (on rows its template height shares), the parent's edges, and
// the inside of the group box around it.
Span RoomAcross(const std::vector<LayoutBox>& boxes, std::size_t i, int parentWidth);

// Widens every box to what it needs within its room, by its alignment.
// Returns the indexes of the boxes that still lack width (their text has
// to get smaller to fit).
std::vector<std::size_t> WidenWithinRoom(std::vector<LayoutBox>& boxes, int parentWidth);

// Makes every box as tall as it needs and moves the boxes below down as
// far as the growth does not fit into the gap under it; a gap narrows to
// `minGap` pixels at the least (or stays narrower when the template drew it
// so). Group boxes grow around what they hold.
void FlowDown(std::vector<LayoutBox>& boxes, int minGap);

// The lowest and rightmost edge of all boxes.
int BottomOf(const std::vector<LayoutBox>& boxes);
int RightOf(const std::vector<LayoutBox>& boxes);

}  // namespace korvane
