#include "framework/template_layout.h"

#include <algorithm>
#include <numeric>

namespace korvane {
namespace {

// How far the controls inside a group box keep from its edges.
constexpr int kFrameInset = 3;

bool RowsShared(const LayoutBox& a, const LayoutBox& b) {
  return a.y < b.y + b.h && b.y < a.y + a.h;
}

bool Holds(const LayoutBox& frame, const LayoutBox& b) {
  return frame.x <= b.x && b.x + b.w <= frame.x + frame.w && frame.y <= b.y &&
         b.y + b.h <= frame.y + frame.h;
}

// Grows `b` by `extra` pixels inside `room`, first on the side its
// alignment leaves free.
void Widen(LayoutBox& b, int extra, const Span& room) {
  const int freeLeft = b.x - room.left;
  const int freeRight = room.right - (b.x + b.w);
  int toLeft = 0;
  switch (b.align) {
    case BoxAlign::Left:
      toLeft = std::max(0, extra - freeRight);
      break;
    case BoxAlign::Right:
      toLeft = std::min(extra, freeLeft);
      break;
    case BoxAlign::Centre:
      toLeft = std::clamp(extra / 2, extra - freeRight, freeLeft);
      break;
  }
  b.x -= toLeft;
  b.w += extra;
}

// Template rectangle, kept while the boxes move.
struct Origin {
  int y, h;
  int Bottom() const { return y + h; }
};

}  // namespace

Span RoomAcross(const std::vector<LayoutBox>& boxes, size_t i, int parentWidth) {
  const LayoutBox& b = boxes[i];
  Span room{std::min(0, b.x), std::max(parentWidth, b.x + b.w)};
  for (size_t j = 0; j < boxes.size(); ++j) {
    const LayoutBox& o = boxes[j];
    if (j == i) continue;
    if (o.frame && Holds(o, b)) {
      room.left = std::max(room.left, std::min(b.x, o.x + kFrameInset));
      room.right = std::min(room.right, std::max(b.x + b.w, o.x + o.w - kFrameInset));
      continue;
    }
    if (!RowsShared(o, b)) continue;
    if (o.x >= b.x + b.w)
      room.right = std::min(room.right, o.x);
    else if (o.x + o.w <= b.x)
      room.left = std::max(room.left, o.x + o.w);
  }
  return room;
}

std::vector<size_t> WidenWithinRoom(std::vector<LayoutBox>& boxes, int parentWidth) {
  std::vector<size_t> short_;
  for (size_t i = 0; i < boxes.size(); ++i) {
    LayoutBox& b = boxes[i];
    if (b.frame || b.needW <= b.w) continue;
    const Span room = RoomAcross(boxes, i, parentWidth);
    Widen(b, std::min(b.needW, room.Width()) - b.w, room);
    if (b.needW > b.w) short_.push_back(i);
  }
  return short_;
}

void FlowDown(std::vector<LayoutBox>& boxes) {
  std::vector<Origin> origin;
  for (const LayoutBox& b : boxes) origin.push_back({b.y, b.h});
  std::vector<size_t> order(boxes.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return origin[a].y < origin[b].y; });

  // How far a point `y` of the template moves down: as far as the lowest
  // control that ends above it grew and moved.
  std::vector<size_t> placed;
  auto shiftAt = [&](int y) {
    int shift = 0;
    for (size_t g : placed)
      if (origin[g].Bottom() <= y)
        shift = std::max(shift, boxes[g].y + boxes[g].h - origin[g].Bottom());
    return shift;
  };
  for (size_t i : order) {
    LayoutBox& b = boxes[i];
    if (b.frame) continue;
    int top = origin[i].y + shiftAt(origin[i].y);
    // A control that began higher up and reaches into this one's columns
    // keeps it below, even where the template let the two touch.
    for (size_t g : placed) {
      const LayoutBox& above = boxes[g];
      if (origin[g].y < origin[i].y && above.x < b.x + b.w && b.x < above.x + above.w)
        top = std::max(top, above.y + above.h);
    }
    b.y = top;
    b.h = std::max(b.h, b.needH);
    placed.push_back(i);
  }
  for (size_t i = 0; i < boxes.size(); ++i) {
    LayoutBox& f = boxes[i];
    if (!f.frame) continue;
    LayoutBox templ = f;
    templ.y = origin[i].y;
    templ.h = origin[i].h;
    int bottom = origin[i].Bottom() + shiftAt(origin[i].Bottom());
    for (size_t g : placed) {
      LayoutBox inner = boxes[g];
      inner.y = origin[g].y;
      inner.h = origin[g].h;
      if (Holds(templ, inner)) bottom = std::max(bottom, boxes[g].y + boxes[g].h + kFrameInset);
    }
    f.y = origin[i].y + shiftAt(origin[i].y);
    f.h = bottom - f.y;
  }
}

int BottomOf(const std::vector<LayoutBox>& boxes) {
  int bottom = 0;
  for (const LayoutBox& b : boxes) bottom = std::max(bottom, b.y + b.h);
  return bottom;
}

int RightOf(const std::vector<LayoutBox>& boxes) {
  int right = 0;
  for (const LayoutBox& b : boxes) right = std::max(right, b.x + b.w);
  return right;
}

}  // namespace korvane
