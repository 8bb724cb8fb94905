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

void FlowDown(std::vector<LayoutBox>& boxes, int minGap) {
  std::vector<Origin> origin;
  origin.reserve(boxes.size());
  for (const LayoutBox& b : boxes) origin.push_back({b.y, b.h});
  std::vector<size_t> order(boxes.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return origin[a].y < origin[b].y; });

  // Where a point `y` of the template ends up: below every control that
  // ended above it, by what is left of the gap to it.
  std::vector<size_t> placed;
  auto movedTo = [&](int y) {
    int at = y;
    for (size_t g : placed)
      if (origin[g].Bottom() <= y)
        at = std::max(at, boxes[g].y + boxes[g].h + std::min(y - origin[g].Bottom(), minGap));
    return at;
  };
  // A group box takes its top like any control and its bottom once
  // everything it holds is placed; from then on it is in the way of what
  // follows it.
  std::vector<size_t> openFrames;
  auto close = [&](size_t f) {
    LayoutBox templ = boxes[f];
    templ.y = origin[f].y;
    templ.h = origin[f].h;
    int bottom = boxes[f].y + origin[f].h;
    for (size_t g : placed) {
      LayoutBox inner = boxes[g];
      inner.y = origin[g].y;
      inner.h = origin[g].h;
      if (g != f && Holds(templ, inner))
        bottom = std::max(bottom, boxes[g].y + boxes[g].h + kFrameInset);
    }
    boxes[f].h = bottom - boxes[f].y;
    placed.push_back(f);
  };
  auto closeEndedAbove = [&](int y) {
    for (auto it = openFrames.begin(); it != openFrames.end();) {
      if (origin[*it].Bottom() <= y) {
        close(*it);
        it = openFrames.erase(it);
      } else {
        ++it;
      }
    }
  };
  for (size_t i : order) {
    closeEndedAbove(origin[i].y);
    LayoutBox& b = boxes[i];
    b.y = movedTo(origin[i].y);
    if (b.frame) {
      openFrames.push_back(i);
      continue;
    }
    // A control that began higher up and reaches into this one's columns
    // keeps it below, even where the template let the two touch.
    for (size_t g : placed) {
      const LayoutBox& above = boxes[g];
      if (!above.frame && origin[g].y < origin[i].y && origin[g].Bottom() > origin[i].y &&
          above.x < b.x + b.w && b.x < above.x + above.w)
        b.y = std::max(b.y, above.y + above.h);
    }
    b.h = std::max(b.h, b.needH);
    placed.push_back(i);
  }
  for (size_t f : openFrames) close(f);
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
