/*
 * Draws expander pictures with the native renderer at the tree's scale and widens the indent to
 * match; the pictures apply only to wx's generic tree.
 */
#include "devviewer/tree_expanders.h"

#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>

#include <cmath>

namespace quorra {
namespace {

wxBitmap RenderExpander(wxWindow* tree, int size, bool open) {
  wxBitmap bitmap(size, size);
  {
    // The inner block ends the DC's hold on the bitmap before it is returned.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(tree->GetBackgroundColour()));
    dc.Clear();
    wxRendererNative::Get().DrawTreeItemButton(tree, dc, wxRect(0, 0, size, size),
                                               open ? int{wxCONTROL_EXPANDED} : 0);
  }
  return bitmap;
}

}  // namespace

void ScaleTreeExpanders(wxTreeCtrl* tree, double scale) {
  if (!tree) return;
#ifdef wxHAS_GENERIC_TREECTRL
  // At scale 1.5, 16.5 rounds to 17 pixels.
  const int size = static_cast<int>(std::lround(kExpanderSize * scale));
  auto* images = new wxImageList(size, size, false, 4);
  // The tree asks for closed, closed selected, open, open selected.
  for (bool open : {false, false, true, true}) images->Add(RenderExpander(tree, size, open));
  // Assigning hands the list to the tree, which deletes it.
  tree->AssignButtonsImageList(images);
#endif
  tree->SetIndent(static_cast<unsigned>(std::lround(kLevelIndent * scale)));
}

}  // namespace quorra
