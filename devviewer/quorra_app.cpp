#include "devviewer/quorra_app.h"

#include <wx/display.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "devviewer/main_window.h"
#include "devviewer/quorra_strings.h"
#include "devviewer/single_instance.h"
#include "platform/display_scale.h"
#include "platform/program_exit.h"

namespace quorra {

CQuorraApp::CQuorraApp(QuorraOptions options, std::filesystem::path image,
                       std::unique_ptr<ce::Registry> registry)
    : m_options(std::move(options)), m_image(std::move(image)), m_pRegistry(std::move(registry)) {}

CQuorraApp::~CQuorraApp() = default;

namespace {

// A start that ends on a refused image: the reason in a message box, as
// the suite shows it, once the toolkit is up.
class CRefusedImageApp : public wxApp {
 public:
  explicit CRefusedImageApp(std::string reason) : m_strReason(std::move(reason)) {}
  bool OnInit() override {
    wxMessageBox(wxString::FromUTF8(m_strReason), LoadQuorraString(ids::kAppTitle),
                 wxOK | wxICON_ERROR);
    return false;
  }

 private:
  std::string m_strReason;
};

int RunWx(char* program) {
  // wxEntry may drop the arguments it handles (GTK's own), so pass a copy.
  int wxArgc = 1;
  char* wxArgv[] = {program, nullptr};
  return wxEntry(wxArgc, wxArgv);
}

}  // namespace

double DefaultScale() { return ce::ScaleForScreenDpi(wxGetDisplayPPI().y); }

bool CQuorraApp::OnInit() {
  SetAppName("quorra");
  auto* window =
      new CMainWindow(std::move(m_pRegistry), m_image, m_options.scale.value_or(DefaultScale()));
  window->Show();
  SetTopWindow(window);
  m_pPublication = ce::PublishTopLevelWindow(LoadQuorraString(ids::kAppTitle), [window] {
    wxTheApp->CallAfter([window] {
      if (wxTheApp->GetTopWindow() != window) return;
      window->Iconize(false);
      window->Raise();
    });
  });
  return true;
}

int QuorraMain(int argc, char** argv) {
  QuorraOptions options;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (auto rc = RunWithoutWindow(args, options, std::cout, std::cerr)) ce::EndProgram(*rc);
  std::string error;

  // The host device has no image folder: its help has no device file to open.
  std::filesystem::path image =
      options.host ? std::filesystem::path() : ResolveImageFolder(options, error);
  std::unique_ptr<ce::Registry> registry = options.host    ? LoadHostRegistry(error)
                                           : image.empty() ? nullptr
                                                           : LoadImageRegistry(image, error);
  if (!registry) {
    std::cerr << "quorra: " << error << "\n";
    wxApp::SetInstance(new CRefusedImageApp(error));
    RunWx(argv[0]);
    return 1;
  }
  // The running viewer keeps its window and comes to the front; this one
  // ends without one.
  CSingleInstance instance;
  if (instance.AnotherIsRunning()) {
    if (!ce::BringTopLevelWindowToFront(LoadQuorraString(ids::kAppTitle))) {
      std::cerr << "quorra: another viewer holds the lock but did not answer\n";
      return 1;
    }
    std::cerr << "quorra: the device viewer is already running\n";
    return 0;
  }
  wxApp::SetInstance(new CQuorraApp(std::move(options), image, std::move(registry)));
  const int code = RunWx(argv[0]);
  // -1: the toolkit could not start (no display).
  return code == -1 ? 1 : code;
}

}  // namespace quorra
