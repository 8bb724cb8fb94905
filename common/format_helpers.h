// Small formatting helpers used all over the suite.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// "1023 bytes", "1 KB", "1.5 KB", "1.50 MB": KB below 1 MB, MB above it
// (MB is the largest unit, so 6 GiB reads "6144 MB"). Whole values drop the
// decimals. Counts are 64-bit so totals above 4 GiB stay right.
std::wstring FormatSize(std::uint64_t bytes, int decimals);

// `value` with `decimals` decimals and a "." whatever the process locale is
// (the toolkit switches to the user's locale at start-up).
std::wstring FormatFixed(double value, int decimals);
// Reads a number written by FormatFixed; 0 for anything else.
double ParseFixed(const std::wstring& text);

// Appends "\" unless the path already ends with one.
void EnsureTrailingBackslash(std::wstring& path);

// The command line for the Control Panel: "\windows\cplmain.cpl,4" or, with
// a tab, "\windows\cplmain.cpl,4,2".
std::wstring ControlPanelParameters(int applet, int tab);

inline constexpr const wchar_t* kControlPanelProgram = L"\\windows\\ctlpnl.exe";
inline constexpr const wchar_t* kFileExplorerProgram = L"\\windows\\fexplore.exe";
inline constexpr const wchar_t* kBrowserProgram = L"\\windows\\iexplore.exe";
inline constexpr const wchar_t* kHelpProgram = L"Peghelp.exe";
inline constexpr const wchar_t* kHelpTopic = L"file:korvhelp.htm#Main_Contents";

// The width the last column needs so the columns fill `clientWidth`; the
// current width when they already do.
int StretchedLastColumnWidth(const std::vector<int>& widths, int clientWidth);

}  // namespace korvane
