/*
 * Starts wx by hand around a single RUN_ALL_TESTS call and turns wx assertions and unrequested
 * modal dialogs into test failures. The app object has to be set before wxEntryStart, and the hook
 * is taken out before wxEntryCleanup tears the toolkit down. Dialogs get through while the shared
 * g_allowDialogs is positive.
 */
#include "gui_test_main.h"

#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/wx.h>

#include <cstdlib>
#include <cstring>

namespace kvtest {
int g_allowDialogs = 0;
}

namespace {

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

class FailingDialogHook : public wxModalDialogHook {
 protected:
  int Enter(wxDialog* dialog) override {
    if (kvtest::g_allowDialogs > 0) return wxID_NONE;
    ADD_FAILURE() << "unexpected dialog: " << dialog->GetTitle().utf8_string();
    // Anything but wxID_NONE becomes ShowModal's result without the dialog appearing, so the test
    // goes on instead of blocking.
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
};

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE_AT(file.utf8_string().c_str(), line)
      << "wx assertion in " << func.utf8_string() << ": " << cond.utf8_string() << " "
      << msg.utf8_string();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return RUN_ALL_TESTS();

  // Requests to open files and programs are recorded, never handed to a desktop.
  ::setenv("KORVANE_NO_LAUNCH", "1", 1);
  wxApp::SetInstance(new TestApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "cannot start wx (no display?)\n");
    return 1;
  }
  // SetActiveTarget hands back the previous target, which the caller then owns.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  wxSetAssertHandler(FailOnAssert);
  FailingDialogHook hook;
  hook.Register();
  const int rc = RUN_ALL_TESTS();
  hook.Unregister();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return rc;
}
