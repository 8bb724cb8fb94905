// Starts wx for the software GUI tests (not under --gtest_list_tests, which
// runs without a display); any unexpected dialog or assertion fails a test.
#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/wx.h>

#include <cstring>

namespace {

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Registered only around the test run. A result other than wxID_NONE from Enter makes wx return it
// without showing the dialog, so a stray dialog fails the test instead of waiting for input.
class FailingDialogHook : public wxModalDialogHook {
 protected:
  int Enter(wxDialog* dialog) override {
    ADD_FAILURE() << "unexpected dialog: " << dialog->GetTitle().ToStdString();
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
};

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE_AT(file.ToStdString().c_str(), line)
      << "wx assertion in " << func.ToStdString() << ": " << cond.ToStdString() << " "
      << msg.ToStdString();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return RUN_ALL_TESTS();

  // Set before wxEntryStart so that wx uses this object as the application; wxEntryCleanup deletes
  // it.
  wxApp::SetInstance(new TestApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "cannot start wx (no display?)\n");
    return 1;
  }
  // SetActiveTarget hands back the previous target, which the caller then owns. Logging to stderr
  // keeps log messages from turning into dialogs.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  wxSetAssertHandler(FailOnAssert);
  FailingDialogHook hook;
  hook.Register();
  const int rc = RUN_ALL_TESTS();
  hook.Unregister();
  // CallOnInit was called by hand, so OnExit is too, before the cleanup.
  wxTheApp->OnExit();
  wxEntryCleanup();
  return rc;
}
