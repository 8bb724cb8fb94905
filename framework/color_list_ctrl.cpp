/*
 * Paints a virtual report list row by row from attributes kept in maps keyed by row position. The
 * setters change a map and refresh the row; the paint handler then goes through PaintRows and
 * DrawRow to DrawCells. DrawRow sets the font and the face index that DrawCells and CellExtent
 * read from mutable members, so it has to run before them. Measured sizes and laid-out texts are
 * cached per face and dropped when the list's font changes.
 */
#include "framework/color_list_ctrl.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>

namespace korvane {

CColorListCtrl::CColorListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, long style)
    : CVirtualListCtrl(parent, id, pos, size, style),
      m_clrText(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)),
      m_clrBack(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)),
      m_clrSelText(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)),
      m_clrSelBack(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)) {
  m_bDrawsRowsAsToolkit = false;
  wxWindow* rows = RowsWindow();
  if (!rows) return;
  // The rows are drawn here, not by the toolkit.
  rows->Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  rows->Bind(wxEVT_PAINT, [this, rows](wxPaintEvent&) {
    wxPaintDC dc(rows);
    PaintRows(dc, HasFocus() || rows->HasFocus());
  });
}

void CColorListCtrl::SetItemColor(long key, const wxColour& colour) {
  // GetItemAttributes looks in m_flags first, so a colour stored without this flag entry would
  // never be used.
  m_flags[key] |= kOwnColour;
  m_colours[key] = colour;
  RefreshItem(key);
}

void CColorListCtrl::SetItemFlags(long key, unsigned flags) {
  // The mask keeps callers from setting kOwnColour without a colour. Bits are only added, so a row
  // goes back to plain through ClearAttributes.
  m_flags[key] |= flags & (kBold | kItalic);
  RefreshItem(key);
}

void CColorListCtrl::SetItemIcon(long key, const wxBitmap& icon) {
  if (!icon.IsOk() || !RowImages()) return;
  const int index = RowImages()->Add(icon);
  // The map holds just the index into the image list; if Add fails with -1, an earlier icon stays
  // in use.
  if (index >= 0) m_icons[key] = index;
  RefreshItem(key);
}

void CColorListCtrl::ClearAttributes() {
  m_flags.clear();
  m_colours.clear();
  m_icons.clear();
  Refresh();
}

bool CColorListCtrl::GetItemAttributes(long key, RowAttributes& attributes) const {
  const auto flags = m_flags.find(key);
  if (flags == m_flags.end()) return false;
  attributes.bold = (flags->second & kBold) != 0;
  attributes.italic = (flags->second & kItalic) != 0;
  if (flags->second & kOwnColour) {
    const auto colour = m_colours.find(key);
    if (colour != m_colours.end()) attributes.text = colour->second;
  }
  return true;
}

int CColorListCtrl::OnGetItemImage(long item) const {
  const auto icon = m_icons.find(item);
  return icon != m_icons.end() ? icon->second : CVirtualListCtrl::OnGetItemImage(item);
}

void CColorListCtrl::PaintRows(wxDC& dc, bool hasFocus) const {
  wxWindow* rows = RowsWindow();
  const wxSize size = rows ? rows->GetClientSize() : GetClientSize();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(m_clrBack));
  // The erase handler does nothing, so this fill is what clears the area below the last row.
  dc.DrawRectangle(0, 0, size.x, size.y);
  if (!Model()) return;
  // Item rectangles are the list's; the rows' window sits below the titles.
  const wxPoint origin = rows ? rows->GetPosition() : wxPoint();
  const long top = std::max(GetTopItem(), 0L);
  // The two extra rows cover one cut off at the bottom edge. With top 10, 8 rows a page and 100
  // items, rows 10 to 19 are drawn.
  const long end = std::min<long>(GetItemCount(), top + GetCountPerPage() + 2);
  for (long row = top; row < end; ++row) DrawRow(dc, row, hasFocus, origin);
}

void CColorListCtrl::DrawRow(wxDC& dc, long row, bool hasFocus, const wxPoint& origin) const {
  wxRect bounds, label, icon;
  if (!GetItemRect(row, bounds, wxLIST_RECT_BOUNDS)) return;
  GetItemRect(row, label, wxLIST_RECT_LABEL);
  GetItemRect(row, icon, wxLIST_RECT_ICON);
  for (wxRect* r : {&bounds, &label, &icon}) r->Offset(-origin);
  const long state =
      GetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED | wxLIST_STATE_DROPHILITED);
  const bool selected = (state & (wxLIST_STATE_SELECTED | wxLIST_STATE_DROPHILITED)) != 0;

  RowAttributes attributes;
  wxColour text = m_clrText;
  m_fontRow = GetFont();
  // Compared before weight and style are changed below, since the caches depend on the list's own
  // font and not on the row's face.
  if (!(m_fontRow == m_faceTextsFont)) {
    for (CellTextCache& texts : m_faceTexts) texts.Clear();
    for (TextLayouts& layouts : m_faceLayouts) layouts.Clear();
    m_faceTextsFont = m_fontRow;
  }
  // Index 4, the list's own font, applies unless custom drawing picks a face; bold adds 1 and
  // italic 2, so bold italic is 3.
  m_rowFace = m_faceTexts.size() - 1;
  if (m_bCustomDraw) {
    const bool own = GetItemAttributes(row, attributes);
    m_fontRow.SetWeight(attributes.bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    m_fontRow.SetStyle(attributes.italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
    if (own && attributes.text.IsOk()) text = attributes.text;
    m_rowFace = (attributes.bold ? 1 : 0) + (attributes.italic ? 2 : 0);
  }
  dc.SetFont(m_fontRow);

  // The list always shows its selection: without the focus it is drawn on
  // the light 3-D colour in the row's own text colour.
  wxColour back = m_clrBack;
  if (selected && hasFocus) {
    text = m_clrSelText;
    back = m_clrSelBack;
  } else if (selected) {
    back = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
  }
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(back));
  dc.DrawRectangle(bounds);
  dc.SetTextForeground(text);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

  const auto stored = m_icons.find(row);
  const int image =
      stored != m_icons.end() ? stored->second : CVirtualListCtrl::OnGetItemImage(row);
  if (RowImages() && image >= 0 && image < RowImages()->GetImageCount())
    RowImages()->Draw(image, dc, icon.x, icon.y,
                      selected ? wxIMAGELIST_DRAW_SELECTED : wxIMAGELIST_DRAW_TRANSPARENT);
  DrawCells(dc, row, bounds, label);

  if (hasFocus && (state & wxLIST_STATE_FOCUSED)) {
    dc.SetPen(wxPen(text, 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(bounds);
  }
}

void CColorListCtrl::DrawCells(wxDC& dc, long row, const wxRect& bounds,
                               const wxRect& label) const {
  auto centredY = [&](const wxRect& r, const wxString& s) {
    return r.y + (r.height - CellExtent(dc, s).height) / 2;
  };
  const wxString first = OnGetItemText(row, 0);
  if (!first.empty()) {
    CellClip clip(dc, label.x, label.y, label.width, label.height);
    m_faceLayouts[m_rowFace].Draw(dc, first, label.x, centredY(label, first));
  }
  // The further columns: inset on both sides, aligned as the column is,
  // not clipped.
  const int shownRight = dc.GetSize().x;
  int left = bounds.x + GetColumnWidth(0);
  for (int c = 1; c < GetColumnCount(); ++c) {
    const int width = GetColumnWidth(c);
    wxRect cell(left, bounds.y, width, bounds.height);
    // Advanced before any continue, so a skipped or empty column still takes up its width.
    left += width;
    cell.Deflate(kCellInset, 0);
    wxListItem column;
    column.SetMask(wxLIST_MASK_FORMAT);
    GetColumn(c, column);
    // A left-aligned text starting right of the window cannot show.
    const bool leftAligned =
        column.GetAlign() != wxLIST_FORMAT_RIGHT && column.GetAlign() != wxLIST_FORMAT_CENTRE;
    // Other alignments go on, because right-aligned or centred text wider than its cell starts to
    // the left of it and may reach into view.
    if (leftAligned && cell.x >= shownRight) continue;
    // Long texts are cut to 1000 characters before measuring, which bounds the work for one cell.
    const wxString textOfCell = OnGetItemText(row, c).Left(1000);
    if (textOfCell.empty()) continue;
    const int extent = CellExtent(dc, textOfCell).width;
    // For a 100 pixel column at 200, the inset cell starts at 206 and is 88 wide; text 40 wide
    // then goes to 206, to 254 when right-aligned or to 230 when centred.
    int x = cell.x;
    if (column.GetAlign() == wxLIST_FORMAT_RIGHT)
      x = cell.x + cell.width - extent;
    else if (column.GetAlign() == wxLIST_FORMAT_CENTRE)
      x = cell.x + (cell.width - extent) / 2;
    m_faceLayouts[m_rowFace].Draw(dc, textOfCell, x, centredY(cell, textOfCell));
  }
}

TextExtent CColorListCtrl::CellExtent(wxDC& dc, const wxString& text) const {
  // Must be called with the row's font already in dc, or the size is kept under the wrong face.
  return m_faceTexts[m_rowFace].Extent(std::wstring_view(text.wc_str(), text.length()),
                                       MeasureIn(dc));
}

}  // namespace korvane
