// CColorTreeCtrl: a tree that shows chosen items in their own text colour
// and can show an extra icon next to an item's text, painted over the
// item's normal image. The icons belong to the tree and go with Clear.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/treectrl.h>

#include <map>

namespace korvane {

class CColorTreeCtrl : public wxTreeCtrl {
 public:
  CColorTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                 long style = wxTR_DEFAULT_STYLE);
  ~CColorTreeCtrl() override;

  // Stores the item's colour and repaints at once (when the tree is not
  // frozen; else as it thaws); an invalid colour
  // (wxNullColour, the handheld's -1) is the default text colour.
  void SetItemColor(const wxTreeItemId& item, const wxColour& colour);
  // No effect for a null item or icon.
  void SetItemIcon(const wxTreeItemId& item, const wxBitmap& icon);
  // Forgets every colour and icon.
  void Clear();

  // What is stored for an item: its colour (invalid when none or the
  // default) and its icon (invalid when none).
  wxColour StoredColor(const wxTreeItemId& item) const;
  bool HasStoredColor(const wxTreeItemId& item) const;
  wxBitmap StoredIcon(const wxTreeItemId& item) const;

  // What the tree paints over its own drawing: for each visible item with
  // an icon, the box of kIconBox pixels just left of its text filled with
  // the window colour and the icon at the box's top-left.
  void PaintIcons(wxDC& dc) const;
  static constexpr int kIconBox = 20;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnDeleteItem(wxTreeEvent& event);

  std::map<void*, wxColour> m_colours;
  std::map<void*, wxBitmap> m_icons;
};

}  // namespace korvane
