// The suite's command, control and timer numbers. These are the suite's own
// identifiers; the UI layer maps them to toolkit ids in one table.
#pragma once

namespace korvane {

namespace cmd {
inline constexpr int kExit = 32774;
inline constexpr int kMainMenu = 32775;
inline constexpr int kRefresh = 32776;
inline constexpr int kProperties = 32778;
inline constexpr int kOptions = 32779;
inline constexpr int kCustomize = 32780;
inline constexpr int kGoBack = 32781;  // toolbar "Go back to Main Menu"
inline constexpr int kSave = 32782;
inline constexpr int kOpen = 32783;
inline constexpr int kActiveX = 32784;
inline constexpr int kPower = 32785;
inline constexpr int kSystemInfo = 32790;
inline constexpr int kTaskManager = 32793;
inline constexpr int kDatabases = 32794;
inline constexpr int kMemory = 32795;
inline constexpr int kMediaFiles = 32798;
inline constexpr int kStorageCard = 32800;
inline constexpr int kNetwork = 32804;
inline constexpr int kAppFiles = 32805;
inline constexpr int kHelp = 32806;
inline constexpr int kDlls = 32810;
inline constexpr int kDeviceManager = 32811;
inline constexpr int kInstalledSoftware = 32812;
inline constexpr int kInternetOption = 32813;
inline constexpr int kViewValues = 32822;
inline constexpr int kViewKeys = 32823;
inline constexpr int kViewBoth = 32824;
inline constexpr int kChangeView = 32828;
inline constexpr int kViewAsList = 32832;
inline constexpr int kViewAsIcon = 32833;
inline constexpr int kUpLevel = 32834;
inline constexpr int kFind = 32840;          // Tools: Find across the modules
inline constexpr int kSwitchDevice = 32850;  // File: the host device <-> the device image
inline constexpr int kAbout = 57664;
}  // namespace cmd

// Child windows of the frame and the host.
namespace ctl {
inline constexpr int kBandContainer = 59396;
inline constexpr int kFirstPane = 59648;  // the host inside the frame
inline constexpr int kLauncherList = 9990;
inline constexpr int kTabStrip = 9991;
inline constexpr int kOk = 1046;
inline constexpr int kCancel = 1039;
inline constexpr int kYes = 1062;
inline constexpr int kNo = 1061;
}  // namespace ctl

namespace timer {
inline constexpr int kDeviceQuiet = 9700;  // frame: five quiet seconds after a device change
inline constexpr int kAutoRefresh = 9999;  // host: live modules
inline constexpr int kIntervalMs = 5000;
}  // namespace timer

// Menu, toolbar, bitmap and icon resources.
namespace res {
inline constexpr int kMainMenu = 128;
inline constexpr int kMainToolbar = 128;
inline constexpr int kAppIcon = 128;
inline constexpr int kViewKeysMenu = 161;
inline constexpr int kLauncherViewMenu = 162;
inline constexpr int kSplashTemplate = 149;
inline constexpr int kLogoBitmap = 171;
inline constexpr int kSeparatorBitmap = 119;
inline constexpr int kSharedSmallBitmap = 136;  // 19 images, 16x16, green transparent
inline constexpr int kLauncherSmallBitmap = 147;
inline constexpr int kLauncherLargeBitmap = 163;
inline constexpr int kMemoryIcon = 173;
inline constexpr int kBatteryIcon = 174;     // the Power page's battery groups
inline constexpr int kPlugIcon = 175;        // on external power
inline constexpr int kChargingBitmap = 186;  // in place of the main battery's percentage
inline constexpr int kDatabaseIcon = 178;    // the database Properties dialog
}  // namespace res

}  // namespace korvane
