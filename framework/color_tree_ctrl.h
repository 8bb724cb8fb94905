// CColorTreeCtrl: a tree that shows chosen items in their own text colour
// and can show an extra icon left of an item. The icons belong to the tree
// and go with Clear.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include <map>
#include <memory>

namespace korvane {

class CColorTreeCtrl : public wxTreeCtrl {
 public:
  CColorTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                 long style = wxTR_DEFAULT_STYLE);
  ~CColorTreeCtrl() override;

  // Stores the item's colour and repaints at once; an invalid colour
  // (wxNullColour, the handheld's -1) is the default text colour.
  void SetItemColor(const wxTreeItemId& item, const wxColour& colour);
  // No effect for a null item or icon.
  void SetItemIcon(const wxTreeItemId& item, const wxBitmap& icon);
  // Forgets every colour and icon.
  void Clear();

  // What is stored for an item: its colour (invalid when none or the
  // default) and its icon's image index (-1 when none).
  wxColour StoredColor(const wxTreeItemId& item) const;
  bool HasStoredColor(const wxTreeItemId& item) const;
  int StoredIcon(const wxTreeItemId& item) const;

 private:
  std::map<void*, wxColour> m_colours;
  std::map<void*, int> m_icons;
  std::unique_ptr<wxImageList> m_iconImages;
};

}  // namespace korvane
