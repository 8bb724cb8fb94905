// What the Power page shows, computed from one reading of the extended
// power status: the main battery's label, gauge and caption, the backup
// battery's, and whether the device runs on external power.
#pragma once

#include <optional>
#include <string>

#include "platform/kernel.h"

namespace korvane {

struct BatteryFigures {
  // The text of the battery's label (1033 / 1073), or none to leave it.
  std::optional<std::wstring> label;
  std::wstring percentText;  // "80%", or "-%" when unknown
  int position = 0;          // the gauge, 0..100
  std::wstring caption;      // the gauge's caption
};

struct PowerFigures {
  // On external power: the charging picture and plug icon show and the
  // percentage label hides. Not set when the query failed: the page keeps
  // whatever it showed.
  std::optional<bool> externalPower;
  BatteryFigures main;
  BatteryFigures backup;
};

// `status` as the query left it; `queried` false when the query failed
// (the record is then all zeros).
PowerFigures ComputePowerFigures(const ce::SYSTEM_POWER_STATUS_EX2& status, bool queried);

// The main battery's caption for a known percentage text and a life time
// in seconds (0xFFFFFFFF: unknown).
std::wstring MainBatteryCaption(const std::wstring& percentText, ce::DWORD lifeSeconds);

// What the "Power settings" link does, from the shortcut
// \Windows\m_Power.lnk: the Control Panel's power applet when there is no
// such file, the shortcut itself when it is in ROM, nothing otherwise.
enum class PowerSettingsAction { kControlPanel, kOpenShortcut, kNothing };
PowerSettingsAction ChoosePowerSettingsAction(bool shortcutExists, ce::DWORD attributes);

// The current device's power status (a zeroed record and false when the
// query fails or there is no device).
bool QueryPowerStatus(ce::SYSTEM_POWER_STATUS_EX2& status);

}  // namespace korvane
