// Turns a dialog template into wx controls at absolute positions.
#pragma once

#include <wx/window.h>

#include <functional>
#include <map>
#include <string>

#include "devviewer/dialog_template.h"

namespace quorra {

// Pixels per dialog unit: the handheld's system font gives 161 units across
// its 240 pixels, and about 13 pixels for 8 units down.
inline constexpr double kPixelsPerDluX = 240.0 / 161.0;
inline constexpr double kPixelsPerDluY = 13.0 / 8.0;

struct BuiltDialog {
  std::map<int, wxWindow*> controls;  // by control id; static texts without one are left out
  wxSize clientSize;                  // what the controls need, with the template's margin
};

// Creates the template's controls on `parent`. A control whose toolkit
// minimum is larger than its template size takes the larger size, and
// everything below it moves down by the difference, so order and alignment
// stay and no text is cut.
// `texts` replaces the template text of the controls it names, and `fill`
// (when given) fills each named control, before they are measured; a list
// grows to show all its rows.
using FillControl = std::function<void(int id, wxWindow* control)>;
BuiltDialog BuildDialogTemplate(wxWindow* parent, const DlgTemplate& dlg, double scale,
                                const std::map<int, std::wstring>& texts = {},
                                const FillControl& fill = nullptr);

}  // namespace quorra
