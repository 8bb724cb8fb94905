// CTrafficIcon: the small picture of two computers on the Network page and
// in its Details dialog. It shows one 20 x 26 frame of a four-frame strip
// (bitmap 158): frame 0 both computers dark, 1 the front one lit, 2 the
// back one, 3 both; the frame is the traffic state.
#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

namespace korvane {

class CTrafficIcon : public wxWindow {
 public:
  static constexpr int kStripResource = 158;
  static constexpr int kFrameWidth = 20;  // handheld pixels
  static constexpr int kFrameHeight = 26;
  static constexpr int kFrameCount = 4;
  // The middle of each computer's screen within a frame, for tests.
  static constexpr int kBackScreenX = 6, kBackScreenY = 5;
  static constexpr int kFrontScreenX = 13, kFrontScreenY = 16;

  CTrafficIcon(wxWindow* parent, wxWindowID id, const wxPoint& pos);

  // An icon in place of `placeholder` (a template's plain control): the same
  // id and place, 20 x 26 pixels. The placeholder stays, hidden and under a
  // new id, so a page's control map never points at a deleted window.
  static CTrafficIcon* Replace(wxWindow* placeholder);

  // 0 to 3 (anything else shows frame 0); repaints when it changes.
  void SetState(int state);
  int State() const { return m_nState; }

  // Paints the current frame into `dc` (the paint handler's buffer).
  void PaintTo(wxDC& dc);

 private:
  void OnPaint(wxPaintEvent&);

  wxBitmap m_bmpStrip;
  int m_nState = 0;
};

}  // namespace korvane
