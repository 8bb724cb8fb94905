// Opening files, folders, programs, Control Panel applets and help through
// the device shell, and the error box for platform failures.
#pragma once

#include <string>
#include <vector>

namespace korvane {

// The calling thread's last error as the system's message, caption "Error".
void ShowLastError();

// The shell's "open" verb. With `explorer` the file explorer is opened on
// `file` (a folder or a file). On this desktop a device file or folder opens
// its host counterpart; programs the desktop does not have are shown as what
// the handheld would run. Failures show the last error. True on success.
bool ShellOpen(const std::wstring& file, const std::wstring& parameters, bool explorer);

// "\windows\ctlpnl.exe" with "\windows\cplmain.cpl,<applet>[,<tab>]";
// tab -1 for none.
bool OpenControlPanel(int applet, int tab);

// The help viewer on the suite's contents page.
void LaunchHelp();

// The system small-icon list in index order: each kind's name and the
// desktop theme icon to draw it with.
struct SystemIconArt {
  std::string name;
  std::string themeIcon;
};
std::vector<SystemIconArt> SystemIconArtwork();

}  // namespace korvane
