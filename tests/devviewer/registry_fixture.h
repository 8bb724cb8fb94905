// Small registries of active drivers built in code for the viewer's tests.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/registry.h"

namespace quorra::testing {

// Safe to call again for the same path: AddDriver does so to put Name and Key side by side, so
// values already in the key must survive.
inline ce::RegKey MakeKey(ce::Registry& reg, const std::wstring& path) {
  ce::RegKey key;
  reg.CreateKey(ce::RootKey::LocalMachine, path, key);
  return key;
}

// Writes a string value, making the key on the way. The value's type matters to the views: a Sckt
// stored as text is not listed under Sockets, one stored with SetNumber is.
inline void SetText(ce::Registry& reg, const std::wstring& path, const std::wstring& name,
                    const std::wstring& value) {
  reg.SetString(MakeKey(reg, path), name, value);
}

inline void SetNumber(ce::Registry& reg, const std::wstring& path, const std::wstring& name,
                      ce::DWORD value) {
  reg.SetDword(MakeKey(reg, path), name, value);
}

// An active driver "Drivers\Active\<sub>" named `name`, whose "Key" points
// at `driverKey` (not set when empty); the driver key itself is made only
// when `prefix` is given.
inline void AddDriver(ce::Registry& reg, const std::wstring& sub, const std::wstring& name,
                      const std::wstring& driverKey, std::optional<std::wstring> prefix) {
  // `sub` is used as given, so the caller supplies the leading zero: "05" is the driver that the
  // views and properties know as number 5.
  std::wstring active = L"Drivers\\Active\\" + sub;
  SetText(reg, active, L"Name", name);
  if (!driverKey.empty()) SetText(reg, active, L"Key", driverKey);
  // Writing Prefix is what brings the driver key into being. Pass a prefix only together with a
  // driverKey, as the value is written at that path. Without a prefix, "Key" may point at nothing,
  // which some tests want.
  if (prefix) SetText(reg, driverKey, L"Prefix", *prefix);
}

// A handheld with one driver of most kinds, a PCMCIA disk, a driver without
// a driver key, a lower-case prefix, a number above 99 and two external
// modems.
inline std::unique_ptr<ce::Registry> SampleDrivers() {
  auto reg = std::make_unique<ce::Registry>();
  ce::Registry& r = *reg;
  // This name becomes the text of the root node; without it the root's text is empty.
  SetText(r, L"Ident", L"Name", L"Pocket_PC");
  AddDriver(r, L"01", L"COM1:", L"Drivers\\BuiltIn\\Serial", L"COM");
  SetNumber(r, L"Drivers\\BuiltIn\\Serial", L"DeviceType", 0);
  AddDriver(r, L"02", L"COM2:", L"Drivers\\BuiltIn\\Modem", L"COM");
  // DeviceType 3 turns a COM driver into a modem, where the 0 above makes a serial port.
  // FriendlyName then replaces the general label, giving "Hayes Modem (COM2:)".
  SetNumber(r, L"Drivers\\BuiltIn\\Modem", L"DeviceType", 3);
  SetText(r, L"Drivers\\BuiltIn\\Modem", L"FriendlyName", L"Hayes Modem");
  AddDriver(r, L"03", L"WAV1:", L"Drivers\\BuiltIn\\Wave", L"WAV");
  AddDriver(r, L"04", L"ACM1:", L"Drivers\\BuiltIn\\Acm", L"ACM");
  // An audio codec takes its label from Dll, hence "gsm610.dll (ACM1:)" in the expected trees.
  SetText(r, L"Drivers\\BuiltIn\\Acm", L"Dll", L"gsm610.dll");
  AddDriver(r, L"05", L"DSK1:", L"Drivers\\PCMCIA\\ATADisk", L"DSK");
  // The socket moves the disk from Built-In to PCMCIA in the connection view and lists it a second
  // time, under Sockets, in the resources view.
  SetNumber(r, L"Drivers\\Active\\05", L"Sckt", 1);
  // Prefixes are matched with their case, so "com" is filed under "Other devices" and not with the
  // ports.
  AddDriver(r, L"06", L"FOO1:", L"Drivers\\BuiltIn\\Foo", L"com");
  AddDriver(r, L"07", L"BAD1:", L"", std::nullopt);
  AddDriver(r, L"120", L"NDS1:", L"Comm\\NE2000", L"NDS");
  SetText(r, L"ExtModems\\Ext1", L"FriendlyName", L"Pocket Modem");
  // Without a FriendlyName this one shows as "External Modem". Both external modems carry 101 in
  // place of a driver number.
  MakeKey(r, L"ExtModems\\Ext2");
  return reg;
}

// The expected prints below belong to SampleDrivers and have to change with it. Two blanks mark
// each level. The data is 999 for the root and the groups, 101 for external modems and the number
// of the active key for drivers. Siblings are sorted without regard to case, so "gsm610.dll" comes
// before "Hayes Modem" in the next view.
inline const char* kSampleTypeView =
    "Pocket_PC [image 0, data 999]\n"
    "  Audio Devices [image 9, data 999]\n"
    "    Audio Compression Codecs [image 11, data 999]\n"
    "      gsm610.dll (ACM1:) [image 11, data 4]\n"
    "    Wave Audio Device (WAV1:) [image 10, data 3]\n"
    "  Disk Drives [image 13, data 999]\n"
    "    Standard Disk Drive (DSK1:) [image 13, data 5]\n"
    "  Modems [image 7, data 999]\n"
    "    External Modem [image 7, data 101]\n"
    "    Hayes Modem (COM2:) [image 7, data 2]\n"
    "    Pocket Modem [image 7, data 101]\n"
    "  Network Adapters [image 14, data 999]\n"
    "    Network Adapter (NDS1:) [image 14, data 120]\n"
    "  Other devices [image 4, data 999]\n"
    "    Other Device (BAD1:) [image 4, data 7]\n"
    "    Other Device (FOO1:) [image 4, data 6]\n"
    "  Ports (COM) [image 6, data 999]\n"
    "    Serial Port (COM1:) [image 6, data 1]\n";

// External modems hang directly from the root here, as they belong to neither Built-In nor PCMCIA.
inline const char* kSampleConnectionView =
    "Pocket_PC [image 0, data 999]\n"
    "  External Modem [image 7, data 101]\n"
    "  Pocket Modem [image 7, data 101]\n"
    "  Standard Pocket PC system [image 2, data 999]\n"
    "    Built-In [image 2, data 999]\n"
    "      gsm610.dll (ACM1:) [image 11, data 4]\n"
    "      Hayes Modem (COM2:) [image 7, data 2]\n"
    "      Network Adapter (NDS1:) [image 14, data 120]\n"
    "      Other Device (BAD1:) [image 4, data 7]\n"
    "      Other Device (FOO1:) [image 4, data 6]\n"
    "      Serial Port (COM1:) [image 6, data 1]\n"
    "      Wave Audio Device (WAV1:) [image 10, data 3]\n"
    "    PCMCIA [image 3, data 999]\n"
    "      Standard Disk Drive (DSK1:) [image 13, data 5]\n";

// The text of a device starts with its subkey name or socket number. External modems have neither
// and are left out, while DSK1: appears twice.
inline const char* kSampleResourcesView =
    "Pocket_PC [image 0, data 999]\n"
    "  Device IDs [image 1, data 999]\n"
    "    01  Serial Port (COM1:) [image 6, data 1]\n"
    "    02  Hayes Modem (COM2:) [image 7, data 2]\n"
    "    03  Wave Audio Device (WAV1:) [image 10, data 3]\n"
    "    04  gsm610.dll (ACM1:) [image 11, data 4]\n"
    "    05  Standard Disk Drive (DSK1:) [image 13, data 5]\n"
    "    06  Other Device (FOO1:) [image 4, data 6]\n"
    "    07  Other Device (BAD1:) [image 4, data 7]\n"
    "    120  Network Adapter (NDS1:) [image 14, data 120]\n"
    "  Sockets [image 1, data 999]\n"
    "    1  Standard Disk Drive (DSK1:) [image 13, data 5]\n";

}  // namespace quorra::testing
