/*
 * Leads a module's records through the writers its descriptor supplies, to a text, a sink or a
 * file on the device.
 */
#include "report/module_report.h"

#include "common/message_box.h"
#include "report/report_redaction.h"
#include "report/report_writer.h"
#include "report/save_report_file.h"

namespace korvane {

std::wstring ModuleReportText(const ModuleReport& report, const ModuleRecords& records, int format,
                              std::wstring& title) {
  title = report.TitleOr(title);
  return report.write ? report.write(records, format, title) : std::wstring();
}

void PutModuleReport(const ModuleReport& report, const ModuleRecords& records, int format,
                     std::wstring& title, ReportSink& out) {
  // Without a `put` of its own, the module's whole text goes out in one piece.
  if (!report.put) {
    out.Put(ModuleReportText(report, records, format, title));
    return;
  }
  title = report.TitleOr(title);
  report.put(records, format, title, out);
}

bool SaveModuleReport(const ModuleReport& report, const ModuleRecords& records, int format,
                      const std::wstring& path, std::wstring& title) {
  if (!report.write) return false;
  std::wstring text = ModuleReportText(report, records, format, title);
  // Redaction comes before the file is touched: when it cannot be made, the user is told and
  // nothing is written.
  if (!RedactWhenAsked(text)) {
    SuiteMessageBox(L"Personal data could not be hidden, so the report was not saved.",
                    L"Error Save File", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return SaveReportFile(text, path);
}

}  // namespace korvane
