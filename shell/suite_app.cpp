#include "shell/suite_app.h"

#include <wx/display.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/wx.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common/message_box.h"
#include "common/settings_store.h"
#include "common/suite_services.h"
#include "framework/dialog_builder.h"
#include "korvane_version.h"
#include "platform/device_image.h"
#include "platform/display_scale.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "platform/top_level_window.h"
#include "report/report_writer.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "resources/string_table.h"
#include "shell/device_switch.h"
#include "shell/frame_switch_wx.h"
#include "shell/host_notices_wx.h"
#include "shell/main_frame.h"
#include "shell/suite_start.h"
#include "ui/shared_resources.h"
#include "ui/wx_message_box.h"

namespace korvane {
namespace {

constexpr const wchar_t* kInstanceMutexName = L"korvhelp041203";
// The title by which a second start finds the running frame.
constexpr const wchar_t* kFrameTitle = L"Korvane";
constexpr int kSplashMs = 1000;
ui::WxMessageBoxSink g_messageBoxes;
// How a start that ends before the main loop ends the program.
int g_nStartExitCode = kExitStartFailed;

// Told on stderr as well, since the second start shows no window.
int ReportSecondStart(bool broughtForward) {
  if (!broughtForward) {
    std::fputs("korvane: another start holds the lock but did not answer\n", stderr);
    return kExitStartFailed;
  }
  std::fputs("korvane: already running; its window was brought to the front\n", stderr);
  return kExitNormal;
}

}  // namespace

CSuiteApp::CSuiteApp(SuiteOptions options, DefaultImageFinder findDefaultImage,
                     std::unique_ptr<SuiteDevice> device, std::string refusal)
    : m_options(std::move(options)),
      m_device(std::move(device)),
      m_findDefaultImage(std::move(findDefaultImage)),
      m_strRefusal(std::move(refusal)) {}
CSuiteApp::~CSuiteApp() = default;

bool CSuiteApp::OnInit() {
  m_pCountingSink = std::make_unique<CountingMessageBoxSink>(g_messageBoxes);
  SetMessageBoxSink(m_pCountingSink.get());
  // The image is checked before the lock is taken, so a start whose box
  // about a broken image is still open keeps no other start from running.
  if (!m_device) {
    SuiteMessageBox(ce::Utf8ToWide(m_strRefusal), L"", MB_OK | MB_ICONERROR);
    g_nStartExitCode = kExitStartFailed;
    return false;
  }
  // A second start brings the first window forward and ends.
  m_hInstanceMutex = ce::NamedMutex::Create(kInstanceMutexName, true);
  if (m_hInstanceMutex && m_hInstanceMutex->AlreadyExisted()) {
    g_nStartExitCode = ReportSecondStart(ce::BringTopLevelWindowToFront(kFrameTitle));
    return false;
  }
  InstallRefusalNotice(*m_pCountingSink);
  InstallSuiteDevice(*m_device);
  WatchHostWalks();
  SetDeviceSwitcher([this] { CallAfter([this] { SwitchDevice(); }); });

  ui::SetDisplayScale(m_options.scale > 0 ? m_options.scale
                                          : ce::ScaleForScreenDpi(wxGetDisplayPPI().y));
  ui::CreateSharedFonts();
  ui::SystemSmallIcons();
  SetAppName("korvane");

  auto* frame = new CMainFrame();
  SetTopWindow(frame);
  if (m_options.splash) ShowSplash();
  frame->Show();
  frame->Update();
  m_pFramePublication = ce::PublishTopLevelWindow(kFrameTitle, [this] {
    CallAfter([] {
      if (CMainFrame* main = CMainFrame::Main()) {
        main->Iconize(false);
        main->Raise();
        main->SetFocus();
      }
    });
  });
  return true;
}

void CSuiteApp::WatchHostWalks() {
  m_pWalkProgress.reset();
  if (m_device->Image().IsHost())
    m_pWalkProgress = std::make_unique<HostWalkProgress>(m_device->Image());
}

void CSuiteApp::SwitchDevice() {
  std::string error;
  std::unique_ptr<SuiteDevice> next = std::move(m_otherDevice);
  if (!next) {
    next = m_device->Image().IsHost()
               ? OpenImageDevice(m_options.device, m_findDefaultImage, &error)
               : SuiteDevice::OpenHost(m_options.allowActions, &error);
  }
  if (!next) {
    SuiteMessageBox(ce::Utf8ToWide(error), L"", MB_OK | MB_ICONERROR);
    return;
  }
  // The old frame's pages hold on to the old device's services until the
  // frame is gone, so the old device stays open beside the new one.
  m_pWalkProgress.reset();
  m_otherDevice = std::move(m_device);
  m_device = std::move(next);
  ReopenFrameOn(*m_device);
  WatchHostWalks();
}

void CSuiteApp::ShowSplash() {
  const DialogTemplate* t = FindDialogTemplate(res::kSplashTemplate);
  if (!t) return;  // no splash; start-up goes on
  auto* splash = new wxDialog(nullptr, wxID_ANY, LoadString(IDS_APP_TITLE), wxDefaultPosition,
                              wxDefaultSize, wxCAPTION | wxSTAY_ON_TOP);
  splash->SetBackgroundColour(*wxWHITE);
  splash->SetClientSize(ui::DialogSizeToPixels(t->w, t->h));
  auto controls = ui::BuildDialogControls(splash, *t);
  if (ui::BoldFont().IsOk() && controls.count(1034)) controls[1034]->SetFont(ui::BoldFont());
  splash->CentreOnScreen();
  splash->Show();
  splash->Update();
  wxYield();
  wxMilliSleep(kSplashMs);
  splash->Destroy();
}

int CSuiteApp::OnExit() {
  SetDeviceSwitcher({});
  RemoveRefusalNotice();
  m_pWalkProgress.reset();
  m_pFramePublication.reset();
  m_hInstanceMutex.reset();
  ui::ReleaseSharedImages();
  ui::ReleaseSharedFonts();
  SetMessageBoxSink(nullptr);
  m_pCountingSink.reset();
  m_device.reset();
  m_otherDevice.reset();
  return wxApp::OnExit();
}

int RunSuite(int argc, char** argv, const DefaultImageFinder& findDefaultImage) {
  // The command line is read before wx starts, so --help, --version and a
  // bad argument need no display.
  std::string error;
  const auto options = ParseSuiteOptions({argv + 1, argv + argc}, &error);
  if (!options) {
    std::fprintf(stderr, "korvane: %s\n%s", error.c_str(), kSuiteUsage);
    return kExitBadArgument;
  }
  if (options->help) {
    std::fputs(kSuiteUsage, stdout);
    return 0;
  }
  if (options->version) {
    std::printf("korvane %s\n", kProjectVersion);
    return 0;
  }
  std::string refusal;
  auto device = OpenStartDevice(*options, findDefaultImage, &refusal);
  if (!device) std::fprintf(stderr, "korvane: %s\n", refusal.c_str());
  g_nStartExitCode = kExitStartFailed;  // what a start that cannot begin means
  wxApp::SetInstance(
      new CSuiteApp(*options, findDefaultImage, std::move(device), std::move(refusal)));
  // wxEntry may drop the arguments it handles (GTK's own), so pass a copy.
  int wxArgc = 1;
  char* wxArgv[] = {argv[0], nullptr};
  const int code = wxEntry(wxArgc, wxArgv);
  // wxEntry answers -1 for a start that ended before the main loop.
  return code == -1 ? g_nStartExitCode : code;
}

}  // namespace korvane
