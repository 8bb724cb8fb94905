// The Device Manager's collection: filing by prefix and by key, labels,
// value texts, the tree's shape and what a refresh expands again.
#include "modules/hardware/devmanager_scan.h"

#include <gtest/gtest.h>

#include <climits>

#include "devmanager_fixture.h"

namespace korvane::test {
namespace {

using Texts = std::vector<std::wstring>;

// One filing rule and all that follows from it. Node text, label and class title are kept apart
// because they may differ: COM goes under Ports, is labelled Ports (XXX1) and has the title Serial
// Ports.
struct PrefixCase {
  const wchar_t* prefix;  // the "Prefix" value; for *.dll the "Dll" value alone
  Texts path;             // class node (and subclass) the device goes under
  const wchar_t* label;   // the device named "XXX1:" without a friendly name
  const wchar_t* title;
  int icon;
  // Compared with the image of the tree node, a number independent of the record's iconId: a COM
  // device has image 3 and icon 152.
  int image;
};

// Each case is filed alone in a new registry, so that a wrong class cannot hide behind another
// device. COM and com both occur and must end in the same place: the match ignores case.
TEST(DeviceFiling, EveryPrefixOfTheClassTable) {
  const PrefixCase cases[] = {
      {L"WAM", {L"Audio Devices"}, L"Wave API Manager (XXX1)", L"Wave API Manager", 156, 10},
      {L"WAV", {L"Audio Devices"}, L"Wave Audio Device (XXX1)", L"Wave Audio Device", 160, 9},
      {L"ACM",
       {L"Audio Devices", L"Audio Compression Codecs"},
       L"Audio Devices (XXX1)",
       L"Audio Compression Codecs",
       155,
       8},
      {L"BTC", {L"Bluetooth Devices"}, L"Bluetooth Devices (XXX1)", L"Bluetooth Devices", 164, 2},
      {L"BTS", {L"Bluetooth Devices"}, L"Bluetooth Devices (XXX1)", L"Bluetooth Devices", 164, 2},
      {L"BTP", {L"Bluetooth Devices"}, L"Bluetooth Devices (XXX1)", L"Bluetooth Devices", 164, 2},
      {L"COM", {L"Ports"}, L"Ports (XXX1)", L"Serial Ports", 152, 3},
      {L"com", {L"Ports"}, L"Ports (XXX1)", L"Serial Ports", 152, 3},
      {L"SIP", {L"Input Panels"}, L"Standard Input Panel (XXX1)", L"Input Panels", 151, 4},
      {L"NDS", {L"Network Adapters"}, L"Network Adapters (XXX1)", L"Network Adapters", 158, 5},
      {L"ATL",
       {L"Network Adapters"},
       L"ATMEL WLAN USB Adapter (XXX1)",
       L"Network Adapters",
       158,
       5},
      {L"DSK", {L"Disk Drives"}, L"Disk Drives (XXX1)", L"Disk Drives", 157, 11},
      {L"INF", {L"Infrared Devices"}, L"Infrared Devices (XXX1)", L"Infrared Devices", 153, 6},
      {L"MOD", {L"Modems"}, L"Modems (XXX1)", L"Modems", 159, 1},
      {L"OBX", {L"System Devices"}, L"Object Exchange Protocol (XXX1)", L"System Devices", 165, 12},
      {L"SPI", {L"System Devices"}, L"Battery Manager (XXX1)", L"System Devices", 165, 12},
      {L"HCD",
       {L"System Devices"},
       L"Native USB Host Controller (XXX1)",
       L"System Devices",
       165,
       12},
      {L"PSM", {L"System Devices"}, L"iPAQ File Store (XXX1)", L"System Devices", 165, 12},
      {L"BKL", {L"System Devices"}, L"Backlight driver (XXX1)", L"System Devices", 165, 12},
      {L"BAT", {L"System Devices"}, L"Battery driver (XXX1)", L"System Devices", 165, 12},
      {L"ETM",
       {L"System Devices"},
       L"Network connection status UI (XXX1)",
       L"System Devices",
       165,
       12},
      {L"FCA", {L"System Devices"}, L"Finger chip driver (XXX1)", L"System Devices", 165, 12},
      {L"SDC", {L"System Devices"}, L"SDBus driver (XXX1)", L"System Devices", 165, 12},
      {L"UIO", {L"System Devices"}, L"NDIS protocol driver (XXX1)", L"System Devices", 165, 12},
      {L"V6H", {L"System Devices"}, L"IPV6 protocol helper (XXX1)", L"System Devices", 165, 12},
      {L"XSC", {L"System Devices"}, L"SXCSDCard driver (XXX1)", L"System Devices", 165, 12},
      {L"ZCF",
       {L"System Devices"},
       L"Wireless automatic confirguration driver (XXX1)",
       L"System Devices",
       165,
       12},
      {L"pcmcia.dll",
       {L"System Devices"},
       L"PCMCIA card services (XXX1)",
       L"System Devices",
       165,
       12},
      {L"RegEnum.dll",
       {L"System Devices"},
       L"Registry enumerator (XXX1)",
       L"System Devices",
       165,
       12},
      {L"TAPI.DLL", {L"System Devices"}, L"Telephony API (XXX1)", L"System Devices", 165, 12},
      {L"GIO", {L"Other Devices"}, L"Other Device (XXX1)", L"Other Devices", 163, 7},
  };
  for (const PrefixCase& c : cases) {
    SCOPED_TRACE(ce::WideToUtf8(c.prefix));
    DriverRegistry drivers;
    const std::wstring id(c.prefix);
    // ends_with is case sensitive, so both spellings in the table, as in pcmcia.dll and TAPI.DLL,
    // need their own test.
    if (id.ends_with(L".dll") || id.ends_with(L".DLL")) {
      // With no Prefix value and a neutral key, the DLL name is all that the device can be filed
      // by.
      drivers.Add({L"01", L"Drivers\\BuiltIn\\Thing", L"XXX1:", L""}, {Sz(L"Dll", id)});
    } else {
      // thing.dll matches no rule, so the prefix alone decides.
      drivers.Add({L"01", L"Drivers\\BuiltIn\\Thing", L"XXX1:", L""},
                  {Sz(L"Dll", L"thing.dll"), Sz(L"Prefix", id)});
    }
    const DeviceTree tree = drivers.Collect();
    const DeviceNode* parent = &tree.root;
    // NodeAt takes an initializer_list and cannot be given this vector, so the path is walked
    // here. For ACM that is two steps, Audio Devices and then Audio Compression Codecs; a missing
    // step leaves parent null.
    for (const std::wstring& text : c.path) parent = parent ? parent->FindChild(text) : nullptr;
    ASSERT_NE(parent, nullptr);
    // "Audio Devices" also holds the codec subclass.
    std::vector<const DeviceNode*> devices;
    // Class and subclass nodes carry no record, which is how devices are told apart from them
    // here.
    for (const auto& child : parent->children)
      if (child->record) devices.push_back(child.get());
    ASSERT_EQ(devices.size(), 1u);
    const DeviceNode& device = *devices.front();
    EXPECT_EQ(device.text, c.label);
    EXPECT_EQ(device.image, c.image);
    ASSERT_NE(device.record, nullptr);
    EXPECT_STREQ(device.record->classTitle, c.title);
    EXPECT_EQ(device.record->iconId, c.icon);
    EXPECT_EQ(tree.deviceCount, 1);
  }
}

// A driver whose key may outrank its prefix. Every case has the prefix COM, so a device that ends
// up anywhere but Ports was moved there by its key.
struct KeyCase {
  // Written as the Key value and also used as the path of the driver key that holds the values.
  const wchar_t* key;
  std::vector<DriverValue> values;
  const wchar_t* pnpId;
  const wchar_t* node;
  const wchar_t* label;
  // nullptr means that the record must have no such value at all.
  const wchar_t* storedFriendly;  // friendlyname afterwards
};

// The last component of the driver key decides before any prefix does.
TEST(DeviceFiling, InfraredAndModemKeysWinOverThePrefix) {
  // The key component matches in any case, as Modem and MODEM show. For a modem the label takes
  // the friendly name first, then the PnP ID, then Standard Modem.
  const KeyCase cases[] = {
      {L"Drivers\\BuiltIn\\IrCOMM",
       {Sz(L"Prefix", L"COM"), Sz(L"FriendlyName", L"Infrared Port")},
       L"",
       L"Infrared Devices",
       L"Infrared Port (COM3)",
       L"Infrared Port"},
      {L"Drivers\\BuiltIn\\irda",
       {Sz(L"Prefix", L"COM")},
       L"",
       L"Infrared Devices",
       L"Infrared Devices (COM3)",
       L"Infrared Devices"},
      {L"Drivers\\BuiltIn\\Modem",
       {Sz(L"Prefix", L"COM")},
       L"",
       L"Modems",
       L"Standard Modem (COM3)",
       L"Standard Modem"},
      // The PnP ID names the modem but is not stored as its friendly name.
      {L"Drivers\\USB\\MODEM",
       {Sz(L"Prefix", L"COM")},
       L"USB\\VID_0BDB&PID_1900",
       L"Modems",
       L"USB\\VID_0BDB&PID_1900 (COM3)",
       nullptr},
      {L"Drivers\\USB\\Modem",
       {Sz(L"Prefix", L"COM"), Sz(L"FriendlyName", L"Data Card")},
       L"PNP-1",
       L"Modems",
       L"Data Card (COM3)",
       L"Data Card"},
      // Only a component after a backslash counts.
      {L"IrCOMM", {Sz(L"Prefix", L"COM")}, L"", L"Ports", L"Ports (COM3)", L"Ports"},
      {L"Drivers\\IrCOMMx", {Sz(L"Prefix", L"COM")}, L"", L"Ports", L"Ports (COM3)", L"Ports"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(ce::WideToUtf8(c.key));
    DriverRegistry drivers;
    drivers.Add({L"03", c.key, L"COM3:", c.pnpId}, c.values);
    const DeviceTree tree = drivers.Collect();
    const DeviceNode* node = NodeAt(tree, {c.node});
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->children.size(), 1u);
    EXPECT_EQ(node->children[0]->text, c.label);
    const DeviceRecord& record = *node->children[0]->record;
    // Find returns a pointer, so a missing value can be told from an empty one.
    const std::wstring* friendly = record.mainValues.Find(L"friendlyname");
    if (c.storedFriendly) {
      ASSERT_NE(friendly, nullptr);
      EXPECT_EQ(*friendly, c.storedFriendly);
    } else {
      EXPECT_EQ(friendly, nullptr);
    }
  }
}

TEST(DeviceFiling, LabelsFromFriendlyNamePnpIdOrDefaultName) {
  DriverRegistry drivers;
  drivers.AddPrefixed(L"01", L"COM", L"COM1:", {Sz(L"FriendlyName", L"Serial Cable")});
  // The PnP ID is used for the label only; the stored friendly name is the class's, Network
  // Adapters, as checked below.
  drivers.Add({L"02", L"Drivers\\PCMCIA\\NE2000", L"NDS2:", L"Fabrikam-EtherCF"},
              {Sz(L"Prefix", L"NDS")});
  // Filed by its DLL and without a device name: the default name and a blank.
  drivers.Add({L"03", L"Drivers\\BuiltIn\\PCMCIA", L"", L""}, {Sz(L"Dll", L"pcmcia.dll")});
  drivers.AddPrefixed(L"04", L"SIP", L"SIP1:");
  // A friendly name with an empty device name keeps the brackets, Nameless (), unlike the default
  // name, which is followed by a blank only.
  drivers.AddPrefixed(L"05", L"COM", L"", {Sz(L"FriendlyName", L"Nameless")});
  const DeviceTree tree = drivers.Collect();

  EXPECT_EQ(ChildTexts(*NodeAt(tree, {L"Ports"})), (Texts{L"Nameless ()", L"Serial Cable (COM1)"}));
  const DeviceNode* nic = NodeAt(tree, {L"Network Adapters", L"Fabrikam-EtherCF (NDS2)"});
  ASSERT_NE(nic, nullptr);
  EXPECT_EQ(nic->record->mainValues.Text(L"friendlyname"), L"Network Adapters");
  const DeviceNode* pcmcia = NodeAt(tree, {L"System Devices", L"PCMCIA card services "});
  ASSERT_NE(pcmcia, nullptr);
  EXPECT_EQ(pcmcia->record->mainValues.Text(L"friendlyname"), L"PCMCIA card services");
  const DeviceNode* sip = NodeAt(tree, {L"Input Panels", L"Standard Input Panel (SIP1)"});
  ASSERT_NE(sip, nullptr);
  EXPECT_EQ(sip->record->mainValues.Text(L"friendlyname"), L"Standard Input Panel");
}

TEST(DeviceFiling, OtherDevicesTakeWhatNoRuleFiles) {
  DriverRegistry drivers;
  // No prefix and no dll, but a friendly name.
  drivers.Add({L"01", L"Drivers\\BuiltIn\\Keypad", L"KPD1:", L""},
              {Sz(L"FriendlyName", L"Navigation Keypad"), Dw(L"IRQ", 1)});
  // A driver key that does not exist.
  drivers.Add({L"02", L"Drivers\\BuiltIn\\Gone", L"CAM1:", L""}, {});
  // An unknown prefix and no device name.
  drivers.AddPrefixed(L"03", L"TCH", L"");
  // No "Key": left out.
  drivers.Add({L"04", L"", L"XXX1:", L""}, {});
  const DeviceTree tree = drivers.Collect();

  const DeviceNode* other = NodeAt(tree, {L"Other Devices"});
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->image, kImageOther);
  // Other Device followed by a blank sorts before Other Device (CAM1), being its beginning.
  EXPECT_EQ(ChildTexts(*other),
            (Texts{L"Navigation Keypad (KPD1)", L"Other Device ", L"Other Device (CAM1)"}));
  // The class replaces the friendly name the label was made from.
  const DeviceRecord& keypad = *other->children[0]->record;
  EXPECT_EQ(keypad.mainValues.Text(L"friendlyname"), L"Other Devices");
  EXPECT_STREQ(keypad.classTitle, L"Other Devices");
  EXPECT_EQ(keypad.iconId, 163);
  // Three of the four entries: the one without a Key value is neither filed nor counted.
  EXPECT_EQ(tree.deviceCount, 3);
  // Searches the whole tree, so the entry cannot have ended up in another class unnoticed.
  EXPECT_EQ(FindDevice(tree.root, L"Other Device (XXX1)"), nullptr);
}

TEST(DeviceTreeShape, FixedClassNodesSortedWithDisksAndModemsAdded) {
  DriverRegistry drivers;
  // The devices are added against their label order, SD before Internal and Zeta before Alpha, so
  // sorted and unsorted levels can be told apart.
  drivers.AddPrefixed(L"01", L"DSK", L"DSK1:", {Sz(L"FriendlyName", L"SD Memory Card")});
  drivers.AddPrefixed(L"02", L"DSK", L"DSK2:", {Sz(L"FriendlyName", L"Internal Store")});
  drivers.AddPrefixed(L"03", L"ACM", L"ACM2:", {Sz(L"FriendlyName", L"Zeta Codec")});
  drivers.AddPrefixed(L"04", L"ACM", L"ACM1:", {Sz(L"FriendlyName", L"Alpha Codec")});
  drivers.AddPrefixed(L"05", L"WAV", L"WAV1:", {Sz(L"FriendlyName", L"AC97 Audio")});
  // External modems come from another key, ExtModems, and not from the active drivers. The one
  // without a friendly name gets no node.
  drivers.AddExternalModem(L"Hayes", L"Hayes Compatible on COM1:");
  drivers.AddExternalModem(L"Nameless", L"");
  const DeviceTree tree = drivers.Collect(L"My PDA");

  EXPECT_EQ(tree.root.text, L"My PDA");
  // Empty "System Devices" and "Bluetooth Devices" go; the others stay.
  EXPECT_EQ(ChildTexts(tree.root),
            (Texts{L"Audio Devices", L"Disk Drives", L"Infrared Devices", L"Input Panels",
                   L"Modems", L"Network Adapters", L"Ports"}));
  EXPECT_EQ(ChildTexts(*NodeAt(tree, {L"Disk Drives"})),
            (Texts{L"Internal Store (DSK2)", L"SD Memory Card (DSK1)"}));
  // A class's children are sorted, the codecs below them keep their order.
  EXPECT_EQ(ChildTexts(*NodeAt(tree, {L"Audio Devices"})),
            (Texts{L"AC97 Audio (WAV1)", L"Audio Compression Codecs"}));
  EXPECT_EQ(ChildTexts(*NodeAt(tree, {L"Audio Devices", L"Audio Compression Codecs"})),
            (Texts{L"Zeta Codec (ACM2)", L"Alpha Codec (ACM1)"}));
  const DeviceNode* modems = NodeAt(tree, {L"Modems"});
  ASSERT_NE(modems, nullptr);
  ASSERT_EQ(modems->children.size(), 1u);
  EXPECT_EQ(modems->children[0]->text, L"Hayes Compatible on COM1:");
  // An external modem has no driver record, so code that walks the tree must check record before
  // using it.
  EXPECT_EQ(modems->children[0]->record, nullptr);
  // Five active drivers and the one named external modem: 5 + 1 = 6.
  EXPECT_EQ(tree.deviceCount, 6);
}

TEST(DeviceTreeShape, WithoutActiveDriversOnlyTheFixedNodes) {
  DriverRegistry drivers;
  const DeviceTree tree = drivers.Collect();
  // Disk Drives is missing here, unlike Infrared Devices or Input Panels: it appears only once
  // there is a disk.
  EXPECT_EQ(ChildTexts(tree.root), (Texts{L"Audio Devices", L"Infrared Devices", L"Input Panels",
                                          L"Modems", L"Network Adapters", L"Ports"}));
  EXPECT_EQ(tree.deviceCount, 0);
  EXPECT_EQ(DeviceCountText(tree.deviceCount), L"0 devices found");

  // A null registry is allowed and gives the same tree below the root as one without drivers; the
  // root text is not compared because the device names differ.
  DeviceTree none;
  CollectDevices(none, nullptr, L"PDA");
  EXPECT_EQ(ChildTexts(none.root), ChildTexts(tree.root));
}

TEST(DeviceValues, MainValuesAreNamedStringsEverythingElseIsOther) {
  DriverRegistry drivers;
  // Whether a value is main depends on its name and its type: dll, prefix, fsd and friendlyname
  // are strings here, while Tsp has a main name but binary data and goes to the others. Profile is
  // a string, but under no main name.
  drivers.Add(
      {L"01", L"Drivers\\BuiltIn\\Serial", L"COM1:", L""},
      {Sz(L"Dll", L"serial.dll"), Sz(L"Prefix", L"COM"), Dw(L"Index", 1), Sz(L"FSD", L"fatfsd.dll"),
       Raw(L"Tsp", ce::REG_BINARY, {1, 2}),
       Raw(L"IClass", ce::REG_MULTI_SZ, ce::WideToUtf16Le(std::wstring(L"{A}\0{B}\0\0", 9), false)),
       Sz(L"Profile", L"Serial"), Sz(L"FriendlyName", L"Serial Cable")});
  const DeviceTree tree = drivers.Collect();
  const DeviceRecord& r = *tree.records.front();
  using Entries = std::vector<DeviceValueMap::Entry>;
  // Both lists keep the registry's order and hold the names in lower case.
  EXPECT_EQ(r.mainValues.Entries(), (Entries{{L"dll", L"serial.dll"},
                                             {L"prefix", L"COM"},
                                             {L"fsd", L"fatfsd.dll"},
                                             {L"friendlyname", L"Serial Cable"}}));
  EXPECT_EQ(r.otherValues.Entries(), (Entries{{L"index", L"1 (0x1)"},
                                              {L"tsp", L"01 02"},
                                              {L"iclass", L"{A}"},
                                              {L"profile", L"Serial"}}));
  EXPECT_EQ(r.id, 1);
  EXPECT_EQ(r.key, L"Drivers\\BuiltIn\\Serial");
}

TEST(DeviceValues, TextByType) {
  // Raw bytes are given straight to the conversion, without a registry. Strings are UTF-16LE and
  // dwords little-endian, so 00 00 10 40 reads as 0x40100000. A multi-string shows its first
  // string only, and type 11 gives an empty text. The multi-string literal needs an explicit
  // length, as the wstring constructor would otherwise stop at the first zero.
  struct Case {
    ce::DWORD type;
    std::vector<std::uint8_t> data;
    const wchar_t* text;
  } const cases[] = {
      {ce::REG_NONE, {1, 2}, L"Null"},
      {ce::REG_SZ, ce::WideToUtf16Le(L"fatfsd.dll"), L"fatfsd.dll"},
      {ce::REG_EXPAND_SZ, ce::WideToUtf16Le(L"%windir%"), L"%windir%"},
      {ce::REG_MULTI_SZ, ce::WideToUtf16Le(std::wstring(L"one\0two\0", 8)), L"one"},
      {ce::REG_BINARY, {0x01, 0xA0, 0xFF}, L"01 A0 FF"},
      {ce::REG_BINARY, {}, L""},
      // Twenty bytes: the first sixteen are shown.
      {ce::REG_BINARY,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
       L"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"},
      {ce::REG_DWORD, {4, 0, 0, 0}, L"4 (0x4)"},
      {ce::REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, L"4294967295 (0xffffffff)"},
      {ce::REG_DWORD, {0x00, 0x00, 0x10, 0x40}, L"1074790400 (0x40100000)"},
      {11, {1, 0, 0, 0, 0, 0, 0, 0}, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ce::WideToUtf8(c.text));
    EXPECT_EQ(DeviceValueText(c.type, c.data), c.text);
  }
}

TEST(DeviceValues, DataBeyondTheReadBufferIsCut) {
  DriverRegistry drivers;
  // 200 characters are 400 bytes in UTF-16. The read stops at kDeviceValueBytes, which leaves half
  // as many characters; the value is cut and not dropped.
  const std::wstring longText(200, L'x');
  drivers.AddPrefixed(L"01", L"COM", L"COM1:", {Sz(L"Path", longText)});
  const DeviceTree tree = drivers.Collect();
  EXPECT_EQ(tree.records.front()->otherValues.Text(L"path"),
            std::wstring(kDeviceValueBytes / 2, L'x'));
}

TEST(DeviceIds, SubkeyNamesReadAsSignedDecimals) {
  // Reading skips blanks and tabs, takes one sign and then digits up to the first other character:
  // a space, a tab and -12x give -12. Without digits the result is 0, and numbers out of range are
  // clamped to INT_MAX or INT_MIN.
  const std::pair<const wchar_t*, int> cases[] = {
      {L"01", 1},
      {L"37", 37},
      {L" \t-12x", -12},
      {L"+7", 7},
      {L"-1", -1},
      {L"abc", 0},
      {L"", 0},
      {L"-", 0},
      {L"99999999999", INT_MAX},
      {L"-99999999999", INT_MIN},
      {L"2147483647", INT_MAX},
  };
  for (const auto& [name, id] : cases)
    EXPECT_EQ(DeviceIdFromKeyName(name), id) << ce::WideToUtf8(name);
}

// The first list holds the texts that were expanded before, the second the nodes of the new tree;
// the result has one flag per new node. Ports occurs twice, and only its first node, index 2, is
// expanded.
TEST(DeviceRefresh, ExpansionKeptByTextFirstOfEqualTextsOnly) {
  EXPECT_EQ(ExpandAgain({L"Ports", L"Modems"}, {L"Audio Devices", L"Modems", L"Ports", L"Ports"}),
            (std::vector<bool>{false, true, true, false}));
  // A remembered text without a node is ignored and does not carry over to another node.
  EXPECT_EQ(ExpandAgain({L"Gone"}, {L"Ports"}), std::vector<bool>{false});
  EXPECT_EQ(ExpandAgain({}, {L"Ports"}), std::vector<bool>{false});
}

}  // namespace
}  // namespace korvane::test
