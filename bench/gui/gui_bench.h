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

// The command line both benchmarks take:
//   --device DIR [--runs N] [--scale X] [--shots DIR] [--floor] MODULE...
struct BenchOptions {
  std::string device, shots;
  int runs = 5;
  double scale = 1.0;
  bool floor = false;
  std::vector<std::string> modules;
};

// Null (after printing `usage`) without a device or a module.
inline std::unique_ptr<BenchOptions> ParseBenchOptions(int argc, char** argv, int defaultRuns,
                                                       const char* usage) {
  auto options = std::make_unique<BenchOptions>();
  options->runs = defaultRuns;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--device" && i + 1 < argc)
      options->device = argv[++i];
    else if (arg == "--shots" && i + 1 < argc)
      options->shots = argv[++i];
    else if (arg == "--scale" && i + 1 < argc)
      options->scale = std::atof(argv[++i]);
    else if (arg == "--runs" && i + 1 < argc)
      options->runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--floor")
      options->floor = true;
    else
      options->modules.push_back(arg);
  }
  if (!options->device.empty() && !options->modules.empty()) return options;
  std::fprintf(stderr, "usage: %s\n", usage);
  return nullptr;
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
