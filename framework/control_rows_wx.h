// The rows of labels and links under a page's list or tree. The template
// sets a row's height for the handheld's font; the toolkit's controls may
// need more, and then the row takes it and the list gives it up.
#pragma once

#include <wx/window.h>

#include <initializer_list>

namespace korvane {

// The larger of `rowUnits` dialog units and the tallest best height of
// `controls` (missing ones are skipped) plus `padding` pixels.
int ControlRowHeight(int rowUnits, std::initializer_list<const wxWindow*> controls, int padding);

}  // namespace korvane
