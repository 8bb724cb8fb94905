/*
 * Checks how a driver's registry entries become a label and an image in the device viewer. Each
 * test fills an in-memory registry with entries under Drivers\Active, whose "Key" value points to
 * the driver's own key, then runs OpenActiveDriver and passes the keys it found to ClassifyDevice.
 * The last test covers the parsing of the Active subkey names on its own.
 */
#include <gtest/gtest.h>

#include <optional>

#include "devviewer/device_classify.h"
#include "devviewer/icon_order.h"
#include "platform/text.h"
#include "registry_fixture.h"

namespace quorra {
namespace {

using testing::SetNumber;
using testing::SetText;

// One driver's registry values and the result they should give. An empty optional leaves the value
// out of the registry, which is not the same as zero: COM without a DeviceType is an unknown
// serial device, COM with 0 is a serial port.
struct ClassifyCase {
  std::optional<std::wstring> prefix;  // nullopt: no driver key at all
  std::optional<ce::DWORD> deviceType;
  std::optional<std::wstring> friendly;
  std::wstring expectedLabel;
  int expectedImage;
};

class ClassifyDeviceTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyDeviceTest, LabelAndImage) {
  const ClassifyCase& c = GetParam();
  ce::Registry reg;
  const std::wstring driverPath = L"Drivers\\BuiltIn\\Dev";
  SetText(reg, L"Drivers\\Active\\01", L"Name", L"DEV1:");
  SetText(reg, L"Drivers\\Active\\01", L"Key", driverPath);
  // Without a prefix the driver key is not created at all, although "Key" still names it.
  if (c.prefix) {
    SetText(reg, driverPath, L"Prefix", *c.prefix);
    SetText(reg, driverPath, L"Dll", L"codec.dll");
    if (c.deviceType) SetNumber(reg, driverPath, L"DeviceType", *c.deviceType);
    if (c.friendly) SetText(reg, driverPath, L"FriendlyName", *c.friendly);
  }
  ActiveDriver keys;
  ASSERT_TRUE(OpenActiveDriver(reg, L"01", keys));
  // Opening succeeds on the Active entry alone; the driver handle is what tells whether the key it
  // names exists.
  EXPECT_EQ(static_cast<bool>(keys.driver), c.prefix.has_value());
  DeviceClass kind = ClassifyDevice(reg, keys.active, keys.driver);
  EXPECT_EQ(kind.label, c.expectedLabel);
  EXPECT_EQ(kind.image, c.expectedImage);
}

// Besides one row per known prefix, the rows fix some rules: an unlisted DeviceType such as 7
// falls back to the unknown label, matching is case-sensitive ("com" is not COM), and a friendly
// name replaces the stock label for NDS and for unknown prefixes.
INSTANTIATE_TEST_SUITE_P(
    EveryPrefix, ClassifyDeviceTest,
    ::testing::Values(
        ClassifyCase{L"SIP", {}, {}, L"Standard Input Panel (DEV1:)", img::kInputPanel},
        ClassifyCase{L"COM", {}, {}, L"Unknown Serial Device (DEV1:)", img::kOtherDevice},
        ClassifyCase{L"COM", 0, {}, L"Serial Port (DEV1:)", img::kSerialPort},
        ClassifyCase{L"COM", 3, {}, L"Standard Modem (DEV1:)", img::kModem},
        ClassifyCase{L"COM", 6, {}, L"Standard Infrared Adapter (DEV1:)", img::kInfrared},
        ClassifyCase{L"COM", 7, {}, L"Unknown Serial Device (DEV1:)", img::kOtherDevice},
        ClassifyCase{L"WAV", {}, {}, L"Wave Audio Device (DEV1:)", img::kWaveAudio},
        // Codecs are labelled by their DLL, even with a friendly name.
        ClassifyCase{L"ACM", {}, L"Codec", L"codec.dll (DEV1:)", img::kAudioCodec},
        ClassifyCase{L"WAM", {}, {}, L"Wave API Manager (DEV1:)", img::kWaveApiManager},
        ClassifyCase{L"DSK", {}, {}, L"Standard Disk Drive (DEV1:)", img::kDisk},
        ClassifyCase{L"ADP", {}, {}, L"SCSI Disk Drive (DEV1:)", img::kDisk},
        ClassifyCase{L"NDS", {}, {}, L"Network Adapter (DEV1:)", img::kNetworkAdapter},
        ClassifyCase{
            L"NDS", {}, L"NE2000 Ethernet", L"NE2000 Ethernet (DEV1:)", img::kNetworkAdapter},
        ClassifyCase{L"com", 0, {}, L"Other Device (DEV1:)", img::kOtherDevice},
        ClassifyCase{L"XYZ", {}, L"Gadget", L"Gadget (DEV1:)", img::kOtherDevice},
        ClassifyCase{std::nullopt, {}, {}, L"Other Device (DEV1:)", img::kOtherDevice}));

// Three ways to have no driver key: 01 has no "Key" value, 02 names a key that does not exist, and
// 03 has an empty one.
TEST(ClassifyDevice, MissingKeyValueAndUnopenableKeyGiveOtherDevice) {
  ce::Registry reg;
  SetText(reg, L"Drivers\\Active\\01", L"Name", L"A1:");
  SetText(reg, L"Drivers\\Active\\02", L"Name", L"B1:");
  SetText(reg, L"Drivers\\Active\\02", L"Key", L"Drivers\\Nowhere");
  SetText(reg, L"Drivers\\Active\\03", L"Key", L"");
  for (const wchar_t* sub : {L"01", L"02", L"03"}) {
    ActiveDriver keys;
    ASSERT_TRUE(OpenActiveDriver(reg, sub, keys));
    // An empty "Key" must not open HKEY_LOCAL_MACHINE itself as the driver key.
    EXPECT_FALSE(keys.driver) << ce::WideToUtf8(sub);
    DeviceClass kind = ClassifyDevice(reg, keys.active, keys.driver);
    EXPECT_EQ(kind.prefix, L"");
    EXPECT_EQ(kind.image, img::kOtherDevice);
  }
  ActiveDriver keys;
  OpenActiveDriver(reg, L"03", keys);
  // Entry 03 has no "Name" either, so the parentheses stay empty.
  EXPECT_EQ(ClassifyDevice(reg, keys.active, keys.driver).label, L"Other Device ()");
  // No such Active entry exists, which is the case where opening itself fails.
  EXPECT_FALSE(OpenActiveDriver(reg, L"04", keys));
}

TEST(ClassifyDevice, ValuesBeyondTheBufferCountAsAbsent) {
  ce::Registry reg;
  // 129 characters + NUL fill the 260-byte buffer exactly; 130 do not fit.
  std::wstring fits(129, L'x');
  // With its NUL this takes 131 two-byte units, 262 bytes, two more than the buffer holds.
  std::wstring tooLong(130, L'y');
  SetText(reg, L"Drivers\\Active\\01", L"Name", tooLong);
  SetText(reg, L"Drivers\\Active\\01", L"Key", L"Drivers\\D");
  SetText(reg, L"Drivers\\D", L"Prefix", L"DSK");
  SetText(reg, L"Drivers\\D", L"FriendlyName", fits);
  ActiveDriver keys;
  ASSERT_TRUE(OpenActiveDriver(reg, L"01", keys));
  // The overlong name is dropped, not cut short, while the friendly name that just fits is used
  // whole.
  EXPECT_EQ(ClassifyDevice(reg, keys.active, keys.driver).label, fits + L" ()");
  SetText(reg, L"Drivers\\D", L"FriendlyName", tooLong);
  // Once the friendly name is too long, the label falls back to the stock one for DSK.
  EXPECT_EQ(ClassifyDevice(reg, keys.active, keys.driver).label, L"Standard Disk Drive ()");
}

// A name counts only if its number, written with at least two digits, gives the same text again.
// So "01" is 1, but "5" would come back as "05" and "007" as "07", and both get kGroupData like
// text that is no number.
TEST(DeviceNumberFromName, OnlyTheNamesThatNumbersFormatBackTo) {
  const std::pair<const wchar_t*, int> cases[] = {
      {L"01", 1},          {L"00", 0},          {L"99", 99},          {L"100", 100},
      {L"120", 120},       {L"5", kGroupData},  {L"007", kGroupData}, {L"", kGroupData},
      {L"A1", kGroupData}, {L"1x", kGroupData}, {L"-1", kGroupData}};
  for (const auto& [name, number] : cases)
    EXPECT_EQ(DeviceNumberFromName(name), number) << ce::WideToUtf8(name);
}

}  // namespace
}  // namespace quorra
