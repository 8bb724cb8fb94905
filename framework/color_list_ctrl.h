// CColorListCtrl: a report list that draws its rows itself, so each row
// may have its own text colour, bold or italic face and icon. The attributes are keyed by a row's
// position in the list (not by its item data), as the page that fills it
// numbers its rows.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/font.h>

#include <array>
#include <unordered_map>

#include "framework/virtual_list_ctrl.h"

namespace korvane {

struct RowAttributes {
  bool bold = false;
  bool italic = false;
  wxColour text;  // invalid: the list's text colour
};

class CColorListCtrl : public CVirtualListCtrl {
 public:
  static constexpr unsigned kBold = 1u << 16;
  static constexpr unsigned kItalic = 1u << 17;
  static constexpr unsigned kOwnColour = 1u << 18;

  CColorListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                 long style = wxLC_SINGLE_SEL);

  // Sets the row's own-colour flag (adding the row's entry) and its colour.
  void SetItemColor(long key, const wxColour& colour);
  // Adds flag bits (kBold, kItalic) to the row's entry.
  void SetItemFlags(long key, unsigned flags);
  // An icon drawn for the row in place of its image.
  void SetItemIcon(long key, const wxBitmap& icon);
  void ClearAttributes();

  // FALSE when the row has no entry (it is drawn as any list row);
  // otherwise its face and, with the own-colour flag and a stored colour,
  // its text colour.
  virtual bool GetItemAttributes(long key, RowAttributes& attributes) const;

  bool m_bCustomDraw = true;

  // Colours taken from the system when the list is made.
  wxColour m_clrText, m_clrBack, m_clrSelText, m_clrSelBack;

  int OnGetItemImage(long item) const override;

  // Every visible row as the paint handler draws it into the rows' window;
  // `hasFocus` stands for the list having the focus.
  void PaintRows(wxDC& dc, bool hasFocus) const;

  // Space between a column's edges and its text, columns after the first.
  static constexpr int kCellInset = 6;

 private:
  void DrawRow(wxDC& dc, long row, bool hasFocus, const wxPoint& origin) const;
  void DrawCells(wxDC& dc, long row, const wxRect& bounds, const wxRect& label) const;
  // The size of `text` in the row's face (kept per face of the list's font).
  TextExtent CellExtent(wxDC& dc, const wxString& text) const;

  std::unordered_map<long, unsigned> m_flags;
  std::unordered_map<long, wxColour> m_colours;
  std::unordered_map<long, int> m_icons;  // image index of the row's icon
  mutable wxFont m_fontRow;               // made for the row being drawn
  // Texts' sizes by face: plain, bold, italic, bold italic, and the list's
  // own font when rows are not drawn in their faces.
  mutable std::array<CellTextCache, 5> m_faceTexts;
  mutable std::array<TextLayouts, 5> m_faceLayouts;  // the texts drawn, by face as above
  mutable std::size_t m_rowFace = 0;
  mutable wxFont m_faceTextsFont;  // the list's font they were measured and laid out in
};

}  // namespace korvane
