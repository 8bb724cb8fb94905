#include "shell/host_notices_wx.h"

#include <wx/app.h>
#include <wx/progdlg.h>
#include <wx/timer.h>

#include <chrono>

#include "platform/device_image.h"
#include "platform/error.h"
#include "platform/host/host_actions.h"
#include "platform/host/host_files.h"

namespace korvane {
namespace {

// Once shown, the window moves this often.
constexpr auto kProgressStep = std::chrono::milliseconds(100);
// No folder listed for this long: the walk is over and the window goes.
constexpr int kWalkOverMs = 400;

bool g_noticePending = false;

}  // namespace

int CountingMessageBoxSink::Show(const std::wstring& text, const std::wstring& caption,
                                 unsigned type) {
  ++m_nShown;
  return m_inner.Show(text, caption, type);
}

void InstallRefusalNotice(CountingMessageBoxSink& sink) {
  ce::SetRefusedActionNotice([&sink] {
    if (g_noticePending || !wxTheApp) return;
    g_noticePending = true;
    const unsigned seen = sink.Shown();
    // One action may be refused many times (a folder emptied file by file):
    // the user hears of it once, after the action.
    wxTheApp->CallAfter([&sink, seen] {
      g_noticePending = false;
      if (sink.Shown() == seen)
        SuiteMessageBox(ce::SystemMessageText(ce::ERROR_ACTIONS_OFF), L"",
                        MB_OK | MB_ICONINFORMATION);
    });
  });
}

void RemoveRefusalNotice() { ce::SetRefusedActionNotice({}); }

struct HostWalkProgress::State : wxEvtHandler {
  using Clock = std::chrono::steady_clock;
  std::unique_ptr<wxProgressDialog> dialog;
  wxTimer over{this};
  Clock::time_point walkStart{};
  Clock::time_point lastListing{};
  Clock::time_point lastStep{};
  bool cancelled = false;
  std::chrono::milliseconds showAfter;

  explicit State(std::chrono::milliseconds delay) : showAfter(delay) {
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Finish(); });
  }

  void Finish() {
    dialog.reset();
    walkStart = {};
    cancelled = false;
  }

  // Called for every folder listed, on the thread that walks.
  bool OnListing(std::wstring_view folder) {
    if (!wxIsMainThread()) return true;  // only the GUI thread shows a window
    const auto now = Clock::now();
    if (walkStart == Clock::time_point{} ||
        now - lastListing > std::chrono::milliseconds(kWalkOverMs))
      walkStart = now;
    lastListing = now;
    over.StartOnce(kWalkOverMs);
    if (cancelled) return false;
    if (now - walkStart < showAfter || now - lastStep < kProgressStep) return true;
    lastStep = now;
    if (!dialog)
      dialog = std::make_unique<wxProgressDialog>(
          L"Korvane", L"Reading the host's files...", 100, wxTheApp->GetTopWindow(),
          wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME);
    if (!dialog->Pulse(std::wstring(folder))) cancelled = true;
    return !cancelled;
  }
};

HostWalkProgress::HostWalkProgress(ce::DeviceImage& device, std::chrono::milliseconds showAfter)
    : m_state(std::make_unique<State>(showAfter)), m_device(device) {
  if (auto* fs = dynamic_cast<ce::HostRootFileSystem*>(&device.GetFileSystem())) {
    State* state = m_state.get();
    fs->SetListingObserver([state](std::wstring_view folder) { return state->OnListing(folder); });
  }
}

HostWalkProgress::~HostWalkProgress() {
  if (auto* fs = dynamic_cast<ce::HostRootFileSystem*>(&m_device.GetFileSystem()))
    fs->SetListingObserver({});
}

}  // namespace korvane
