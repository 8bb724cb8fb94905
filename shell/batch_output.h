// What korvane-report writes beside a single report: the file names of
// `--module all`, the JSON form, redaction, and the clock a report is made
// at, so that the same image gives the same bytes every run.
#pragma once

#include <filesystem>
#include <string>

#include "framework/module_descriptor.h"
#include "report/report_redaction.h"
#include "report/report_writer.h"

namespace ce {
class DeviceImage;
}

namespace korvane {

// The formats of korvane-report: the Save dialog's two and JSON.
inline constexpr int kBatchJson = 2;

// The report's default file name for `format`: "Dll.htm", "Dll.xml",
// "Dll.json".
std::wstring BatchReportFileName(const ModuleReport& report, int format);

// Reports show the device's clock (System Time). An image whose clock is
// not stopped gets one stopped at SOURCE_DATE_EPOCH (seconds since 1970)
// when that is set, else at the last write of its registry.reg or
// device.json, whichever is later: a fact of the image, not of the run.
void StopReportClock(ce::DeviceImage& image, const std::filesystem::path& dir);

// The bytes of `report` on `image` in `format` (HTML and XML single-byte as
// the Save flow writes them, JSON as UTF-8), redacted by `redactor` when
// given.
std::string BatchReportBytes(const ModuleReport& report, ce::DeviceImage& image, int format,
                             const std::wstring& title, const ReportRedactor* redactor);
// The bytes of an HTML or XML report without redaction, handed to `write`
// in blocks as the report is made; false when a write failed.
bool WriteBatchReportBytes(const ModuleReport& report, ce::DeviceImage& image, int format,
                           const std::wstring& title, const ReportBytesSink::BlockWriter& write);

}  // namespace korvane
