/*
 * Registers a factory for the page and fills its three gauges. Refresh queries the amounts once,
 * keeps the computed figures in m_figures and hands one set to each ShowGauge call, so the three
 * gauges describe the same moment.
 */
#include "modules/system/memory_page.h"

#include <wx/stattext.h>
#include <wx/wx.h>

#include "common/module_ids.h"
#include "common/shell_helpers.h"
#include "framework/gauge_bar_ctrl.h"
#include "modules/system/memory_source.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

constexpr int kTemplate = 134;
constexpr int kSettingsLink = 1059;
constexpr int kMemoryApplet = 4;

const PageRegistration kRegistration(kMemory, [] { return std::make_unique<CMemoryPage>(); });

}  // namespace

CMemoryPage::CMemoryPage() : CModulePage(kTemplate) {}

void CMemoryPage::OnInitDialog() {
  if (ui::BoldFont().IsOk()) {
    for (int box : {1082, 1083, 1084})
      if (wxWindow* w = Control(box)) w->SetFont(ui::BoldFont());
  }
  GetWindow()->Bind(
      wxEVT_BUTTON, [](wxCommandEvent&) { OpenControlPanel(kMemoryApplet, -1); },
      ui::WxId(kSettingsLink));
}

void CMemoryPage::SetText(int id, const std::wstring& text) {
  // A control that is missing or of another class is skipped, so the rest of the refresh still
  // runs.
  if (auto* label = ControlAs<wxStaticText>(id)) label->SetLabel(text);
}

void CMemoryPage::ShowGauge(int gaugeId, int totalId, int freeId, const GaugeFigures& f) {
  SetText(totalId, f.totalLabel);
  SetText(freeId, f.freeLabel);
  if (auto* gauge = ControlAs<CGaugeBar>(gaugeId)) {
    gauge->m_strCaption = f.caption;
    gauge->SetPos(f.usedPercent);
  }
}

void CMemoryPage::Refresh(bool reload) {
  // Returning here also leaves m_nRefreshes alone, so it counts only the refreshes that queried
  // the system.
  if (!reload) return;
  // Nothing is kept between refreshes: every one asks the system again.
  m_figures = ComputeMemoryFigures(QueryMemoryAmounts());
  // The ids are the gauge, its total label and its free label, in that order.
  ShowGauge(1002, 1008, 1003, m_figures.program);
  ShowGauge(1006, 1010, 1007, m_figures.storage);
  ShowGauge(1004, 1009, 1005, m_figures.total);
  ++m_nRefreshes;
  GetWindow()->Refresh();
}

}  // namespace korvane
