/*
 * Catches keys before the focused control sees them and turns a plain Return or keypad Enter into
 * a press of the default button.
 */
#include "devviewer/dialog_keys.h"

#include <wx/button.h>

namespace quorra {

void PressDefaultOnReturn(wxDialog* dialog) {
  dialog->Bind(wxEVT_CHAR_HOOK, [dialog](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    auto* button = wxDynamicCast(dialog->GetDefaultItem(), wxButton);
    if (event.HasAnyModifiers() || (key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || !button ||
        !button->IsEnabled()) {
      // Without Skip, every other key would be swallowed here.
      event.Skip();
      return;
    }
    wxCommandEvent press(wxEVT_BUTTON, button->GetId());
    press.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(press);
  });
}

}  // namespace quorra
