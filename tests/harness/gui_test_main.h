// The main() every GUI test binary links: starts wx once (not under
// --gtest_list_tests, which runs without a display), keeps requests to open
// things away from the desktop, and fails the running test on any wx
// assertion or any modal dialog it did not ask for.
#pragma once

namespace kvtest {

// While positive, modal dialogs run as usual: a test that answers them
// itself (wxTEST_DIALOG) raises it around the call.
extern int g_allowDialogs;

}  // namespace kvtest
