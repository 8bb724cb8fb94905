// The Network Settings report: every connection with its type, name, speed
// and TCP/IP settings, as an HTML page of small tables or as XML rows.
#pragma once

#include <string>

#include "modules/system/network_adapters.h"

namespace korvane {

inline constexpr const wchar_t* kNetworkReportTitle = L"Network Settings";

// The whole report of `list` in `format` (0 HTML, 1 XML) under `title`.
// Every value from the device is escaped, so a name with markup in it
// cannot break the document.
std::wstring NetworkReportText(const NetAdapterList& list, int format, const std::wstring& title);

}  // namespace korvane
