// What the GUI benchmarks share: the toolkit started without a frame of its
// own, the suite's frame on a device image, the event pump, timing and
// screenshots. Header-only: each benchmark is one program.
#pragma once

#include <wx/wx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "shell/main_frame.h"
#include "shell/suite_device.h"
#include "ui/shared_resources.h"

namespace korvane::bench {

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

inline void Pump() {
  for (int i = 0; i < 4; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
  wxYield();
}

// The pump lays windows out (the toolkit's lists do that when idle);
// Update then paints what is still invalid without waiting for the frame
// clock.
inline void PumpAndPaint(wxWindow& window) {
  Pump();
  window.Update();
}

template <typename F>
double MillisecondsOf(F&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// A picture of the whole screen in `file`. The program is run without a
// shell, so the name is passed as it is, whatever it holds.
inline bool Shoot(const std::string& file) {
  const char* const argv[] = {"import", "-window", "root", file.c_str(), nullptr};
  return ::wxExecute(argv, wxEXEC_BLOCK | wxEXEC_NODISABLE) == 0;
}

// The toolkit, the device image and the suite's frame, shown; closed and
// released in the reverse order.
class SuiteOnScreen {
 public:
  // Prints why and returns null when the toolkit or the image cannot start.
  static std::unique_ptr<SuiteOnScreen> Start(int argc, char** argv, const std::string& device,
                                              double scale, const char* program) {
    ::setenv("KORVANE_NO_LAUNCH", "1", 1);
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
      std::fprintf(stderr, "%s: cannot start wx (no display?)\n", program);
      return nullptr;
    }
    std::string error;
    auto suite = SuiteDevice::Open(device, &error);
    if (!suite) {
      std::fprintf(stderr, "%s: %s\n", program, error.c_str());
      return nullptr;
    }
    suite->Install();
    ui::SetDisplayScale(scale);
    ui::CreateSharedFonts();
    auto* frame = new CMainFrame();
    frame->Show();
    Pump();
    return std::unique_ptr<SuiteOnScreen>(new SuiteOnScreen(std::move(suite), *frame));
  }

  ~SuiteOnScreen() {
    m_frame.Close(true);
    Pump();
    ui::ReleaseSharedFonts();
    m_suite.reset();
    wxTheApp->OnExit();
    wxEntryCleanup();
  }
  SuiteOnScreen(const SuiteOnScreen&) = delete;
  SuiteOnScreen& operator=(const SuiteOnScreen&) = delete;

  CMainFrame& Frame() { return m_frame; }
  SuiteDevice& Suite() { return *m_suite; }

 private:
  SuiteOnScreen(std::unique_ptr<SuiteDevice> suite, CMainFrame& frame)
      : m_suite(std::move(suite)), m_frame(frame) {}

  std::unique_ptr<SuiteDevice> m_suite;
  CMainFrame& m_frame;
};

}  // namespace korvane::bench
