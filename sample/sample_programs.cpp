/*
 * Turns one table of programs into PE files on the sample device and, at larger scales, into extra
 * copies of them. For each row BuildProgram fills a recipe: MakeVersion supplies the version
 * resource unless the row's quirk leaves it out, an icon follows when a colour is given, and
 * BuildPe makes the bytes, which are then padded to the row's size. WritePrograms passes the
 * result to the SampleContext with the last-write time, the storage kind and the creation time
 * from CreatedAt. The content comes from constant tables; no clock or random value enters here.
 */
#include "sample/sample_programs.h"

#include <cstdio>

#include "sample/pe_writer.h"

namespace kvgen::sample {
namespace {

// Both texts go into the version strings. The name also serves as the product name for makers that
// have no product text of their own in MakeVersion.
struct Company {
  const wchar_t* name;
  const wchar_t* copyright;
};

// The values index kCompanies, so the order here and the order of its rows must match. A new maker
// goes before kMakerCount, with its company row at the same position; without that row the
// pointers would be null, and MakeVersion builds strings from them.
enum Maker {
  kMicrosoft,
  kHp,
  kLumen,
  kTarnwell,
  kContoso,
  kContosoUpper,
  kFabrikam,
  kNorthwind,
  kAdventure,
  kBrellwick,
  kMakerCount
};

const Company kCompanies[kMakerCount] = {
    {L"Microsoft Corporation", L"\u00A9 Microsoft Corporation. All rights reserved."},
    {L"Hewlett-Packard Company",
     L"Copyright \u00A9 2003 Hewlett-Packard Development Company, L.P."},
    {L"Lumen Semiconductor, Inc.", L"Copyright \u00A9 2002-2003 Lumen Semiconductor, Inc."},
    {L"Tarnwell Wireless Systems", L"Copyright \u00A9 2003 Tarnwell Wireless Systems"},
    {L"Contoso Ltd.", L"Copyright \u00A9 2004 Contoso Ltd."},
    {L"CONTOSO LTD.", L"Copyright \u00A9 2004 Contoso Ltd."},
    {L"Fabrikam, Inc.", L"\u00A9 2003 Fabrikam, Inc. & partners"},
    {L"   ", L"(c) Northwind Traders"},
    {L"Adventure Works Cycles", L"Copyright \u00A9 2004 Adventure Works Cycles"},
    {L"Brellwick Software", L"Copyright \u00A9 2004 Brellwick Software"},
};

// How a file's version resource departs from the common layout.
enum class Quirk {
  kNone,
  kNoVersion,    // no RT_VERSION at all
  kNoCompany,    // StringFileInfo without a CompanyName
  kVarFirst,     // VarFileInfo before StringFileInfo (raw readers see no strings)
  kByteLengths,  // String lengths counted in bytes, as some third-party tools write them
  kTwoTables,    // an English and a German string table
  kEmptyLast,    // the table ends with an empty SpecialBuild
  kNoStrings,    // a version block with its fixed part only, no StringFileInfo
};

// One row describes one file completely. Rows with kNoVersion leave description and version empty,
// because MakeVersion is not called for them. An icon colour of 0 means no icon, so pure black
// cannot be used as a colour. The size is a target that only padding can reach: a file that is
// already larger keeps its own length.
struct Program {
  const wchar_t* path;
  Maker maker;
  const wchar_t* description;
  const wchar_t* version;  // "a.b.c.d"
  unsigned kb;             // file size in KB
  Storage storage;
  Quirk quirk;
  std::uint32_t icon;  // icon colour 0xRRGGBB, 0 for no icon
  Stamp modified;
};

// Short names for the storage kinds and the plain quirk keep the rows below narrow enough to read
// as a table.
constexpr Storage kRam = Storage::kRam;
constexpr Storage kRom = Storage::kRom;
constexpr Storage kMod = Storage::kRomModule;
constexpr Quirk kPlain = Quirk::kNone;

// The ROM image was built on one day; installed programs carry their own times.
constexpr Stamp kRomBuild{2003, 9, 11, 12, 0, 0};
// Each of these times stands for one installed package: its rows share the constant, and CreatedAt
// looks the constant up to find the time of installation. A new package needs a constant here and
// a pair there.
constexpr Stamp kBackupBuild{2004, 2, 17, 10, 30, 0};
constexpr Stamp kChartBuild{2003, 11, 4, 16, 5, 0};
constexpr Stamp kLedgerBuild{2004, 1, 9, 8, 45, 0};
constexpr Stamp kMapsBuild{2004, 3, 22, 14, 0, 0};
constexpr Stamp kSuiteBuild{2004, 5, 20, 11, 0, 0};
constexpr Stamp kUpdateBuild{2004, 4, 2, 9, 0, 0};

// Files are written in the order of the rows. The benchmark copies put all of them into one folder
// by file name alone, so a name may appear only once in the table, even where the folders differ.
// Whether a file is an EXE or a library follows from its extension, not from a field.
const Program kPrograms[] = {
    // Kernel, system processes and core libraries, executed in place.
    {L"\\Windows\\nk.exe", kMicrosoft, L"Windows CE Kernel", L"4.20.1081.0", 180, kMod, kPlain, 0,
     kRomBuild},
    {L"\\Windows\\filesys.exe", kMicrosoft, L"Object Store and File System", L"4.20.1081.0", 212,
     kMod, kPlain, 0, kRomBuild},
    {L"\\Windows\\device.exe", kMicrosoft, L"Device Manager", L"4.20.1081.0", 36, kMod, kPlain,
     0x4060A0, kRomBuild},
    {L"\\Windows\\gwes.exe", kMicrosoft, L"Graphics, Windowing and Events Subsystem",
     L"4.20.1081.0", 460, kMod, kPlain, 0, kRomBuild},
    {L"\\Windows\\services.exe", kMicrosoft, L"Services Host", L"4.20.1081.0", 24, kMod, kPlain, 0,
     kRomBuild},
    {L"\\Windows\\shell32.exe", kMicrosoft, L"Windows CE Shell", L"4.20.1081.0", 72, kMod, kPlain,
     0x2060C0, kRomBuild},
    {L"\\Windows\\connmgr.exe", kMicrosoft, L"Connection Manager", L"4.20.1081.0", 48, kMod, kPlain,
     0, kRomBuild},
    {L"\\Windows\\repllog.exe", kMicrosoft, L"ActiveSync Replication Log", L"4.20.1081.0", 52, kMod,
     kPlain, 0x30A030, kRomBuild},
    {L"\\Windows\\rapiclnt.exe", kMicrosoft, L"Remote API Client", L"4.20.1081.0", 28, kMod, kPlain,
     0, kRomBuild},
    {L"\\Windows\\srvtrust.exe", kMicrosoft, L"Trusted Service Host", L"4.20.1081.0", 12, kMod,
     kPlain, 0, kRomBuild},
    {L"\\Windows\\udp2tcp.exe", kMicrosoft, L"UDP to TCP Bridge", L"4.20.1081.0", 16, kMod, kPlain,
     0, kRomBuild},
    // Applications in ROM.
    {L"\\Windows\\poutlook.exe", kMicrosoft, L"Pocket Outlook", L"4.20.1081.0", 96, kRom, kPlain,
     0xD0A020, kRomBuild},
    {L"\\Windows\\tmail.exe", kMicrosoft, L"Inbox", L"4.20.1081.0", 304, kRom, kPlain, 0xE0C040,
     kRomBuild},
    {L"\\Windows\\calendar.exe", kMicrosoft, L"Calendar", L"4.20.1081.0", 356, kRom, kPlain,
     0xC03030, kRomBuild},
    {L"\\Windows\\addrbook.exe", kMicrosoft, L"Contacts", L"4.20.1081.0", 288, kRom, kPlain,
     0x3070C0, kRomBuild},
    {L"\\Windows\\tasks.exe", kMicrosoft, L"Tasks", L"4.20.1081.0", 188, kRom, kPlain, 0x40A040,
     kRomBuild},
    {L"\\Windows\\notes.exe", kMicrosoft, L"Notes", L"4.20.1081.0", 160, kRom, kPlain, 0xE0D060,
     kRomBuild},
    {L"\\Windows\\pword.exe", kMicrosoft, L"Pocket Word", L"4.20.1081.0", 420, kRom,
     Quirk::kTwoTables, 0x2050B0, kRomBuild},
    {L"\\Windows\\pxl.exe", kMicrosoft, L"Pocket Excel", L"4.20.1081.0", 480, kRom,
     Quirk::kTwoTables, 0x208040, kRomBuild},
    {L"\\Windows\\iexplore.exe", kMicrosoft, L"Pocket Internet Explorer", L"4.20.1081.0", 120, kRom,
     kPlain, 0x3080E0, kRomBuild},
    {L"\\Windows\\fexplore.exe", kMicrosoft, L"File Explorer", L"4.20.1081.0", 92, kRom, kPlain,
     0xE0B050, kRomBuild},
    {L"\\Windows\\ctlpnl.exe", kMicrosoft, L"Control Panel", L"4.20.1081.0", 20, kRom, kPlain,
     0x808080, kRomBuild},
    {L"\\Windows\\peghelp.exe", kMicrosoft, L"Help Viewer", L"4.20.1081.0", 44, kRom, kPlain,
     0x5050D0, kRomBuild},
    {L"\\Windows\\wmplayer.exe", kMicrosoft, L"Windows Media Player", L"9.0.0.3349", 640, kRom,
     Quirk::kEmptyLast, 0x2080D0, kRomBuild},
    {L"\\Windows\\msnmsgr.exe", kMicrosoft, L"MSN Messenger", L"4.20.1081.0", 256, kRom, kPlain,
     0x40C040, kRomBuild},
    {L"\\Windows\\calc.exe", kMicrosoft, L"Calculator", L"4.20.1081.0", 64, kRom, kPlain, 0x606060,
     kRomBuild},
    {L"\\Windows\\solitare.exe", kMicrosoft, L"Solitaire", L"4.20.1081.0", 84, kRom, kPlain,
     0x209020, kRomBuild},
    {L"\\Windows\\wceload.exe", kMicrosoft, L"Cabinet File Installer", L"4.20.1081.0", 56, kRom,
     kPlain, 0, kRomBuild},
    {L"\\Windows\\unload.exe", kMicrosoft, L"Application Uninstaller", L"4.20.1081.0", 20, kRom,
     kPlain, 0, kRomBuild},
    {L"\\Windows\\clock.exe", kMicrosoft, L"Clock and Alarms", L"4.20.1081.0", 40, kRom, kPlain,
     0x9060C0, kRomBuild},
    {L"\\Windows\\wlanmgr.exe", kHp, L"iPAQ Wireless", L"1.1.2.0", 132, kRom, kPlain, 0x0090D0,
     kRomBuild},
    {L"\\Windows\\hpbatt.exe", kHp, L"Battery Monitor", L"1.0.4.0", 36, kRom, Quirk::kNoCompany,
     0x60C020, kRomBuild},
    {L"\\Windows\\bttray.exe", kTarnwell, L"Bluetooth Tray", L"1.4.1.33", 76, kRom, kPlain,
     0x1040E0, kRomBuild},
    {L"\\Windows\\rnaapp.exe", kMicrosoft, L"Remote Networking", L"4.20.1081.0", 24, kRom,
     Quirk::kNoStrings, 0x4080C0, kRomBuild},
    // Core libraries.
    {L"\\Windows\\coredll.dll", kMicrosoft, L"Windows CE Core Library", L"4.20.1081.0", 492, kMod,
     kPlain, 0, kRomBuild},
    {L"\\Windows\\commctrl.dll", kMicrosoft, L"Common Controls Library", L"4.20.1081.0", 236, kMod,
     kPlain, 0, kRomBuild},
    {L"\\Windows\\aygshell.dll", kMicrosoft, L"Pocket PC Shell Library", L"4.20.1081.0", 188, kMod,
     kPlain, 0, kRomBuild},
    {L"\\Windows\\ole32.dll", kMicrosoft, L"Microsoft OLE for Windows CE", L"4.20.1081.0", 276,
     kMod, kPlain, 0, kRomBuild},
    {L"\\Windows\\oleaut32.dll", kMicrosoft, L"Microsoft OLE Automation", L"4.20.1081.0", 212, kMod,
     kPlain, 0, kRomBuild},
    {L"\\Windows\\ws2.dll", kMicrosoft, L"Winsock 2.0 Library", L"4.20.1081.0", 64, kMod, kPlain, 0,
     kRomBuild},
    {L"\\Windows\\winsock.dll", kMicrosoft, L"Winsock 1.1 Library", L"4.20.1081.0", 16, kMod,
     kPlain, 0, kRomBuild},
    {L"\\Windows\\wininet.dll", kMicrosoft, L"Internet Extensions for Windows CE", L"4.20.1081.0",
     180, kMod, kPlain, 0, kRomBuild},
    {L"\\Windows\\urlmon.dll", kMicrosoft, L"OLE32 Extensions for Windows CE", L"6.0.2800.1106",
     228, kMod, kPlain, 0, kRomBuild},
    {L"\\Windows\\iphlpapi.dll", kMicrosoft, L"IP Helper API", L"4.20.1081.0", 40, kMod, kPlain, 0,
     kRomBuild},
    {L"\\Windows\\toolhelp.dll", kMicrosoft, L"Tool Help Library", L"4.20.1081.0", 12, kMod, kPlain,
     0, kRomBuild},
    {L"\\Windows\\note_prj.dll", kMicrosoft, L"Project Notification Library", L"4.20.1081.0", 20,
     kMod, kPlain, 0, kRomBuild},
    {L"\\Windows\\ceshell.dll", kMicrosoft, L"Windows CE Shell Extensions", L"4.20.1081.0", 152,
     kMod, kPlain, 0x2060C0, kRomBuild},
    {L"\\Windows\\commdlg.dll", kMicrosoft, L"Common Dialogs Library", L"4.20.1081.0", 84, kMod,
     kPlain, 0, kRomBuild},
    {L"\\Windows\\htmlview.dll", kMicrosoft, L"HTML Viewer Control", L"4.20.1081.0", 340, kMod,
     kPlain, 0x3080E0, kRomBuild},
    {L"\\Windows\\mshtml.dll", kMicrosoft, L"HTML Rendering Engine", L"6.0.2800.1106", 612, kMod,
     kPlain, 0, kRomBuild},
    {L"\\Windows\\jscript.dll", kMicrosoft, L"Microsoft JScript", L"5.5.0.6330", 244, kMod, kPlain,
     0, kRomBuild},
    {L"\\Windows\\wmp.dll", kMicrosoft, L"Windows Media Player Control", L"9.0.0.3349", 372, kRom,
     kPlain, 0x2080D0, kRomBuild},
    {L"\\Windows\\cemapi.dll", kMicrosoft, L"Messaging API", L"4.20.1081.0", 116, kMod, kPlain, 0,
     kRomBuild},
    {L"\\Windows\\pimstore.dll", kMicrosoft, L"Pocket Outlook Object Model", L"4.20.1081.0", 164,
     kMod, kPlain, 0, kRomBuild},
    {L"\\Windows\\cplmain.cpl", kMicrosoft, L"Control Panel Applets", L"4.20.1081.0", 148, kRom,
     kPlain, 0x808080, kRomBuild},
    // Drivers.
    {L"\\Windows\\serial.dll", kMicrosoft, L"Serial Port Driver", L"4.20.1081.0", 28, kMod, kPlain,
     0, kRomBuild},
    {L"\\Windows\\ircomm.dll", kMicrosoft, L"IrCOMM Virtual Serial Port", L"4.20.1081.0", 24, kMod,
     kPlain, 0, kRomBuild},
    {L"\\Windows\\irdastk.dll", kMicrosoft, L"IrDA Protocol Stack", L"4.20.1081.0", 96, kMod,
     kPlain, 0, kRomBuild},
    {L"\\Windows\\wavedev.dll", kHp, L"Audio Codec Driver", L"1.0.2.0", 32, kMod, kPlain, 0,
     kRomBuild},
    {L"\\Windows\\waveapi.dll", kMicrosoft, L"Wave API Manager", L"4.20.1081.0", 40, kMod, kPlain,
     0, kRomBuild},
    {L"\\Windows\\gsm610.dll", kMicrosoft, L"GSM 6.10 Audio Codec", L"4.20.1081.0", 20, kMod,
     kPlain, 0, kRomBuild},
    {L"\\Windows\\imaadpcm.dll", kMicrosoft, L"IMA ADPCM Audio Codec", L"4.20.1081.0", 16, kMod,
     kPlain, 0, kRomBuild},
    {L"\\Windows\\tapi.dll", kMicrosoft, L"Telephony API", L"4.20.1081.0", 68, kMod, kPlain, 0,
     kRomBuild},
    {L"\\Windows\\unimodem.dll", kMicrosoft, L"Unimodem Service Provider", L"4.20.1081.0", 60, kMod,
     kPlain, 0, kRomBuild},
    {L"\\Windows\\pcmcia.dll", kMicrosoft, L"PC Card Services", L"4.20.1081.0", 44, kMod, kPlain, 0,
     kRomBuild},
    {L"\\Windows\\regenum.dll", kMicrosoft, L"Registry Enumerator", L"4.20.1081.0", 12, kMod,
     kPlain, 0, kRomBuild},
    {L"\\Windows\\ndis.dll", kMicrosoft, L"NDIS Wrapper", L"4.20.1081.0", 104, kMod, kPlain, 0,
     kRomBuild},
    {L"\\Windows\\ndisuio.dll", kMicrosoft, L"NDIS User-mode I/O Protocol", L"4.20.1081.0", 20,
     kMod, kPlain, 0, kRomBuild},
    {L"\\Windows\\ne2000.dll", kMicrosoft, L"NE2000 Compatible Ethernet Driver", L"4.20.1081.0", 28,
     kMod, kPlain, 0, kRomBuild},
    {L"\\Windows\\ethman.dll", kMicrosoft, L"Ethernet Manager", L"4.20.1081.0", 24, kMod, kPlain, 0,
     kRomBuild},
    {L"\\Windows\\zcfgsvc.dll", kMicrosoft, L"Wireless Zero Configuration", L"4.20.1081.0", 88,
     kMod, kPlain, 0, kRomBuild},
    {L"\\Windows\\sdbus.dll", kMicrosoft, L"SD Bus Driver", L"4.20.1081.0", 52, kMod, kPlain, 0,
     kRomBuild},
    {L"\\Windows\\sdmemory.dll", kMicrosoft, L"SD Memory Card Driver", L"4.20.1081.0", 28, kMod,
     kPlain, 0, kRomBuild},
    {L"\\Windows\\atadisk.dll", kMicrosoft, L"ATA Disk Driver", L"4.20.1081.0", 24, kMod, kPlain, 0,
     kRomBuild},
    {L"\\Windows\\fatfsd.dll", kMicrosoft, L"FAT File System Driver", L"4.20.1081.0", 92, kMod,
     kPlain, 0, kRomBuild},
    {L"\\Windows\\ohci2.dll", kMicrosoft, L"USB OHCI Host Controller", L"4.20.1081.0", 36, kMod,
     kPlain, 0, kRomBuild},
    {L"\\Windows\\sipdrv.dll", kMicrosoft, L"Input Panel Driver", L"4.20.1081.0", 16, kMod, kPlain,
     0, kRomBuild},
    {L"\\Windows\\backlight.dll", kHp, L"Backlight Driver", L"1.0.1.0", 12, kMod, kPlain, 0,
     kRomBuild},
    {L"\\Windows\\battdrvr.dll", kHp, L"Battery Driver", L"1.0.3.0", 16, kMod, kPlain, 0,
     kRomBuild},
    {L"\\Windows\\psm.dll", kHp, L"iPAQ File Store", L"1.0.0.12", 44, kMod, kPlain, 0, kRomBuild},
    {L"\\Windows\\hpgpio.dll", kHp, L"GPIO Driver", L"1.0.0.3", 12, kMod, kPlain, 0, kRomBuild},
    {L"\\Windows\\acx100.dll", kLumen, L"802.11b WLAN Miniport Driver", L"2.3.0.41", 156, kMod,
     Quirk::kByteLengths, 0, kRomBuild},
    {L"\\Windows\\btcsr.dll", kTarnwell, L"Bluetooth HCI Transport", L"1.4.1.33", 64, kMod, kPlain,
     0, kRomBuild},
    {L"\\Windows\\btpan.dll", kTarnwell, L"Bluetooth Personal Area Network", L"1.4.1.33", 48, kMod,
     kPlain, 0, kRomBuild},
    {L"\\Windows\\btcomm.dll", kTarnwell, L"Bluetooth Virtual Serial Port", L"1.4.1.33", 32, kMod,
     kPlain, 0, kRomBuild},
    {L"\\Windows\\atmelwlan.dll", kMicrosoft, L"", L"", 40, kRom, Quirk::kNoVersion, 0, kRomBuild},
    {L"\\Windows\\iPAQUtil.dll", kHp, L"iPAQ Utility Library", L"1.2.0.7", 24, kRom, kPlain, 0,
     kRomBuild},
    {L"\\Windows\\hpskins.dll", kHp, L"Today Screen Themes", L"1.0.0.9", 68, kRom, Quirk::kVarFirst,
     0, kRomBuild},
    // Installed in RAM: updates, third-party software, the storage card.
    {L"\\Windows\\netcfupd.dll", kMicrosoft, L"Network Configuration Update", L"4.20.1081.7", 20,
     kRam, kPlain, 0, kUpdateBuild},
    {L"\\Windows\\cbkshare.dll", kContoso, L"Contoso Shared Components", L"2.1.0.4", 36, kRam,
     kPlain, 0, kBackupBuild},
    {L"\\setup.dll", kFabrikam, L"Fabrikam Setup Helper", L"1.0.0.2", 8, kRam, kPlain, 0,
     kChartBuild},
    {L"\\Program Files\\Contoso Backup\\backup.exe", kContoso, L"Contoso Backup", L"2.1.0.4", 144,
     kRam, kPlain, 0x1060A0, kBackupBuild},
    {L"\\Program Files\\Contoso Backup\\cbkview.exe", kContosoUpper, L"Backup Viewer", L"2.1.0.4",
     60, kRam, kPlain, 0x1060A0, kBackupBuild},
    {L"\\Program Files\\Contoso Backup\\cbkext.dll", kContoso, L"Contoso Backup Shell Extension",
     L"2.1.0.4", 28, kRam, kPlain, 0, kBackupBuild},
    {L"\\Program Files\\Contoso Backup\\cbkcore.dll", kContoso, L"Contoso Backup Engine",
     L"2.1.0.4", 96, kRam, kPlain, 0, kBackupBuild},
    {L"\\Program Files\\Fabrikam\\Chart\\fchart.dll", kFabrikam, L"Fabrikam Chart Control",
     L"3.0.1.12", 84, kRam, kPlain, 0xC06000, kChartBuild},
    {L"\\Program Files\\Fabrikam\\Chart\\fgrid.dll", kFabrikam, L"Fabrikam Grid Control",
     L"3.0.1.12", 60, kRam, kPlain, 0x00A0A0, kChartBuild},
    {L"\\Program Files\\Fabrikam\\Chart\\chartdemo.exe", kFabrikam, L"Chart Demo", L"3.0.1.12", 48,
     kRam, kPlain, 0xC06000, kChartBuild},
    {L"\\Program Files\\Fabrikam\\Tools & Samples\\fsample.exe", kFabrikam, L"Chart Samples",
     L"3.0.1.12", 24, kRam, kPlain, 0xC06000, kChartBuild},
    {L"\\Program Files\\Northwind\\Ledger\\ledger.exe", kNorthwind, L"Pocket Ledger", L"1.5.0.0",
     112, kRam, kPlain, 0x808000, kLedgerBuild},
    {L"\\Program Files\\Northwind\\Ledger\\ledgersync.exe", kNorthwind, L"", L"", 20, kRam,
     Quirk::kNoVersion, 0, kLedgerBuild},
    {L"\\Program Files\\Northwind\\Ledger\\nwcore.dll", kNorthwind, L"", L"", 32, kRam,
     Quirk::kNoVersion, 0, kLedgerBuild},
    {L"\\Program Files\\Northwind\\Ledger\\nwtick.ocx", kNorthwind, L"Ticker Control", L"1.5.0.0",
     16, kRam, Quirk::kNoCompany, 0x808000, kLedgerBuild},
    {L"\\Program Files\\Korvane\\korvane.exe", kBrellwick, L"Korvane", L"4.0.0.0", 412, kRam,
     kPlain, 0x2040A0, kSuiteBuild},
    {L"\\Program Files\\Korvane\\quorra.exe", kBrellwick, L"Vell Device Manager", L"1.0.0.0", 64,
     kRam, kPlain, 0x2040A0, kSuiteBuild},
    {L"\\Storage Card\\Program Files\\Maps\\awmaps.exe", kAdventure, L"Trail Maps", L"1.2.0.0", 188,
     kRam, kPlain, 0x30A060, kMapsBuild},
    {L"\\Storage Card\\Program Files\\Maps\\awmaps.dll", kAdventure, L"Trail Maps Renderer",
     L"1.2.0.0", 128, kRam, kPlain, 0, kMapsBuild},
    {L"\\Storage Card\\Program Files\\Maps\\awgps.dll", kAdventure, L"GPS Receiver Support",
     L"1.2.0.0", 40, kRam, Quirk::kNoVersion, 0, kMapsBuild},
};

// Splits a dotted version into exactly four 16-bit numbers: "4.20.1081.0" gives 4, 20, 1081 and 0.
// Missing parts become 0, so "9.0" gives 9, 0, 0, 0 and an empty text gives four zeros; parts
// after the fourth are dropped. Characters other than digits and dots are skipped. A number above
// 65535 keeps only its low 16 bits.
std::vector<std::uint16_t> VersionParts(const std::wstring& text) {
  std::vector<std::uint16_t> parts;
  unsigned value = 0;
  bool any = false;
  for (wchar_t c : text) {
    if (c >= L'0' && c <= L'9') {
      value = value * 10 + static_cast<unsigned>(c - L'0');
      any = true;
    } else if (c == L'.') {
      // A dot closes a part even when no digit came before it, so "1..2" counts the gap as a zero
      // and gives 1, 0, 2, 0.
      parts.push_back(static_cast<std::uint16_t>(value));
      value = 0;
      any = false;
    }
  }
  // The last number has no dot after it and is added here. The flag separates a real trailing
  // number, including 0, from a text that ended with a dot or was empty.
  if (any) parts.push_back(static_cast<std::uint16_t>(value));
  // This both fills up and cuts off, and MakeVersion relies on it when it reads four entries
  // without checking the size.
  parts.resize(4, 0);
  return parts;
}

// For "\setup.dll" the last backslash is at position 0 and the rest is "setup.dll". Without any
// backslash, npos + 1 wraps to 0 and the whole text is returned.
std::wstring FileName(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

// The length test runs first because the subtraction would wrap for a shorter path. It also means
// that a bare ".exe" does not count. Case is ignored, so "TOOL.EXE" would count as well.
bool IsExe(const std::wstring& path) {
  return path.size() > 4 &&
         ce::EqualsNoCase(std::wstring_view(path).substr(path.size() - 4), L".exe");
}

// Builds the version resource of one row in two parts: fixed numbers from the version text, the
// extension and the file time, and string tables from the maker and the description. The quirk
// then adds, removes or rearranges pieces. BuildProgram does not call this for kNoVersion, so that
// case is not handled here.
VersionResource MakeVersion(const Program& p) {
  const Company& company = kCompanies[p.maker];
  const std::wstring name = FileName(p.path);
  std::wstring product = company.name;
  // Microsoft and HP files name the platform as their product. The other makers keep the company
  // name from above, so a Northwind file also has three spaces as its product name.
  if (p.maker == kMicrosoft) product = L"Microsoft\u00AE Windows\u00AE CE";
  if (p.maker == kHp) product = L"iPAQ Pocket PC";

  VersionResource v;
  const auto parts = VersionParts(p.version);
  // File and product version are set to the same four numbers; the matching strings below take the
  // version text unchanged.
  for (int i = 0; i < 4; ++i) v.file_version[i] = v.product_version[i] = parts[i];
  // These are the standard Windows file types, 1 for an application and 2 for a library. Control
  // panel applets and .ocx controls are libraries too and get 2.
  v.file_type = IsExe(p.path) ? 1 : 2;
  // The date inside the resource equals the last-write time the file receives, so a reader may
  // compare the two.
  v.file_date = ToFileTime(p.modified).Value();

  VersionStringTable table;
  // The entry is left out altogether here, which is a different case from Northwind's company
  // name, where the entry exists but holds only spaces.
  if (p.quirk != Quirk::kNoCompany) table.strings.push_back({L"CompanyName", company.name});
  table.strings.push_back({L"FileDescription", p.description});
  table.strings.push_back({L"FileVersion", p.version});
  // The internal name is the file name up to its last dot, so "iPAQUtil.dll" becomes "iPAQUtil"
  // with its case kept.
  table.strings.push_back({L"InternalName", name.substr(0, name.rfind(L'.'))});
  table.strings.push_back({L"LegalCopyright", company.copyright});
  table.strings.push_back({L"OriginalFilename", name});
  table.strings.push_back({L"ProductName", product});
  table.strings.push_back({L"ProductVersion", p.version});
  // The empty string must remain the last entry of the table, as that is the case this quirk
  // provides. Add further common strings above this block.
  if (p.quirk == Quirk::kEmptyLast) {
    table.strings.push_back({L"Comments", L"Plays audio and video files."});
    table.strings.push_back({L"SpecialBuild", L""});
  }
  // The table is dropped only here, after it has been filled. The fixed numbers set earlier stay,
  // so such a file still has a version but no texts.
  if (p.quirk != Quirk::kNoStrings) v.string_tables.push_back(table);
  if (p.quirk == Quirk::kTwoTables) {
    VersionStringTable german = table;
    german.key = L"040704B0";
    for (auto& s : german.strings) {
      if (s.key == L"LegalCopyright")
        s.value = L"\u00A9 Microsoft Corporation. Alle Rechte vorbehalten.";
    }
    v.string_tables.push_back(german);
    // This pair repeats the table key as numbers: "0407" is the language and "04B0" the code page.
    // A reader uses the pair to find the table, so both must change together.
    v.translations.push_back({0x0407, 0x04B0});
  }
  // The last two quirks leave the strings as they are and only set flags for the layout of the
  // resource, so the expected texts are the same as for a plain row.
  v.var_file_info_first = p.quirk == Quirk::kVarFirst;
  v.string_value_length_in_bytes = p.quirk == Quirk::kByteLengths;
  return v;
}

// `padded`: grown to the table's size; copies for benchmarks stay small.
std::vector<std::uint8_t> BuildProgram(const Program& p, bool padded) {
#ifndef __clang__
#pragma GCC diagnostic push
  // GCC 12 at -O3 takes the recipe's constant default bytes for unset ones.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
  PeRecipe recipe;
#ifndef __clang__
#pragma GCC diagnostic pop
#endif
  // The same extension test sets the file type in MakeVersion, so the PE header and the version
  // resource agree on what the file is.
  recipe.dll = !IsExe(p.path);
  // For kNoVersion the list stays empty, which gives a file without any version resource rather
  // than one with blank fields.
  if (p.quirk != Quirk::kNoVersion) recipe.versions.push_back(MakeVersion(p));
  if (p.icon != 0) {
    IconGroup icon;
    // Every program with an icon has a single group with the same id; only the colour differs
    // between programs.
    icon.group_id = 101;
    icon.colour = p.icon;
    icon.pattern = IconPattern::kFramed;
    recipe.icons.push_back(icon);
  }
  std::vector<std::uint8_t> bytes = BuildPe(recipe);
  // The files are padded to a plausible size; the padding is an overlay
  // after the last section, which loaders and version readers ignore.
  const std::size_t target = std::size_t{p.kb} * 1024;
  // Padding can only enlarge the file: nk.exe with its 180 KB ends at 184320 bytes, while a file
  // already past its target is left alone. Cutting it would destroy section data.
  if (padded && bytes.size() < target) bytes.resize(target, 0);
  return bytes;
}

// All six parts must agree, down to the second. A row whose time is even one second off its
// package's constant would not be recognised by CreatedAt.
bool Same(const Stamp& a, const Stamp& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

// Installed files keep their build time as the last write and get the time
// of installation as their creation, as the cabinet installer leaves them.
Stamp CreatedAt(const Program& p) {
  // ROM files and ROM modules were never installed, so they are created and modified at the same
  // moment.
  if (p.storage != Storage::kRam) return p.modified;
  // The keys are the build constants themselves, so changing a constant keeps the match. Each
  // installation time should stay later than its build time.
  const std::pair<Stamp, Stamp> kInstalled[] = {
      {kBackupBuild, {2004, 2, 20, 18, 40, 0}}, {kChartBuild, {2003, 12, 2, 9, 5, 0}},
      {kLedgerBuild, {2004, 1, 12, 21, 15, 0}}, {kMapsBuild, {2004, 3, 28, 12, 30, 0}},
      {kSuiteBuild, {2004, 5, 24, 20, 0, 0}},   {kUpdateBuild, {2004, 4, 5, 19, 10, 0}},
  };
  for (const auto& [build, installed] : kInstalled) {
    if (Same(build, p.modified)) return installed;
  }
  // A RAM file whose build time has no pair falls back to its last-write time instead of failing,
  // so a forgotten pair shows up only as two equal times.
  return p.modified;
}

}  // namespace

// Unlike the helpers above, this one is visible outside this source, so other code can name the
// same folders without repeating the pattern. Copy 2 gives "\Program Files\Sample Copy 02";
// numbers from 100 on simply take more digits. The result has no backslash at the end, so the
// caller adds one before the file name.
std::wstring ScaleCopyFolder(int copy) {
  wchar_t buf[64];
  std::swprintf(buf, 64, L"\\Program Files\\Sample Copy %02d", copy);
  return buf;
}

// Writes the full set first, padded and with its real paths, storage and creation times, and then
// the benchmark copies. The first part does not depend on the scale, so the well-known programs
// are the same in every image.
void WritePrograms(SampleContext& ctx) {
  for (const Program& p : kPrograms) {
    ctx.WriteFile(p.path, BuildProgram(p, true), p.modified, p.storage, CreatedAt(p));
  }
  // Copies for benchmarks carry the same resources without the padding, in
  // RAM folders of their own, one per copy, so large scales stay small on disk.
  if (ctx.Scale() < 2) return;
  // The unpadded bytes are the same for all copies, so each program is built once here and then
  // reused. At a scale of 50 this saves 48 of 49 builds per program, at the cost of holding the
  // whole small set in memory.
  std::vector<std::vector<std::uint8_t>> small;
  for (const Program& p : kPrograms) small.push_back(BuildProgram(p, false));
  // Counting starts at 2 because the set written above is the first one; a scale of 3 therefore
  // adds two folders.
  for (int copy = 2; copy <= ctx.Scale(); ++copy) {
    const std::wstring folder = ScaleCopyFolder(copy);
    // This index walks through the prepared bytes in step with the table. Both loops must visit
    // the rows in the same order and skip none, or a file would get another program's content.
    std::size_t row = 0;
    for (const Program& p : kPrograms) {
      // Copies of ROM programs are written as RAM files too, since they sit in an ordinary folder.
      // They keep the build time of their row, but no installation time is passed for them.
      ctx.WriteFile(folder + L"\\" + FileName(p.path), small[row++], p.modified, Storage::kRam);
    }
  }
}

}  // namespace kvgen::sample
