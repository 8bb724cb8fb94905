// wx start-up for the list controls' GUI tests: any unexpected modal dialog
// or wx assertion fails the running test.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/modalhook.h>

namespace {

// Starts wx by hand around the GoogleTest run, with a dialog hook and an assertion handler that
// turn toolkit trouble into test failures while the run goes on.
class CFailingDialogHook : public wxModalDialogHook {
 protected:
  int Enter(wxDialog* dialog) override {
    ADD_FAILURE() << "unexpected modal dialog \"" << dialog->GetTitle().utf8_string() << "\"";
    // Any result but wxID_NONE keeps the dialog from being shown: ShowModal returns this at once
    // instead of waiting for a user.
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
  // Listing the tests needs no wx, so it works without a display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    fprintf(stderr, "wx could not start (no display?)\n");
    return 1;
  }
  // SetActiveTarget hands back the previous target, which is the caller's to delete.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  wxSetAssertHandler(FailOnAssert);
  CFailingDialogHook hook;
  hook.Register();
  int rc = RUN_ALL_TESTS();
  hook.Unregister();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return rc;
}
