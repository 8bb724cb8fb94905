/*
 * Draws all four frames once into a bitmap the control keeps, and shows one by sliding that bitmap
 * sideways behind a window one frame wide. SetState picks the frame and asks for a repaint;
 * OnPaint then has PaintTo draw it through a buffer. Replace puts the control where a placeholder
 * stood.
 */
#include "modules/system/traffic_icon_ctrl.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>

#include "ui/shared_resources.h"

namespace korvane {
namespace {

const wxColour kCase(72, 72, 72);
const wxColour kDarkScreen(24, 48, 72);
const wxColour kLitScreen(64, 220, 96);
const wxColour kCable(128, 128, 128);

// One computer at (x, y) in handheld pixels: a monitor of 11 x 9 with its
// screen, a stand and a keyboard below it.
void DrawComputer(wxDC& dc, int x, int y, bool lit) {
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(kCase));
  dc.DrawRectangle(x, y, 11, 9);
  dc.DrawRectangle(x + 4, y + 9, 3, 1);
  dc.DrawRectangle(x + 1, y + 10, 9, 2);
  dc.SetBrush(wxBrush(lit ? kLitScreen : kDarkScreen));
  dc.DrawRectangle(x + 2, y + 2, 7, 5);
}

// The strip of bitmap 158, drawn at the display scale: the back computer
// upper left, the front one lower right, a cable between them.
wxBitmap DrawStrip() {
  const double scale = ui::DisplayScale();
  wxBitmap strip(ui::Scaled(CTrafficIcon::kFrameWidth * CTrafficIcon::kFrameCount),
                 ui::Scaled(CTrafficIcon::kFrameHeight));
  wxMemoryDC dc(strip);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetUserScale(scale, scale);
  for (int frame = 0; frame < CTrafficIcon::kFrameCount; ++frame) {
    const int left = frame * CTrafficIcon::kFrameWidth;
    // DrawComputer leaves a transparent pen behind, so the cable's pen is set again for each
    // frame.
    dc.SetPen(wxPen(kCable));
    dc.DrawLine(left + 5, 12, left + 5, 18);
    dc.DrawLine(left + 5, 18, left + 8, 18);
    DrawComputer(dc, left + 0, 0, frame == 2 || frame == 3);
    DrawComputer(dc, left + 8, 13, frame == 1 || frame == 3);
  }
  // Releases the bitmap from the DC before it is handed out for drawing elsewhere.
  dc.SelectObject(wxNullBitmap);
  return strip;
}

}  // namespace

CTrafficIcon::CTrafficIcon(wxWindow* parent, wxWindowID id, const wxPoint& pos)
    : wxWindow(parent, id, pos, wxSize(ui::Scaled(kFrameWidth), ui::Scaled(kFrameHeight)),
               wxBORDER_NONE),
      m_bmpStrip(DrawStrip()) {
  // Keeps the system from erasing the background first, so PaintTo has to fill the whole area
  // itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CTrafficIcon::OnPaint, this);
}

CTrafficIcon* CTrafficIcon::Replace(wxWindow* placeholder) {
  if (!placeholder) return nullptr;
  wxWindow* parent = placeholder->GetParent();
  const wxWindowID id = placeholder->GetId();
  placeholder->Hide();
  placeholder->Disable();
  // The placeholder gives up its id before the icon takes it, so the two never share one.
  placeholder->SetId(wxWindow::NewControlId());
  auto* icon = new CTrafficIcon(parent, id, placeholder->GetPosition());
  icon->MoveAfterInTabOrder(placeholder);
  return icon;
}

void CTrafficIcon::SetState(int state) {
  // Corrected before the comparison, so passing 7 while frame 0 shows causes no repaint.
  if (state < 0 || state >= kFrameCount) state = 0;
  if (state == m_nState) return;
  m_nState = state;
  Refresh();
}

void CTrafficIcon::OnPaint(wxPaintEvent&) {
  wxBufferedPaintDC dc(this);
  PaintTo(dc);
}

void CTrafficIcon::PaintTo(wxDC& dc) {
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  // At scale 1, state 2 draws the strip at x = -40, which brings frame 2 to the left edge.
  if (m_bmpStrip.IsOk()) dc.DrawBitmap(m_bmpStrip, -ui::Scaled(kFrameWidth * m_nState), 0, false);
}

}  // namespace korvane
