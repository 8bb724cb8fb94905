// The sample device: a Pocket PC 2003 handheld written as a device image
// (registry.reg, device.json, fs/). Its content gives every module of the
// suite something to show. Generation is deterministic: the same options
// write the same bytes and the same file times.
//
// What tests and demos can rely on (device name "Halden_PPC"):
// - Programs: 65 libraries (.dll, .cpl, .ocx) and 42 EXEs, ARM PE files.
//   \Windows is mostly ROM (ROM modules: nk.exe, coredll.dll, drivers; in
//   ROM only: applications, iPAQUtil.dll, wmp.dll); RAM programs live in
//   \Program Files, \Storage Card\Program Files and \setup.dll (root).
//   No version resource: atmelwlan.dll, nwcore.dll, ledgersync.exe,
//   awgps.dll; VarFileInfo first: hpskins.dll; String lengths in bytes:
//   acx100.dll; company "   ": Northwind files; "Contoso Ltd." beside
//   "CONTOSO LTD."; two string tables: pword.exe, pxl.exe.
// - Classes: controls with full-path, bare-name (wmp.dll) and missing
//   (sigpad.ocx) servers, one without server, one without name, and plain
//   classes; "Zeta Signature Pad" and "alpha Ticker Control" for sorting.
// - Drivers\Active: every class of both device managers, a lower-case
//   "com" prefix, drivers filed by DLL without name, a driver key that is
//   missing (CameraSleeve), an entry without "Key", a PC Card with "Sckt",
//   a 20-byte binary value, multi-string IClass values; two ExtModems, one
//   without FriendlyName.
// - Software\Apps: five programs with logs (files missing on purpose:
//   backup.log, ledger.bak, nwrt.dll) and one key without InstlDirCnt.
// - Task switch list with arguments, a bare name, a missing program and a
//   blank entry; StartUp shortcuts with and without existing targets and
//   desktop.ini; \Windows\m_Power.lnk in ROM.
// - Media under \My Documents (names with "é" and with "Ō"), ROM pictures
//   and sounds in \Windows, and the card; a program in a folder with "&"; browser cache, history
//   and cookies under \Windows\Profiles\guest whose index.dat files are read-only (they stay when
//   the cache is cleared).
// - device.json: 23 processes (protected system ones, one that cannot be
//   opened, windows that close on request and one that does not, a window
//   without title, two visible windows in pword.exe, a module without path,
//   korvane.exe as the calling process), two adapters (DHCP and static),
//   one card, eleven databases and two volumes, the maker's library with one
//   failing function.
#pragma once

#include <filesystem>
#include <string>

namespace kvgen {

struct SampleOptions {
  // Multiplies programs, libraries, classes, drivers, processes and media
  // files by about this factor (for benchmarks); at least 1.
  int scale = 1;
};

// Writes the image into `dir`, which must be missing or empty (an existing
// folder with anything in it is refused, so no user folder is clobbered).
// On failure fills *error and returns false; what was written so far stays.
bool WriteSampleImage(const std::filesystem::path& dir, const SampleOptions& options,
                      std::string* error);

// True when `dir` holds registry.reg and device.json.
bool LooksLikeImage(const std::filesystem::path& dir);

}  // namespace kvgen
