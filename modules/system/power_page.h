// CPowerPage: module 3, the charge of the main and the backup battery in
// two gauges with a percentage and a remaining-time caption, whether the
// device runs on external power, and a link to the power settings. The host
// refreshes it every five seconds and after device changes while shown.
#pragma once

#include <string>

#include "framework/module_page.h"
#include "modules/system/power_figures.h"

namespace korvane {

class CPowerPage : public CModulePage {
 public:
  static constexpr int kTemplate = 131;
  static constexpr int kMainGauge = 1004;
  static constexpr int kBackupGauge = 1006;
  static constexpr int kMainLabel = 1033;
  static constexpr int kBackupLabel = 1073;
  static constexpr int kMainPercent = 1008;
  static constexpr int kBackupPercent = 1009;
  static constexpr int kChargingPicture = 1056;
  static constexpr int kPlugIcon = 1005;
  static constexpr int kSettingsLink = 1088;

  CPowerPage();

  void Refresh(bool reload) override;
  void Activate(bool active) override;
  bool SaveReport(int, int, const std::wstring&, std::wstring&) override { return false; }

  // Command 1088: the power settings shortcut, or the Control Panel applet.
  void OnPowerSettings();
  const PowerFigures& Figures() const { return m_figures; }

 protected:
  void OnInitDialog() override;

 private:
  void ShowBattery(int gaugeId, int labelId, int percentId, const BatteryFigures& f);
  void ShowExternalPower(bool external);
  void SetText(int id, const std::wstring& text);

  PowerFigures m_figures;  // of the last refresh, for tests
};

}  // namespace korvane
