// The bottom band's tools: one picture button per toolbar command, kept at
// its fixed place in the band's wrapping row and shown or hidden as the
// toolbar state says. A toolkit tool bar that is too narrow for its tools
// hides the rest in an overflow menu; buttons in a wrapping row move onto
// the next line instead, so every tool stays in reach at every scale.
#pragma once

#include <wx/button.h>
#include <wx/sizer.h>

#include <functional>
#include <vector>

#include "shell/toolbar_state.h"

namespace korvane {

class CToolButtons {
 public:
  // Called with the Views arrow when it is pressed.
  using DropDown = std::function<void(wxWindow* arrow)>;

  // Creates every button as a child of `band` and appends them to `row`.
  // A press sends the tool's command to `target` as a menu command.
  CToolButtons(wxWindow* band, wxSizer* row, wxWindow* target, const DropDown& onViewsDropDown);

  // Shows the visible tools and enables them by `state`; true when the set
  // of shown tools changed (the band then needs laying out).
  bool Apply(const ToolbarState& state);

  // Gives the hidden tools their toolkit windows, which the toolkit makes
  // on a widget's first show (in the middle of a page's first open
  // otherwise); they stay hidden. Has an effect once the band is on screen.
  void PrepareHidden();

  std::vector<int> VisibleCommands() const;
  bool IsEnabled(int command) const;
  // The tool's button, or nullptr for a command that is not a tool.
  wxButton* ButtonOf(int command) const;
  // The arrow beside the Views tool that opens its menu.
  wxButton* ViewsArrow() const { return m_pViewsArrow; }

 private:
  struct Tool {
    int command = 0;
    wxButton* button = nullptr;
  };
  std::vector<Tool> m_tools;
  wxButton* m_pViewsArrow = nullptr;
};

}  // namespace korvane
