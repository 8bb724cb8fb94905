/*
 * Builds small registries in memory and checks what LoadDeviceProperties makes of them. A driver
 * number leads to a key under Drivers\Active, and that key's "Key" value leads to the driver key
 * with the prefix, type and files. The last test covers PropertiesActionFor, which decides from a
 * tree node's data whether properties are shown at all.
 */
#include <gtest/gtest.h>

#include "devviewer/device_properties.h"
#include "platform/text.h"
#include "registry_fixture.h"

namespace quorra {
namespace {

using testing::AddDriver;
using testing::SetNumber;
using testing::SetText;
using Rows = std::vector<PropertyRow>;

// The order of the rows is fixed and does not follow the order of writing: FSD is set last, yet
// its row lands between the other two. A value that is not set gives no row.
TEST(DeviceProperties, DriverFilesReadDeviceDriverFileSystemTspFromTheTop) {
  ce::Registry reg;
  AddDriver(reg, L"02", L"COM2:", L"Drivers\\Modem", L"COM");
  SetText(reg, L"Drivers\\Modem", L"Dll", L"serial.dll");
  SetText(reg, L"Drivers\\Modem", L"Tsp", L"unimodem.dll");
  EXPECT_EQ(LoadDeviceProperties(reg, 2).driverFiles,
            (Rows{{L"Device Driver", L"serial.dll"}, {L"TSP driver", L"unimodem.dll"}}));
  SetText(reg, L"Drivers\\Modem", L"FSD", L"fatfs.dll");
  EXPECT_EQ(LoadDeviceProperties(reg, 2).driverFiles, (Rows{{L"Device Driver", L"serial.dll"},
                                                            {L"File System", L"fatfs.dll"},
                                                            {L"TSP driver", L"unimodem.dll"}}));
}

TEST(DeviceProperties, PcmciaDiskShowsEverything) {
  ce::Registry reg;
  AddDriver(reg, L"05", L"DSK1:", L"Drivers\\PCMCIA\\ATADisk", L"DSK");
  SetNumber(reg, L"Drivers\\Active\\05", L"Sckt", 1);
  SetText(reg, L"Drivers\\Active\\05", L"PnpId", L"SanDisk-CF-1234");
  // The number 5 has to find the subkey "05". Neither FriendlyName nor Dll is set, so the label is
  // the general text for the type with the active name in brackets.
  DeviceProperties props = LoadDeviceProperties(reg, 5);
  EXPECT_EQ(props.label, L"Standard Disk Drive (DSK1:)");
  EXPECT_EQ(props.typeText, L"Disk Drives");
  EXPECT_EQ(props.registryPath, L"Drivers\\PCMCIA\\ATADisk");
  EXPECT_EQ(props.icon, 119);
  EXPECT_EQ(props.resources, (Rows{{L"Device ID", L"05"}, {L"Socket", L"1"}}));
  EXPECT_EQ(props.pnpId, L"SanDisk-CF-1234");
}

// The prefix is matched with its case, so "sip" ends as "Other devices" while "SIP" is an input
// panel. COM also depends on DeviceType: 0, 3 and 6 have types of their own, and 2 or no value
// gives "Unknown Serial Devices". WAV and WAM share a text but not an icon.
TEST(DeviceProperties, TypeTextAndIconByPrefix) {
  struct Case {
    std::wstring prefix;
    std::optional<ce::DWORD> deviceType;
    std::wstring type;
    int icon;
  };
  const Case cases[] = {
      {L"SIP", {}, L"Input Panels", 112},     {L"COM", {}, L"Unknown Serial Devices", 111},
      {L"COM", 0, L"Serial Ports", 113},      {L"COM", 3, L"Modems", 121},
      {L"COM", 6, L"Infrared Adapters", 115}, {L"COM", 2, L"Unknown Serial Devices", 111},
      {L"WAV", {}, L"Audio Devices", 116},    {L"ACM", {}, L"Audio Compression Codecs", 117},
      {L"WAM", {}, L"Audio Devices", 118},    {L"ADP", {}, L"Disk Drives", 119},
      {L"NDS", {}, L"Network Adapters", 120}, {L"sip", {}, L"Other devices", 111},
  };
  for (const Case& c : cases) {
    // A new registry for each case keeps a DeviceType from an earlier COM case out of the next
    // one.
    ce::Registry reg;
    AddDriver(reg, L"01", L"X1:", L"Drivers\\X", c.prefix);
    if (c.deviceType) SetNumber(reg, L"Drivers\\X", L"DeviceType", *c.deviceType);
    DeviceProperties props = LoadDeviceProperties(reg, 1);
    EXPECT_EQ(props.typeText, c.type) << ce::WideToUtf8(c.prefix);
    EXPECT_EQ(props.icon, c.icon) << ce::WideToUtf8(c.prefix);
  }
}

TEST(DeviceProperties, WithoutADriverKeyOnlyActiveKeyFactsShow) {
  ce::Registry reg;
  // No prefix is passed, so "Key" points at a driver key that does not exist. The label, type,
  // path and "Device ID" row all depend on that key and stay empty.
  AddDriver(reg, L"07", L"BAD1:", L"Drivers\\Gone", std::nullopt);
  // Socket 0 is a real value and must show as a row, unlike a missing Sckt.
  SetNumber(reg, L"Drivers\\Active\\07", L"Sckt", 0);
  SetText(reg, L"Drivers\\Active\\07", L"PnpId", L"PNP0501");
  DeviceProperties props = LoadDeviceProperties(reg, 7);
  EXPECT_EQ(props.label, L"");
  EXPECT_EQ(props.registryPath, L"");
  EXPECT_EQ(props.typeText, L"");
  EXPECT_EQ(props.icon, 111);
  EXPECT_TRUE(props.driverFiles.empty());
  EXPECT_EQ(props.resources, (Rows{{L"Socket", L"0"}}));
  EXPECT_EQ(props.pnpId, L"PNP0501");

  // No active key has the number 42: the result is empty properties with the fallback icon 111,
  // not an error.
  DeviceProperties missing = LoadDeviceProperties(reg, 42);
  EXPECT_EQ(missing.icon, 111);
  EXPECT_TRUE(missing.label.empty() && missing.resources.empty() && missing.pnpId.empty());
}

// The flag for children is decided first, so even 999 gives None there. Without children the limit
// lies between 99, which is shown, and 100, which is refused.
TEST(PropertiesAction, ChildrenDoNothingAndNumbersAbove99AreRefused) {
  EXPECT_EQ(PropertiesActionFor(true, 999), PropertiesAction::None);
  EXPECT_EQ(PropertiesActionFor(true, 5), PropertiesAction::None);
  for (int data : {999, 101, 100})
    EXPECT_EQ(PropertiesActionFor(false, data), PropertiesAction::NotSupported) << data;
  for (int data : {0, 1, 99}) EXPECT_EQ(PropertiesActionFor(false, data), PropertiesAction::Show);
}

}  // namespace
}  // namespace quorra
