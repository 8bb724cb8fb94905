/*
 * Turns a chosen report into the bytes and the file name korvane-report writes, and stops an
 * image's clock so that repeated runs agree. HTML and XML without a redactor are gathered block by
 * block through WriteBatchReportBytes; a redactor needs the finished text first. JSON takes a path
 * of its own.
 */
#include "shell/batch_output.h"

#include <chrono>
#include <cstdlib>
#include <system_error>

#include "platform/device_image.h"
#include "platform/time_types.h"
#include "report/report_writer.h"
#include "report/save_report_file.h"
#include "shell/batch_report.h"

namespace korvane {
namespace {

constexpr std::uint64_t kTicksPerSecond = 10000000;

std::optional<std::uint64_t> SourceDateEpoch() {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  // An empty variable counts as unset, and so does one with a sign, a blank or another non-digit
  // in it.
  if (!text || !*text) return std::nullopt;
  std::uint64_t seconds = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9' || seconds > (UINT64_MAX / kTicksPerSecond) / 10) return std::nullopt;
    seconds = seconds * 10 + static_cast<std::uint64_t>(*c - '0');
  }
  return seconds;
}

// Seconds since 1970 of the image's newest description file; 0 for none.
std::uint64_t ImageWriteSeconds(const std::filesystem::path& dir) {
  // Starting at zero keeps times before 1970 out, so the cast to unsigned below never sees a
  // negative number.
  std::int64_t newest = 0;
  for (const char* name : {"registry.reg", "device.json"}) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(dir / name, error);
    // A file that is absent or unreadable is passed over.
    if (error) continue;
    const auto since = std::chrono::file_clock::to_sys(written).time_since_epoch();
    newest = std::max<std::int64_t>(
        newest, std::chrono::duration_cast<std::chrono::seconds>(since).count());
  }
  return static_cast<std::uint64_t>(newest);
}

}  // namespace

std::wstring BatchReportFileName(const ModuleReport& report, int format) {
  const std::wstring name = report.fileName ? report.fileName : L"";
  if (format != kBatchJson) return RenameForFormat(name, format);
  // Dll.htm has its dot at 3, so Dll is kept and Dll.json results.
  const std::size_t dot = name.rfind(L'.');
  return (dot == std::wstring::npos ? name : name.substr(0, dot)) + L".json";
}

void StopReportClock(ce::DeviceImage& image, const std::filesystem::path& dir) {
  ce::SystemClock& clock = image.GetKernel().Clock();
  if (clock.IsFixed()) return;
  const std::uint64_t seconds = SourceDateEpoch().value_or(ImageWriteSeconds(dir));
  // The offset is added in seconds, before scaling to 100-nanosecond ticks: 0 gives the start of
  // 1970, not of 1601.
  clock.Set(ce::FILETIME::FromValue((seconds + ce::kFileTimeUnixEpochSeconds) * kTicksPerSecond));
}

std::string BatchReportBytes(const ModuleReport& report, ce::DeviceImage& image, int format,
                             const std::wstring& title, const ReportRedactor* redactor) {
  if (format == kBatchJson) {
    const std::string json = BatchReportJson(report, image, title);
    // An empty text means there is no JSON form, and it must stay empty for RunBatchReport to
    // notice.
    return redactor && !json.empty() ? redactor->ApplyJson(json) : json;
  }
  if (!redactor) {
    std::string bytes;
    WriteBatchReportBytes(report, image, format, title, [&bytes](std::string_view block) {
      bytes += block;
      return true;
    });
    return bytes;
  }
  // Personal values are found in the whole text.
  return ReportFileBytes(redactor->Apply(BatchReportText(report, image, format, title)));
}

bool WriteBatchReportBytes(const ModuleReport& report, ce::DeviceImage& image, int format,
                           const std::wstring& title, const ReportBytesSink::BlockWriter& write) {
  ReportBytesSink out(write);
  BatchReportPut(report, image, format, title, out);
  return out.Finish();
}

}  // namespace korvane
