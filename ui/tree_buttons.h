// Trees at the display scale: the toolkit's own tree draws its expanders
// and indents by a fixed number of pixels, which a larger scale leaves
// tiny beside the scaled text and icons.
#pragma once

#include <wx/treectrl.h>

namespace korvane::ui {

// Handheld pixels of a tree's expander and of one level's indent.
inline constexpr int kTreeButtonSize = 11;
inline constexpr int kTreeIndent = 19;

// Gives `tree` expanders drawn at the display scale and indents each level
// by the scaled handheld indent. Call once, after creating the tree.
void ScaleTreeButtons(wxTreeCtrl* tree);

}  // namespace korvane::ui
