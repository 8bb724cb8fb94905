// Tap-and-hold: the pen held down, still, on a list or tree opens the menu
// a right click opens. The press itself goes on as usual (a tap selects
// the row or item first); once held long enough the control is sent the
// event of a right click at that point, so every page's one menu handler
// answers both.
#pragma once

#include <wx/gdicmn.h>

#include <functional>

class wxListCtrl;
class wxTreeCtrl;
class wxWindow;

namespace korvane::ui {

// How long the pen stays down before a press is a tap-and-hold.
inline constexpr int kTapAndHoldMs = 600;

// Calls `held` with the press position in `target`'s client coordinates
// once the left button has stayed down on it, within the drag distance,
// for kTapAndHoldMs. Lives as long as `target`.
void DetectTapAndHold(wxWindow* target, std::function<void(const wxPoint&)> held);

// A list whose rows are painted in `rows` (the generic list's inner
// window) and a tree: a tap-and-hold sends the control's right-click event.
void EnableTapAndHold(wxListCtrl* list, wxWindow* rows);
void EnableTapAndHold(wxTreeCtrl* tree);

}  // namespace korvane::ui
