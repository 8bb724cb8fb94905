// The viewer's string table and the numbers its resources are known by.
#pragma once

#include <string>

namespace quorra {

namespace ids {
inline constexpr int kAppTitle = 1;
inline constexpr int kWindowClass = 3;
inline constexpr int kAudioDevices = 302;
inline constexpr int kAudioCodecs = 303;
inline constexpr int kPortsCom = 304;
inline constexpr int kNetworkAdapters = 306;
inline constexpr int kDiskDrives = 307;
inline constexpr int kOtherDevices = 308;
inline constexpr int kStandardInputPanel = 309;
inline constexpr int kSerialPort = 310;
inline constexpr int kStandardModem = 311;
inline constexpr int kStandardInfrared = 312;
inline constexpr int kUnknownSerialDevice = 313;
inline constexpr int kWaveAudioDevice = 314;
inline constexpr int kWaveApiManager = 315;
inline constexpr int kStandardDiskDrive = 316;
inline constexpr int kNetworkAdapter = 317;
inline constexpr int kOtherDevice = 318;
inline constexpr int kSerialPorts = 319;
inline constexpr int kModemsType = 320;
inline constexpr int kInfraredAdapters = 321;
inline constexpr int kUnknownSerialDevices = 322;
inline constexpr int kModems = 323;
inline constexpr int kInfraredDevices = 324;
inline constexpr int kExternalModem = 325;
inline constexpr int kScsiDiskDrive = 326;
inline constexpr int kView = 40007;
inline constexpr int kDeviceIds = 40008;
inline constexpr int kSockets = 40009;
inline constexpr int kPcmcia = 40011;
inline constexpr int kBuiltIn = 40012;
inline constexpr int kInputPanels = 40013;
inline constexpr int kStandardSystem = 40014;
}  // namespace ids

// The commands of the menu bar, the accelerators and the tree.
namespace cmd {
inline constexpr int kExit = 1;
inline constexpr int kRefresh = 40002;
inline constexpr int kProperties = 40003;
inline constexpr int kAbout = 40004;
inline constexpr int kByType = 40014;
inline constexpr int kByConnection = 40015;
inline constexpr int kResources = 40016;
inline constexpr int kViewMenu = 40017;
}  // namespace cmd

// Texts the program shows outside the string table.
inline constexpr const wchar_t* kNoPropertiesText =
    L"This application is not able to display properties for this device yet.";
inline constexpr const wchar_t* kErrorCaption = L"Error";
inline constexpr const wchar_t* kHelpProgram = L"peghelp.exe";
inline constexpr const wchar_t* kMainHelpTopic = L"file:quorra.htm#MAIN_CONTENTS";
inline constexpr const wchar_t* kPropertiesHelpTopic = L"file:quorra.htm#properties";

// The text of string `id`, or an empty string when the table has none.
std::wstring LoadQuorraString(int id);

}  // namespace quorra
