// Where a tree page's paint goes, on a device image: the page opened as the
// suite opens it, then, each as the median of its runs,
//   floor     the event pump and Update() with nothing invalid,
//   tree      the tree invalidated and painted again, unchanged,
//   page      the whole page invalidated and painted again,
//   refresh   the page's Refresh(true), then the pump and the paint after it,
// and for the refresh the windows that got a paint event (name: count per
// refresh), so that a window repainted for nothing shows.
//   bench_tree_paint --device DIR [--runs N] [--scale F] [--shots DIR] MODULE...
// (MODULE: a report name; --shots: screenshots of each page, below)
// Needs a display (run it under tests/harness/with_xvfb). For screenshots
// of two builds to compare, set GTK_OVERLAY_SCROLLING=0: an overlay
// scrollbar fades in and out on a clock of its own.
#include <wx/treectrl.h>
#include <wx/wx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/gui/gui_bench.h"
#include "framework/module_page.h"
#include "platform/text.h"
#include "shell/main_frame.h"
#include "shell/module_host.h"
#include "shell/module_list.h"
#include "shell/suite_device.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace {

using korvane::bench::MillisecondsOf;
using korvane::bench::Pump;

template <typename F>
double MedianOf(int runs, F&& work) {
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(runs));
  for (int r = 0; r < runs; ++r) times.push_back(MillisecondsOf(work));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Counts the paint events of `window` and of every window inside it.
class PaintCounter {
 public:
  // Windows made later are not counted: watch after the pages are open.
  void Watch(wxWindow& window) {
    WatchOne(window);
    for (wxWindow* child : window.GetChildren()) Watch(*child);
  }
  void Reset() { m_counts.clear(); }
  std::string Summary(int runs) const {
    std::string text;
    for (const auto& [name, count] : m_counts)
      text += name + ":" + std::to_string(count / std::max(1, runs)) + " ";
    return text.empty() ? "none" : text;
  }

  void WatchOne(wxWindow& window) {
    std::string name = wxString(window.GetClassInfo()->GetClassName()).utf8_string();
    const wxString label = window.GetLabel();
    if (!label.empty()) name += "'" + label.utf8_string().substr(0, 12) + "'";
    window.Bind(wxEVT_PAINT, [this, name](wxPaintEvent& e) {
      ++m_counts[name];
      e.Skip();
    });
  }

 private:
  std::map<std::string, int> m_counts;
};

wxTreeCtrl* TreeIn(wxWindow& window) {
  if (auto* tree = dynamic_cast<wxTreeCtrl*>(&window); tree && tree->IsShown()) return tree;
  for (wxWindow* child : window.GetChildren())
    if (wxTreeCtrl* tree = TreeIn(*child)) return tree;
  return nullptr;
}

// Screenshots of the page for comparing two builds pixel by pixel: as
// opened, with an item open and another selected, scrolled to the end, and
// refreshed in that state. Each goes to DIR/MODULE-STATE.png.
void TakeShots(korvane::CModulePage& page, wxTreeCtrl& tree, const std::string& dir,
               const std::string& module) {
  const auto shot = [&](const char* state) {
    Pump();
    page.GetWindow()->Update();
    if (!korvane::bench::Shoot(dir + "/" + module + "-" + state + ".png"))
      std::fprintf(stderr, "cannot take %s\n", state);
  };
  shot("opened");
  wxTreeItemIdValue cookie;
  const wxTreeItemId first = tree.GetFirstChild(tree.GetRootItem(), cookie);
  if (first.IsOk()) {
    tree.Expand(first);
    const wxTreeItemId next = tree.GetNextChild(tree.GetRootItem(), cookie);
    tree.SelectItem(next.IsOk() ? next : first);
  }
  shot("expanded");
  const wxTreeItemId last = tree.GetLastChild(tree.GetRootItem());
  if (last.IsOk()) tree.EnsureVisible(last);
  shot("scrolled");
  page.Refresh(true);
  shot("refreshed");
}

void Measure(korvane::CMainFrame& frame, PaintCounter& counter,
             const korvane::ModuleDescriptor& module, int runs, const std::string& shots) {
  wxCommandEvent open(wxEVT_MENU, korvane::ui::WxId(module.command));
  open.SetEventObject(&frame);
  frame.ProcessWindowEvent(open);
  Pump();
  korvane::CModulePage* page = frame.Host()->PageOf(module.id);
  wxTreeCtrl* tree = page ? TreeIn(*page->GetWindow()) : nullptr;
  if (!tree) {
    std::printf("%s\tno tree page\n", ce::WideToUtf8(module.report.cliName).c_str());
    return;
  }
  wxWindow& window = *page->GetWindow();
  const auto paint = [&] {
    Pump();
    window.Update();
  };
  const double floor = MedianOf(runs, paint);
  const double treeOnly = MedianOf(runs, [&] {
    tree->Refresh();
    paint();
  });
  const double whole = MedianOf(runs, [&] {
    window.Refresh();
    paint();
  });
  counter.Watch(window);
  counter.Reset();
  std::vector<double> fills, pumps;
  for (int r = 0; r < runs; ++r) {
    fills.push_back(MillisecondsOf([&] { page->Refresh(true); }));
    pumps.push_back(MillisecondsOf(paint));
  }
  if (!shots.empty()) TakeShots(*page, *tree, shots, ce::WideToUtf8(module.report.cliName));
  std::sort(fills.begin(), fills.end());
  std::sort(pumps.begin(), pumps.end());
  std::printf("%s\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%u\t%s\n",
              ce::WideToUtf8(module.report.cliName).c_str(), floor, treeOnly, whole,
              fills[fills.size() / 2], pumps[pumps.size() / 2], tree->GetCount(),
              counter.Summary(runs).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = korvane::bench::ParseBenchOptions(
      argc, argv, 21,
      "bench_tree_paint --device DIR [--runs N] [--scale F] [--shots DIR] MODULE...");
  if (!options) return 2;
  const auto& [device, shots, runs, scale, floor, modules] = *options;
  auto screen = korvane::bench::SuiteOnScreen::Start(argc, argv, device, scale, "bench_tree_paint");
  if (!screen) return 1;
  korvane::CMainFrame* frame = &screen->Frame();
  PaintCounter counter;
  counter.WatchOne(*frame);
  std::printf(
      "module\tfloor_ms\ttree_ms\tpage_ms\trefresh_call_ms\trefresh_paint_ms\titems\tpainted\n");
  for (const std::string& name : modules) {
    const korvane::ModuleDescriptor* module = korvane::FindModuleByCliName(ce::Utf8ToWide(name));
    if (!module || !module->HasReport()) {
      std::fprintf(stderr, "bench_tree_paint: no module %s\n", name.c_str());
      continue;
    }
    Measure(*frame, counter, *module, runs, shots);
  }
  return 0;
}
