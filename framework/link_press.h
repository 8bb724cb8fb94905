// The pressed state of a text button: red while the pen is down on it, blue
// otherwise; a tap counts only when the pen comes up still over it.
#pragma once

#include "framework/gauge_geometry.h"

namespace korvane {

class LinkPressTracker {
 public:
  void PenDown() { m_bPressed = true; }
  // Leaving the text cancels the tap.
  void PenMoved(bool inside) {
    if (!inside) m_bPressed = false;
  }
  // True when the tap is reported to the parent.
  bool PenUp(bool inside) {
    const bool fire = m_bPressed && inside;
    m_bPressed = false;
    return fire;
  }
  void CaptureLost() { m_bPressed = false; }
  bool IsPressed() const { return m_bPressed; }
  Rgb TextColour() const { return m_bPressed ? colour::kLinkRed : colour::kLinkBlue; }

 private:
  bool m_bPressed = false;
};

}  // namespace korvane
