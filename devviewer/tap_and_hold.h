// Tap-and-hold on the viewer's tree: the pen held down, still, on an item
// is sent to the tree as a right click on it (its context-menu event), after
// the press has selected the item as a tap does.
#pragma once

class wxTreeCtrl;

namespace quorra {

// How long the pen stays down before a press is a tap-and-hold.
inline constexpr int kTapAndHoldMs = 600;

// Lives as long as `tree`.
void EnableTapAndHold(wxTreeCtrl* tree);

}  // namespace quorra
