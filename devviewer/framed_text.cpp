/*
 * Keeps its own copy of the text and draws it inside a frame. Changing the text only asks for a
 * repaint; the paint handler then draws through PaintTo, which works on any device context.
 */
#include "devviewer/framed_text.h"

#include <wx/dcbuffer.h>

namespace quorra {
namespace {

// Room between the frame and the text.
constexpr int kPadding = 2;

}  // namespace

CFramedText::CFramedText(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos,
                         const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE) {
  // Required by the auto-buffered paint DC, which draws the whole background itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_text = text;
  Bind(wxEVT_PAINT, &CFramedText::OnPaint, this);
}

void CFramedText::SetLabel(const wxString& text) {
  m_text = text;
  Refresh();
}

wxSize CFramedText::DoGetBestSize() const {
  // An empty text is measured as "M", so the frame keeps the height of a line.
  const wxSize text = GetTextExtent(GetLabel().empty() ? wxString("M") : GetLabel());
  return wxSize(text.x + 2 * (kPadding + 1), text.y + 2 * (kPadding + 1));
}

void CFramedText::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  PaintTo(dc);
}

void CFramedText::PaintTo(wxDC& dc) {
  const wxSize size = GetClientSize();
  dc.SetBrush(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : *wxWHITE));
  // A simple border is a black line, as on the handheld.
  dc.SetPen(*wxBLACK_PEN);
  dc.DrawRectangle(0, 0, size.x, size.y);
  dc.SetFont(GetFont());
  dc.SetTextForeground(GetForegroundColour());
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const wxRect inside(kPadding + 1, 1, size.x - 2 * (kPadding + 1), size.y - 2);
  wxDCClipper clip(dc, inside);
  // Centres the text: at height 20 with text 13 high, y is 1 + (18 - 13) / 2 = 3.
  const int y = inside.y + (inside.height - dc.GetTextExtent(m_text).y) / 2;
  dc.DrawText(m_text, inside.x, y);
}

}  // namespace quorra
