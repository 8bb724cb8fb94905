// What the Device Properties window shows of a device: the rows of both
// tabs and the label.
#include "modules/hardware/device_properties.h"

#include <gtest/gtest.h>

#include "devmanager_fixture.h"

namespace korvane::test {
namespace {

using Rows = std::vector<std::tuple<int, std::wstring, std::wstring>>;

// Tuples compare member by member with ==, so one EXPECT_EQ covers image, type, value and the
// order of the rows.
Rows Flatten(const std::vector<DevicePropertyRow>& rows) {
  Rows out;
  for (const auto& r : rows) out.emplace_back(r.image, r.type, r.value);
  return out;
}

// FSD is stored before Dll, yet the Device Driver row must come first: the tab sets the order of
// its rows, not the registry.
TEST(DeviceProperties, GeneralListsTheDriverFilesResourcesTheOtherValues) {
  DriverRegistry drivers;
  drivers.AddPrefixed(
      L"01", L"DSK", L"DSK1:",
      {Sz(L"FSD", L"fatfsd.dll"), Sz(L"Dll", L"sdmemory.dll"), Dw(L"Index", 4),
       Raw(L"Config", ce::REG_BINARY, {0x01, 0xA0, 0xFF}), Sz(L"FriendlyName", L"SD Card")});
  const DeviceTree tree = drivers.Collect();
  const DeviceRecord& disk = *tree.records.front();
  EXPECT_EQ(Flatten(DevicePropertyRows(disk, kDeviceGeneralTab)),
            (Rows{{kDriverRowImage, L"Device Driver", L"sdmemory.dll"},
                  {kDriverRowImage, L"File System", L"fatfsd.dll"}}));
  // Only Index and Config are left for this tab, their names in lower case; Prefix, Dll, FSD and
  // FriendlyName give no row here.
  EXPECT_EQ(
      Flatten(DevicePropertyRows(disk, kDeviceResourcesTab)),
      (Rows{{kValueRowImage, L"index", L"4 (0x4)"}, {kValueRowImage, L"config", L"01 A0 FF"}}));
  EXPECT_TRUE(HasResourcesTab(disk));
  // The label drops the colon of the device name, so DSK1: shows as (DSK1).
  EXPECT_EQ(DevicePropertyLabel(disk), L"SD Card (DSK1)");
  EXPECT_STREQ(DevicePropertyColumnTitle(kDeviceGeneralTab), L"Name");
  EXPECT_STREQ(DevicePropertyColumnTitle(kDeviceResourcesTab), L"Setting");
}

TEST(DeviceProperties, LabelAndTabsOfSparseDevices) {
  DriverRegistry drivers;
  // Dll and Tsp are both driver files and there is no Prefix, so nothing is left over for a
  // Resources tab.
  drivers.Add({L"01", L"Drivers\\BuiltIn\\PCMCIA", L"", L""},
              {Sz(L"Dll", L"pcmcia.dll"), Sz(L"Tsp", L"none.dll")});
  const DeviceTree tree = drivers.Collect();
  const DeviceRecord& card = *tree.records.front();
  EXPECT_FALSE(HasResourcesTab(card));
  // The default name stored by the filing, without a device name.
  EXPECT_EQ(DevicePropertyLabel(card), L"PCMCIA card services");
  EXPECT_EQ(Flatten(DevicePropertyRows(card, kDeviceGeneralTab)),
            (Rows{{kDriverRowImage, L"Device Driver", L"pcmcia.dll"},
                  {kDriverRowImage, L"TSP Driver", L"none.dll"}}));
  // A record that no scan has filled must give empty results rather than fail.
  DeviceRecord bare;
  EXPECT_EQ(DevicePropertyLabel(bare), L"");
  EXPECT_TRUE(DevicePropertyRows(bare, kDeviceGeneralTab).empty());
}

}  // namespace
}  // namespace korvane::test
