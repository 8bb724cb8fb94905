// A module's report through its descriptor: the one path by which the
// page's Save and korvane-report turn the module's records into text.
#pragma once

#include <string>

#include "framework/module_descriptor.h"

namespace korvane {

// The report text of `records`; an empty `title` takes the module's own
// title, and `title` receives the title used.
std::wstring ModuleReportText(const ModuleReport& report, const ModuleRecords& records, int format,
                              std::wstring& title);

// The same text handed to `out` in pieces (through the module's `put` when
// it has one).
void PutModuleReport(const ModuleReport& report, const ModuleRecords& records, int format,
                     std::wstring& title, ReportSink& out);

// A page's SaveReport: the text written to the device path `path` with
// SaveReportFile (which asks before replacing a file), with personal data
// replaced while a ScopedRedaction asks for it. False for a module whose
// report is not built, or when the asked redaction cannot be made.
bool SaveModuleReport(const ModuleReport& report, const ModuleRecords& records, int format,
                      const std::wstring& path, std::wstring& title);

}  // namespace korvane
