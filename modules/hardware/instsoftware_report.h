// The two reports of the Installed Software module: the short one is the
// list itself; the detailed one adds, for every program whose uninstall
// log is there, a table of what the log records, read when the report is
// made. Both walk the rows in the order the list shows them.
#pragma once

#include <string>

namespace korvane {

struct InstalledSoftwareList;

std::wstring InstalledShortReport(const InstalledSoftwareList& list, int format,
                                  const std::wstring& title);
std::wstring InstalledDetailedReport(const InstalledSoftwareList& list, int format,
                                     const std::wstring& title);

}  // namespace korvane
