/*
 * Turns Escape and Return into button commands for a dialog's own controls, and closes the dialog
 * when no enabled control takes them. The key hook runs before the focused control's own key
 * handling, so Skip is what lets other keys, and Return in an editable multi-line text, through.
 */
#include "framework/dialog_keys_wx.h"

#include <wx/textctrl.h>

#include "framework/link_label_ctrl.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

bool IsReturn(int key) { return key == WXK_RETURN || key == WXK_NUMPAD_ENTER; }

// Return in a text that takes several lines starts a new line there.
bool WantsReturn(const wxWindow* focus) {
  const auto* text = wxDynamicCast(focus, wxTextCtrl);
  return text && text->IsMultiLine() && text->IsEditable();
}

// The code reaches a caller only from a modal dialog; a modeless one just gets a close request and
// the code is dropped.
void EndWithout(wxDialog* dialog, int code) {
  if (dialog->IsModal())
    dialog->EndModal(code);
  else
    dialog->Close();
}

}  // namespace

bool PressDialogControl(wxDialog* dialog, int id) {
  wxWindow* control = dialog->FindWindow(ui::WxId(id));
  if (!control || !control->IsEnabled()) return false;
  wxCommandEvent press(wxEVT_BUTTON, control->GetId());
  press.SetEventObject(control);
  control->GetEventHandler()->ProcessEvent(press);
  // Means sent, not handled: a command nobody handles still keeps BindDialogKeys from closing the
  // dialog.
  return true;
}

void BindDialogKeys(wxDialog* dialog, int defaultId, int cancelId) {
  dialog->Bind(wxEVT_CHAR_HOOK, [dialog, defaultId, cancelId](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (event.HasAnyModifiers() || (key != WXK_ESCAPE && !IsReturn(key))) {
      event.Skip();
      return;
    }
    if (key == WXK_ESCAPE) {
      if (!PressDialogControl(dialog, cancelId) && !PressDialogControl(dialog, defaultId))
        EndWithout(dialog, wxID_CANCEL);
      return;
    }
    if (WantsReturn(wxWindow::FindFocus())) {
      event.Skip();
      return;
    }
    if (!PressDialogControl(dialog, defaultId)) EndWithout(dialog, wxID_OK);
  });
}

int AddOkStrip(wxDialog* dialog) {
  const wxSize client = dialog->GetClientSize();
  auto* ok =
      new CLinkLabel(dialog, ui::WxId(ctl::kOk), "ok", wxDefaultPosition, wxDefaultSize, true);
  const wxSize best = ok->GetBestSize();
  const int margin = ui::Scaled(2);
  // With a best height of 16 and a margin of 2 the strip is 20, so a 200-pixel client area becomes
  // 220.
  const int strip = best.y + 2 * margin;
  // The new link is already a child here and must stay put; top-level children are placed on the
  // screen, not in the dialog.
  for (wxWindow* child : dialog->GetChildren())
    if (child != ok && !child->IsTopLevel()) child->Move(child->GetPosition() + wxPoint(0, strip));
  const wxSize okSize(best.x + 4 * margin, best.y);
  ok->SetSize(client.x - okSize.x - margin, margin, okSize.x, okSize.y);
  dialog->SetClientSize(client.x, client.y + strip);
  return strip;
}

}  // namespace korvane
