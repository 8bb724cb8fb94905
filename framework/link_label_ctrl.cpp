/*
 * Turns mouse events on a piece of text into button commands. The handlers pass presses, moves and
 * releases to the press tracker, which decides the colour and whether a tap counts, and then ask
 * for a repaint. The mouse is captured while the press lasts, so its end is noticed outside the
 * label too.
 */
#include "framework/link_label_ctrl.h"

#include <wx/dcbuffer.h>

#include "ui/shared_resources.h"

namespace korvane {

CLinkLabel::CLinkLabel(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos,
                       const wxSize& size, bool centred)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      m_bCentred(centred) {
  SetLabel(text);
  if (ui::LinkFont().IsOk()) SetFont(ui::LinkFont());
  // The buffered paint DC in OnPaint needs this style; OnPaint clears the whole area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetCursor(wxCursor(wxCURSOR_HAND));
  Bind(wxEVT_PAINT, &CLinkLabel::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CLinkLabel::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CLinkLabel::OnLeftUp, this);
  Bind(wxEVT_MOTION, &CLinkLabel::OnMotion, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CLinkLabel::OnCaptureLost, this);
}

wxColour CLinkLabel::TextColour() const {
  const Rgb c = m_press.TextColour();
  return wxColour(c.r, c.g, c.b);
}

wxSize CLinkLabel::DoGetBestSize() const {
  // Measured in the parent's drawing context: one on this control would ask
  // the toolkit for a control's default colours, through a widget made for
  // the purpose, on every measure.
  wxWindow* measured = GetParent() ? GetParent() : const_cast<CLinkLabel*>(this);
  wxClientDC dc(measured);
  dc.SetFont(GetFont());
  const wxSize extent = dc.GetTextExtent(GetLabel());
  return wxSize(extent.x + 2, extent.y + 2);
}

void CLinkLabel::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetFont(GetFont());
  dc.SetTextForeground(TextColour());
  const wxSize client = GetClientSize();
  const wxSize extent = dc.GetTextExtent(GetLabel());
  const int x = m_bCentred ? (client.x - extent.x) / 2 : 1;
  dc.DrawText(GetLabel(), x, (client.y - extent.y) / 2);
}

void CLinkLabel::OnLeftDown(wxMouseEvent&) {
  m_press.PenDown();
  Refresh();
  // Paints at once, so even a quick tap shows red before its release is handled.
  Update();
  if (!HasCapture()) CaptureMouse();
}

void CLinkLabel::OnLeftUp(wxMouseEvent& event) {
  const bool fire = m_press.PenUp(Inside(event.GetPosition()));
  if (HasCapture()) ReleaseMouse();
  Refresh();
  // Sent last, with the press cleared and the capture released, because the handler may open a
  // dialog or hide the label.
  if (fire) OnTap();
}

void CLinkLabel::OnMotion(wxMouseEvent& event) {
  if (!m_press.IsPressed() || Inside(event.GetPosition())) return;
  // Sliding off ends the press for good: coming back over the text does not arm it again.
  m_press.PenMoved(false);
  if (HasCapture()) ReleaseMouse();
  Refresh();
}

// wxWidgets expects this handler of a window that captures the mouse. The capture is already gone,
// so only the press is reset.
void CLinkLabel::OnCaptureLost(wxMouseCaptureLostEvent&) {
  m_press.CaptureLost();
  Refresh();
}

void CLinkLabel::OnTap() {
  wxCommandEvent event(wxEVT_BUTTON, GetId());
  event.SetEventObject(this);
  ProcessWindowEvent(event);
}

// OnTap is virtual, so a quiet label sends nothing here either. The label must still exist when
// the handler returns, as Refresh follows.
void CLinkLabel::SimulateTap() {
  m_press.PenDown();
  if (m_press.PenUp(true)) OnTap();
  Refresh();
}

}  // namespace korvane
