// How long a module page takes to open and fill on a device image, beside
// the module's batch report on the same image in the same process: the
// page's first refresh collects what the report collects, then fills and
// sizes the list.
//   bench_page_open --device DIR [--runs N] MODULE...   (MODULE: a report name)
// Prints one line per module: the page's first open, the median and range
// of its refreshes, the median and range of the report, and the ratio of
// the medians; then the refresh split in two: the page's own call (collect,
// fill, size) with its ratio to the report, and the paint after it (the
// event pump, then the page's window painted at once, so that every run
// counts the paint, not only those where the toolkit's frame clock was
// due), its median and its highest. Needs a display (scripts/bench runs it
// under Xvfb).
#include <wx/wx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/module_page.h"
#include "platform/text.h"
#include "report/report_writer.h"
#include "shell/batch_report.h"
#include "shell/main_frame.h"
#include "shell/module_host.h"
#include "shell/module_list.h"
#include "shell/suite_device.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace {

using Clock = std::chrono::steady_clock;

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

void Pump() {
  for (int i = 0; i < 4; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
  wxYield();
}

// The pump lays the list out (the toolkit's list does that when idle);
// Update then paints what is still invalid without waiting for the frame
// clock.
void PumpAndPaint(wxWindow& window) {
  Pump();
  window.Update();
}

template <typename F>
double MillisecondsOf(F&& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Spread {
  double median = 0, low = 0, high = 0;
};

Spread SpreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
}

void Measure(korvane::CMainFrame& frame, ce::DeviceImage& image,
             const korvane::ModuleDescriptor& module, int runs) {
  korvane::CModuleHost& host = *frame.Host();
  wxCommandEvent open(wxEVT_MENU, korvane::ui::WxId(module.command));
  open.SetEventObject(&frame);
  const double first = MillisecondsOf([&] {
    frame.ProcessWindowEvent(open);
    Pump();
  });
  korvane::CModulePage* page = host.PageOf(module.id);
  if (!page) {
    std::printf("%s\tno page\n", ce::WideToUtf8(module.report.cliName).c_str());
    return;
  }
  std::vector<double> refreshes, fills, pumps, reports;
  std::size_t chars = 0;
  for (int r = 0; r < runs; ++r) {
    // Alternated, so that a change of load falls on both alike.
    auto refresh = [&] {
      const double fill = MillisecondsOf([&] { page->Refresh(true); });
      const double pump = MillisecondsOf([&] { PumpAndPaint(*page->GetWindow()); });
      fills.push_back(fill);
      pumps.push_back(pump);
      refreshes.push_back(fill + pump);
    };
    auto report = [&] {
      reports.push_back(MillisecondsOf([&] {
        chars = korvane::BatchReportText(module, image, korvane::kReportXml, L"").size();
      }));
    };
    if (r % 2) {
      report();
      refresh();
    } else {
      refresh();
      report();
    }
  }
  const Spread page_ms = SpreadOf(refreshes), report_ms = SpreadOf(reports);
  const Spread fill_ms = SpreadOf(fills), pump_ms = SpreadOf(pumps);
  std::printf("%s\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.2f\t%zu\t%.1f\t%.2f\t%.1f\t%.1f\n",
              ce::WideToUtf8(module.report.cliName).c_str(), first, page_ms.median, page_ms.low,
              page_ms.high, report_ms.median, report_ms.low, report_ms.high,
              page_ms.median / report_ms.median, chars, fill_ms.median,
              fill_ms.median / report_ms.median, pump_ms.median, pump_ms.high);
}

}  // namespace

int main(int argc, char** argv) {
  std::string device;
  int runs = 5;
  std::vector<std::string> modules;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--device" && i + 1 < argc)
      device = argv[++i];
    else if (arg == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else
      modules.push_back(arg);
  }
  if (device.empty() || modules.empty()) {
    std::fprintf(stderr, "usage: bench_page_open --device DIR [--runs N] MODULE...\n");
    return 2;
  }
  ::setenv("KORVANE_NO_LAUNCH", "1", 1);
  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "bench_page_open: cannot start wx (no display?)\n");
    return 1;
  }
  std::string error;
  auto suite = korvane::SuiteDevice::Open(device, &error);
  if (!suite) {
    std::fprintf(stderr, "bench_page_open: %s\n", error.c_str());
    return 1;
  }
  suite->Install();
  korvane::ui::SetDisplayScale(1.0);
  korvane::ui::CreateSharedFonts();
  auto* frame = new korvane::CMainFrame();
  frame->Show();
  Pump();
  std::printf(
      "module\tfirst_open_ms\tpage_ms\tpage_low\tpage_high\treport_ms\treport_low\treport_high\t"
      "page_over_report\treport_chars\tfill_ms\tfill_over_report\tpump_ms\tpump_high\n");
  for (const std::string& name : modules) {
    const korvane::ModuleDescriptor* module = korvane::FindModuleByCliName(ce::Utf8ToWide(name));
    if (!module || !module->HasReport()) {
      std::fprintf(stderr, "bench_page_open: no module %s\n", name.c_str());
      continue;
    }
    Measure(*frame, suite->Image(), *module, runs);
  }
  frame->Close(true);
  Pump();
  korvane::ui::ReleaseSharedFonts();
  suite.reset();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
