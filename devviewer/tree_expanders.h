// The viewer's tree at its scale: the toolkit's tree draws its expanders
// and indents by a fixed number of pixels, tiny beside scaled text.
#pragma once

#include <wx/treectrl.h>

namespace quorra {

// Handheld pixels of an expander and of one level's indent.
inline constexpr int kExpanderSize = 11;
inline constexpr int kLevelIndent = 19;

// Expanders drawn by the toolkit's renderer at `scale`, and the indent to
// match. Call once, after creating the tree.
void ScaleTreeExpanders(wxTreeCtrl* tree, double scale);

}  // namespace quorra
