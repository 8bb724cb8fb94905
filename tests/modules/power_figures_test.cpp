/*
 * Checks how a power status record becomes the labels, percentages, gauge positions and captions
 * of two batteries, and what the settings link does. Status() builds the record, and
 * ComputePowerFigures takes it with a flag saying whether the query succeeded. The time wording is
 * tested apart through MainBatteryCaption, which needs only the level text and the seconds.
 */
#include "modules/system/power_figures.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// The two levels stand on either side of the seconds and share a type with the line status, so
// swapped arguments would still compile.
ce::SYSTEM_POWER_STATUS_EX2 Status(ce::BYTE ac, ce::BYTE main, ce::DWORD seconds, ce::BYTE backup) {
  ce::SYSTEM_POWER_STATUS_EX2 s;
  s.ACLineStatus = ac;
  s.BatteryLifePercent = main;
  s.BatteryLifeTime = seconds;
  s.BackupBatteryLifePercent = backup;
  return s;
}

// 0xFFFFFFFF is an unknown time and falls back to the level. Up to and including 3600 seconds the
// text stays in whole minutes, so 3599 / 60 gives 59. Above that, 13860 is 3 hours (10800) plus
// 3060 / 60 = 51 minutes; a zero minute part is dropped, as at 7200.
TEST(PowerFigures, MainBatteryCaptionByLifeTime) {
  const struct {
    ce::DWORD seconds;
    const wchar_t* caption;
  } cases[] = {
      {0xFFFFFFFF, L"80% remaining"},        {0, L"0 mintues remaining"},
      {3599, L"59 mintues remaining"},       {3600, L"60 mintues remaining"},
      {3660, L"1 hour 1 min remaining"},     {3720, L"1 hour 2 mins remaining"},
      {7200, L"2 hours remaining"},          {7260, L"2 hours 1 min remaining"},
      {13860, L"3 hours 51 mins remaining"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MainBatteryCaption(L"80%", c.seconds), c.caption) << c.seconds;
}

TEST(PowerFigures, OnBatteryAndOnExternalPower) {
  PowerFigures f = ComputePowerFigures(Status(0, 80, 3660, 100), true);
  EXPECT_EQ(f.externalPower, false);
  EXPECT_EQ(f.main.label, L"Battery power remaining:");
  EXPECT_EQ(f.main.percentText, L"80%");
  EXPECT_EQ(f.main.position, 80);
  EXPECT_EQ(f.main.caption, L"1 hour 1 min remaining");
  EXPECT_FALSE(f.backup.label);  // the backup label only ever changes to "Analyzing..."
  EXPECT_EQ(f.backup.percentText, L"100%");
  EXPECT_EQ(f.backup.caption, L"100% remaining");
  EXPECT_EQ(f.backup.position, 100);

  // Charging: the caption still follows the level and time.
  f = ComputePowerFigures(Status(1, 45, 0xFFFFFFFF, 100), true);
  EXPECT_EQ(f.externalPower, true);
  EXPECT_EQ(f.main.label, L"Charging...");
  EXPECT_EQ(f.main.caption, L"45% remaining");
}

TEST(PowerFigures, UnknownLevelsAndAFailedQuery) {
  // A known time is ignored while the level is unknown.
  PowerFigures f = ComputePowerFigures(Status(1, 255, 600, 255), true);
  // A level of 255 means unknown: the gauge goes to 100 and the label wins over "Charging...",
  // although the line status is 1.
  EXPECT_EQ(f.main.label, L"Analyzing...");
  EXPECT_EQ(f.main.percentText, L"-%");
  EXPECT_EQ(f.main.position, 100);
  EXPECT_EQ(f.main.caption, L"Analyzing...");
  EXPECT_EQ(f.backup.label, L"Analyzing...");
  EXPECT_EQ(f.backup.percentText, L"-%");
  EXPECT_EQ(f.backup.position, 100);

  // A failed query: unknown main battery, backup at 0 %, external power
  // left as it was shown.
  f = ComputePowerFigures(ce::SYSTEM_POWER_STATUS_EX2{}, false);
  // This looks for an absent value, unlike the on-battery case, which compares with false.
  EXPECT_FALSE(f.externalPower);
  EXPECT_EQ(f.main.label, L"Analyzing...");
  EXPECT_EQ(f.main.percentText, L"-%");
  EXPECT_EQ(f.main.position, 100);
  EXPECT_EQ(f.backup.percentText, L"0%");
  EXPECT_EQ(f.backup.caption, L"0% remaining");
  EXPECT_EQ(f.backup.position, 0);
}

TEST(PowerFigures, SettingsLinkTrustsOnlyTheShortcutInRom) {
  using A = PowerSettingsAction;
  // Without a shortcut the attributes do not matter. With one, the 0x40 bit decides: 0x41 still
  // carries it, 0x20 does not.
  EXPECT_EQ(ChoosePowerSettingsAction(false, 0), A::kControlPanel);
  EXPECT_EQ(ChoosePowerSettingsAction(true, 0x40), A::kOpenShortcut);
  EXPECT_EQ(ChoosePowerSettingsAction(true, 0x41), A::kOpenShortcut);
  EXPECT_EQ(ChoosePowerSettingsAction(true, 0x20), A::kNothing);  // archive, not in ROM
}

}  // namespace
}  // namespace korvane
