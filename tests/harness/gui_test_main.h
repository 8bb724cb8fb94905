// The main() every GUI test binary links: starts wx once (not under
// --gtest_list_tests: listing the tests needs no display), keeps requests to
// open things away from the desktop, and fails the running test on any wx
// assertion or any modal dialog it did not ask for. ctest runs each binary
// under harness/with_xvfb, an X server of its own.
#pragma once

namespace kvtest {

// While positive, modal dialogs run as usual: a test that answers them
// itself (wxTEST_DIALOG) raises it around the call.
extern int g_allowDialogs;

}  // namespace kvtest
