/*
 * Draws a progress bar from rectangles computed by the geometry code. The setters store clamped
 * values and ask for a repaint; painting turns range and position into a fraction, the fraction
 * into rectangles, and lays down white ground, fill, frame lines and caption, each over the last.
 * Assigning the caption asks for no repaint, so it has to be in place before a setter runs.
 */
#include "framework/gauge_bar_ctrl.h"

#include <wx/dcbuffer.h>
#include <wx/region.h>

#include <algorithm>

#include "ui/shared_resources.h"

namespace korvane {
namespace {

wxColour Wx(Rgb c) { return wxColour(c.r, c.g, c.b); }
wxRect Wx(const Rect& r) { return wxRect(r.left, r.top, r.Width(), r.Height()); }

}  // namespace

CGaugeBar::CGaugeBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                     bool smooth, bool vertical)
    : wxWindow(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      m_bSmooth(smooth),
      m_bVertical(vertical) {
  // The paint handler covers every pixel: no background erasing.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CGaugeBar::OnPaint, this);
}

void CGaugeBar::SetRange(int lower, int upper) {
  m_nLower = lower;
  m_nUpper = upper;
  // The position kept from the old range is pulled into the new one. Taking min and max admits a
  // reversed range, since std::clamp needs its low bound not above its high one.
  m_nPos = std::clamp(m_nPos, std::min(lower, upper), std::max(lower, upper));
  Refresh();
}

void CGaugeBar::SetPos(int position) {
  // Clamped to the range of this moment, so the range goes first: under the default 0 to 100, 250
  // is stored as 100 and a later, wider range does not bring it back.
  m_nPos = std::clamp(position, std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
  Refresh();
}

void CGaugeBar::OnPaint(wxPaintEvent&) {
  wxBufferedPaintDC dc(this);
  PaintTo(dc);
}

void CGaugeBar::PaintTo(wxDC& dc) {
  m_dFraction = GaugeFraction(m_nLower, m_nUpper, m_nPos);
  const wxSize size = GetClientSize();
  const GaugeGeometry g = ComputeGaugeGeometry(size.x, size.y, m_dFraction, m_bVertical, m_bSmooth);

  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawRectangle(Wx(g.client));
  dc.SetBrush(wxBrush(Wx(colour::kGaugeFill)));
  for (const Rect& r : g.fillRects) dc.DrawRectangle(Wx(r));
  for (const FrameRun& run : g.frame) {
    dc.SetBrush(wxBrush(Wx(run.colour)));
    dc.DrawRectangle(Wx(run.rect));
  }

  if (m_strCaption.empty()) return;
  if (ui::SmallFont().IsOk()) dc.SetFont(ui::SmallFont());
  const wxString caption(m_strCaption);
  const wxSize extent = dc.GetTextExtent(caption);
  const int x = g.work.left + (g.work.Width() - extent.x) / 2;
  const int y = g.work.top + (g.work.Height() - extent.y) / 2;

  // Under the caption the gaps between segments are filled in, so they do
  // not cut the white letters; elsewhere the segments keep their gaps.
  const Rect text{x, y, x + extent.x, y + extent.y};
  // A caption from x 80 to 120 over a fill ending at 100 is bridged from 80 to 100 only.
  const Rect bridge = Intersect(Intersect(text, g.filled), g.work);
  if (!m_bSmooth && !bridge.IsEmpty()) {
    dc.SetBrush(wxBrush(Wx(colour::kGaugeFill)));
    dc.DrawRectangle(Wx(bridge));
  }

  // White exactly over the filled rectangle, whatever the segments cover.
  const wxRect white = Wx(g.filled);
  wxRegion rest(Wx(g.client));
  if (!white.IsEmpty()) rest.Subtract(white);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  // Both passes draw the caption at the same place under clips that do not overlap, so a letter
  // cut by the fill's edge is black on one side and white on the other.
  if (!rest.IsEmpty()) {
    wxDCClipper clip(dc, rest);
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(caption, x, y);
  }
  if (!white.IsEmpty()) {
    wxDCClipper clip(dc, white);
    dc.SetTextForeground(*wxWHITE);
    dc.DrawText(caption, x, y);
  }
}

}  // namespace korvane
