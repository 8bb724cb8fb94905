/*
 * Turns one power status reading into the texts and gauge positions of the two batteries.
 * QueryPowerStatus fills the record, and ComputePowerFigures works from that record and the
 * success flag, without touching a window. A level of 255 stands for unknown and is tested before
 * a percentage is formatted.
 */
#include "modules/system/power_figures.h"

#include "platform/current_device.h"
#include "platform/file_attributes.h"
#include "platform/format.h"

namespace korvane {
namespace {

constexpr ce::BYTE kUnknownPercent = 255;
constexpr ce::DWORD kUnknownTime = 0xFFFFFFFF;
constexpr ce::DWORD kStatusRecordSize = 56;
constexpr const wchar_t* kAnalyzing = L"Analyzing...";
constexpr const wchar_t* kUnknownPercentText = L"-%";

std::wstring PercentText(ce::BYTE percent) {
  return ce::Format(L"%lu%s", {static_cast<unsigned long>(percent), L"%"});
}

std::wstring Remaining(const std::wstring& percentText) {
  return ce::Format(L"%s remaining", {percentText});
}

BatteryFigures MainBattery(const ce::SYSTEM_POWER_STATUS_EX2& status) {
  BatteryFigures f;
  // 255 has to be caught before it reaches `position`, which must stay within 0..100. An unknown
  // level shows a full gauge instead.
  if (status.BatteryLifePercent == kUnknownPercent) {
    // A known life time is ignored while the level is unknown.
    f.label = kAnalyzing;
    f.percentText = kUnknownPercentText;
    f.position = 100;
    f.caption = kAnalyzing;
    return f;
  }
  // `label` stays unset on this path, which tells ComputePowerFigures to choose it from the
  // external power state.
  f.percentText = PercentText(status.BatteryLifePercent);
  f.position = status.BatteryLifePercent;
  f.caption = MainBatteryCaption(f.percentText, status.BatteryLifeTime);
  return f;
}

BatteryFigures BackupBattery(const ce::SYSTEM_POWER_STATUS_EX2& status) {
  BatteryFigures f;
  if (status.BackupBatteryLifePercent == kUnknownPercent) {
    f.label = kAnalyzing;
    f.percentText = kUnknownPercentText;
    f.position = 100;
    f.caption = kAnalyzing;
    return f;
  }
  f.percentText = PercentText(status.BackupBatteryLifePercent);
  f.position = status.BackupBatteryLifePercent;
  // The backup caption uses the level alone, for example "80% remaining"; no life time goes into
  // it.
  f.caption = Remaining(f.percentText);
  return f;
}

}  // namespace

std::wstring MainBatteryCaption(const std::wstring& percentText, ce::DWORD lifeSeconds) {
  // Must come first: taken as seconds, 0xFFFFFFFF would read as 1193046 hours.
  if (lifeSeconds == kUnknownTime) return Remaining(percentText);
  // Exactly 3600 seconds still counts in minutes, giving 60. Parts of a minute are dropped, so 59
  // seconds gives 0.
  if (lifeSeconds <= 3600)
    return ce::Format(L"%lu mintues remaining", {static_cast<unsigned long>(lifeSeconds / 60)});
  const unsigned long hours = lifeSeconds / 3600;
  // 5400 seconds leave 1800 after the full hour, so the caption is "1 hour 30 mins remaining";
  // 7200 leave none and give "2 hours remaining".
  const int minutes = static_cast<int>((lifeSeconds % 3600) / 60);
  const wchar_t* hoursPlural = hours > 1 ? L"s" : L"";
  if (minutes > 0)
    return ce::Format(L"%lu hour%s %d min%s remaining",
                      {hours, hoursPlural, minutes, minutes > 1 ? L"s" : L""});
  return ce::Format(L"%lu hour%s remaining", {hours, hoursPlural});
}

PowerFigures ComputePowerFigures(const ce::SYSTEM_POWER_STATUS_EX2& status, bool queried) {
  PowerFigures f;
  if (!queried) {
    f.main.label = kAnalyzing;
    f.main.percentText = kUnknownPercentText;
    f.main.position = 100;
    f.main.caption = kAnalyzing;
  } else {
    // Only a line status of 1 counts as external power; every other value is shown as running on
    // the battery.
    f.externalPower = status.ACLineStatus == 1;
    f.main = MainBattery(status);
    // The label reads "Charging..." or "Battery power remaining:" unless
    // the level is unknown.
    if (!f.main.label)
      f.main.label = *f.externalPower ? L"Charging..." : L"Battery power remaining:";
  }
  f.backup = BackupBattery(status);
  return f;
}

PowerSettingsAction ChoosePowerSettingsAction(bool shortcutExists, ce::DWORD attributes) {
  if (!shortcutExists) return PowerSettingsAction::kControlPanel;
  // Only the shortcut the system keeps in ROM is trusted to open.
  return (attributes & ce::FILE_ATTRIBUTE_INROM) ? PowerSettingsAction::kOpenShortcut
                                                 : PowerSettingsAction::kNothing;
}

bool QueryPowerStatus(ce::SYSTEM_POWER_STATUS_EX2& status) {
  // Cleared up front so that the return without a device also hands back zeros.
  status = ce::SYSTEM_POWER_STATUS_EX2{};
  ce::DeviceImage* device = ce::CurrentDevice();
  if (!device) return false;
  if (device->GetKernel().GetSystemPowerStatusEx2(status, kStatusRecordSize, true) != 0)
    return true;
  // A failed call may have written part of the record, so it is cleared again.
  status = ce::SYSTEM_POWER_STATUS_EX2{};
  return false;
}

}  // namespace korvane
