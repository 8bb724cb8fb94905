// Return in a viewer dialog presses its default button, as Escape presses
// the button of its escape id; the toolkit leaves Return to the focused
// control, which in a list or a label does nothing.
#pragma once

#include <wx/dialog.h>

namespace quorra {

void PressDefaultOnReturn(wxDialog* dialog);

}  // namespace quorra
