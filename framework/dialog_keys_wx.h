// What every dialog of the suite does with the keyboard and how it closes:
// Escape presses its Cancel (its OK when it has no Cancel), Return presses
// its default command, and a dialog without an OK of its own gets the
// handheld's title-bar "ok" as a link along its top.
#pragma once

#include <wx/dialog.h>

#include "resources/command_ids.h"

namespace korvane {

// `defaultId` and `cancelId` are suite control ids of links or buttons in
// `dialog`. A key whose control is missing or disabled ends a modal dialog
// with wxID_OK (Return) or wxID_CANCEL (Escape).
void BindDialogKeys(wxDialog* dialog, int defaultId = ctl::kOk, int cancelId = ctl::kCancel);

// Puts an "ok" link (control id 1046) at the top right of `dialog`, moves
// the controls already there down by the strip it takes and makes the
// client area that much taller. Returns the strip's height in pixels.
int AddOkStrip(wxDialog* dialog);

// Sends the command of the control `id` of `dialog` as pressing it would;
// false when there is no such control or it is disabled.
bool PressDialogControl(wxDialog* dialog, int id);

}  // namespace korvane
