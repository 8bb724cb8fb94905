// How long a module page takes to open and fill on a device image, beside
// the module's batch report on the same image in the same process: the
// page's first refresh collects what the report collects, then fills and
// sizes the list.
//   bench_page_open --device DIR [--runs N] [--floor] [--shots DIR] [--scale X] MODULE...
// (MODULE: a report name)
// Prints one line per module: the page's first open, the median and range
// of its refreshes, the median and range of the report, and the ratio of
// the medians; then the refresh split in two: the page's own call (collect,
// fill, size) with its ratio to the report, and the paint after it (the
// event pump, then the page's window painted at once, so that every run
// counts the paint, not only those where the toolkit's frame clock was
// due), its median and its highest; last, the page shown again from the
// launcher (kept, so not collected again, but laid out and painted whole),
// its median and its ratio to the report. Needs a display (scripts/bench
// runs it under Xvfb).
//   --floor     also what a repaint costs with nothing changed: the pump
//               alone, the page, the list's rows and the whole frame
//   --shots DIR no timings: pictures of the screen (`import`) of each page
//               in a row of states (selected, focused, sorted, cut cells,
//               scrolled, the launcher, the page shown again),
//               DIR/MODULE-STATE.png, to compare two builds
//   --scale X   the display scale (1 by default)
#include <wx/wx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/gui/gui_bench.h"
#include "framework/module_page.h"
#include "framework/virtual_list_ctrl.h"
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

using korvane::bench::MillisecondsOf;
using korvane::bench::Pump;
using korvane::bench::PumpAndPaint;

struct Spread {
  double median = 0, low = 0, high = 0;
};

Spread SpreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
}

korvane::CVirtualListCtrl* ListOf(wxWindow* window) {
  if (auto* list = dynamic_cast<korvane::CVirtualListCtrl*>(window)) return list;
  for (wxWindow* child : window->GetChildren())
    if (auto* list = ListOf(child)) return list;
  return nullptr;
}

korvane::CModulePage* OpenPage(korvane::CMainFrame& frame,
                               const korvane::ModuleDescriptor& module) {
  wxCommandEvent open(wxEVT_MENU, korvane::ui::WxId(module.command));
  open.SetEventObject(&frame);
  frame.ProcessWindowEvent(open);
  // Painted here, so that a first open counts its own paint and leaves
  // none of it to whatever is timed next.
  PumpAndPaint(frame);
  return frame.Host()->PageOf(module.id);
}

// Repaints with nothing changed: what painting costs at the least.
void MeasureFloor(korvane::CMainFrame& frame, korvane::CModulePage& page, int runs) {
  korvane::CVirtualListCtrl* list = ListOf(page.GetWindow());
  wxWindow* rows = list ? list->RowsWindow() : nullptr;
  if (!rows) return;
  std::vector<double> pump, whole, listRows, all;
  auto repaint = [](wxWindow& w) {
    w.Refresh();
    w.Update();
  };
  for (int r = 0; r < runs; ++r) {
    pump.push_back(MillisecondsOf([&] { PumpAndPaint(*page.GetWindow()); }));
    whole.push_back(MillisecondsOf([&] { repaint(*page.GetWindow()); }));
    listRows.push_back(MillisecondsOf([&] { repaint(*rows); }));
    all.push_back(MillisecondsOf([&] { repaint(frame); }));
  }
  std::printf(
      "  floor: pump %.2f ms, page %.2f, rows %.2f, frame %.2f (%d columns, %d rows a page)\n",
      SpreadOf(pump).median, SpreadOf(whole).median, SpreadOf(listRows).median,
      SpreadOf(all).median, list->GetColumnCount(), list->GetCountPerPage());
}

void Shoot(const std::string& file) {
  PumpAndPaint(*wxTheApp->GetTopWindow());
  wxTheApp->GetTopWindow()->Update();
  ::wxMilliSleep(50);  // time for the server to draw what it was sent
  if (!korvane::bench::Shoot(file)) std::fprintf(stderr, "cannot take %s\n", file.c_str());
}

// The list in the states whose painting differs, one picture each.
void ShootStates(korvane::CModulePage& page, const std::string& stem) {
  // A page without a list (a tree) is taken just opened.
  page.Refresh(true);
  Shoot(stem + "-0open.png");
  korvane::CVirtualListCtrl* list = ListOf(page.GetWindow());
  if (!list) return;
  list->SelectRow(std::min(2, list->GetItemCount() - 1));
  Shoot(stem + "-1selected.png");
  list->SetFocus();
  Shoot(stem + "-2focused.png");
  if (list->GetColumnCount() > 1) list->SortByColumn(1);
  Shoot(stem + "-3sorted.png");
  list->EnsureVisible(list->GetItemCount() - 1);
  Shoot(stem + "-4scrolled.png");
  list->ScrollList(korvane::ui::Scaled(70), 0);
  Shoot(stem + "-5right.png");
  list->ScrollList(-10000, -100000);
  std::vector<int> narrow(std::size_t(list->GetColumnCount()), korvane::ui::Scaled(37));
  list->SetColumnWidths(narrow);
  Shoot(stem + "-6cut.png");
  wxTheApp->GetTopWindow()->SetFocus();
  Shoot(stem + "-7unfocused.png");
}

// The launcher, then the page shown again from it.
void ShootReopen(korvane::CMainFrame& frame, const korvane::ModuleDescriptor& module,
                 const std::string& stem) {
  frame.Host()->ShowLauncher();
  Shoot(stem + "-8launcher.png");
  frame.Host()->ShowModule(module.id);
  Shoot(stem + "-9reopened.png");
}

// The page shown again from the launcher, as a user goes back to it: the
// kept page is not collected again, but all of it is laid out and painted.
std::vector<double> ReopenTimes(korvane::CMainFrame& frame, const korvane::ModuleDescriptor& module,
                                int runs) {
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    frame.Host()->ShowLauncher();
    PumpAndPaint(frame);
    times.push_back(MillisecondsOf([&] {
      frame.Host()->ShowModule(module.id);
      PumpAndPaint(frame);
    }));
  }
  return times;
}

void Measure(korvane::CMainFrame& frame, ce::DeviceImage& image,
             const korvane::ModuleDescriptor& module, int runs, bool floor) {
  korvane::CModulePage* page = nullptr;
  const double first = MillisecondsOf([&] { page = OpenPage(frame, module); });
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
  if (floor) MeasureFloor(frame, *page, runs);
  const Spread reopen_ms = SpreadOf(ReopenTimes(frame, module, runs));
  const Spread page_ms = SpreadOf(refreshes), report_ms = SpreadOf(reports);
  const Spread fill_ms = SpreadOf(fills), pump_ms = SpreadOf(pumps);
  std::printf(
      "%s\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.2f\t%zu\t%.1f\t%.2f\t%.1f\t%.1f\t%.1f\t%."
      "2f\n",
      ce::WideToUtf8(module.report.cliName).c_str(), first, page_ms.median, page_ms.low,
      page_ms.high, report_ms.median, report_ms.low, report_ms.high,
      page_ms.median / report_ms.median, chars, fill_ms.median, fill_ms.median / report_ms.median,
      pump_ms.median, pump_ms.high, reopen_ms.median, reopen_ms.median / report_ms.median);
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = korvane::bench::ParseBenchOptions(
      argc, argv, 5,
      "bench_page_open --device DIR [--runs N] [--floor] [--shots DIR] [--scale X] MODULE...");
  if (!options) return 2;
  const auto& [device, shots, runs, scale, floor, modules] = *options;
  auto screen = korvane::bench::SuiteOnScreen::Start(argc, argv, device, scale, "bench_page_open");
  if (!screen) return 1;
  korvane::CMainFrame* frame = &screen->Frame();
  std::printf(
      "module\tfirst_open_ms\tpage_ms\tpage_low\tpage_high\treport_ms\treport_low\treport_high\t"
      "page_over_report\treport_chars\tfill_ms\tfill_over_report\tpump_ms\tpump_high\treopen_ms\t"
      "reopen_over_report\n");
  for (const std::string& name : modules) {
    const korvane::ModuleDescriptor* module = korvane::FindModuleByCliName(ce::Utf8ToWide(name));
    if (!module || !module->HasReport()) {
      std::fprintf(stderr, "bench_page_open: no module %s\n", name.c_str());
      continue;
    }
    if (!shots.empty()) {
      const std::string stem = std::string(shots).append("/").append(name);
      if (korvane::CModulePage* page = OpenPage(*frame, *module)) ShootStates(*page, stem);
      ShootReopen(*frame, *module, stem);
      continue;
    }
    Measure(*frame, screen->Suite().Image(), *module, runs, floor);
  }
  return 0;
}
