// CMemoryPage: module 1, three gauges of memory in use (total, program,
// storage) with their totals and free amounts, and a link to the system's
// memory settings. The host refreshes it every five seconds while shown.
#pragma once

#include "framework/module_page.h"
#include "modules/system/memory_figures.h"

namespace korvane {

class CGaugeBar;

class CMemoryPage : public CModulePage {
 public:
  CMemoryPage();

  void Refresh(bool reload) override;
  void Activate(bool) override {}
  bool SaveReport(int, int, const std::wstring&, std::wstring&) override { return false; }

  // What the last refresh showed.
  const MemoryFigures& Figures() const { return m_figures; }
  int RefreshCount() const { return m_nRefreshes; }

 protected:
  void OnInitDialog() override;

 private:
  void ShowGauge(int gaugeId, int totalId, int freeId, const GaugeFigures& f);
  void SetText(int id, const std::wstring& text);

  MemoryFigures m_figures;
  int m_nRefreshes = 0;
};

}  // namespace korvane
