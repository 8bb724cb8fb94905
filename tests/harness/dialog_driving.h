// Driving a modal dialog from a test: show it for real, act on it once it
// is up, and get back what ShowModal returned.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>

#include "gui_test_main.h"

namespace kvtest {

// What RunModal returns when the action did not end the dialog within a
// few seconds (it is ended then, so the test goes on and fails).
inline constexpr int kStillOpen = -12345;

inline int RunModal(wxDialog& dialog, const std::function<void(wxDialog&)>& act) {
  ++g_allowDialogs;
  wxTimer guard;
  guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (dialog.IsModal()) dialog.EndModal(kStillOpen);
  });
  dialog.CallAfter([&] {
    guard.StartOnce(5000);
    act(dialog);
  });
  const int code = dialog.ShowModal();
  guard.Stop();
  --g_allowDialogs;
  return code;
}

// A key as the toolkit delivers it: a char hook from the control with the
// focus (from `fallback` when the focus is outside the dialog), passed up
// to the dialog.
inline void SendKey(wxDialog& dialog, int key, wxWindow* fallback) {
  wxWindow* from = wxWindow::FindFocus();
  if (!from || wxGetTopLevelParent(from) != &dialog) from = fallback ? fallback : &dialog;
  wxKeyEvent event(wxEVT_CHAR_HOOK);
  event.m_keyCode = key;
  event.SetEventObject(from);
  event.ResumePropagation(wxEVENT_PROPAGATE_MAX);
  from->GetEventHandler()->ProcessEvent(event);
}

}  // namespace kvtest
