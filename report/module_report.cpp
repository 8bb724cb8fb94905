#include "report/module_report.h"

#include "report/save_report_file.h"

namespace korvane {

std::wstring ModuleReportText(const ModuleReport& report, const ModuleRecords& records, int format,
                              std::wstring& title) {
  title = report.TitleOr(title);
  return report.write ? report.write(records, format, title) : std::wstring();
}

bool SaveModuleReport(const ModuleReport& report, const ModuleRecords& records, int format,
                      const std::wstring& path, std::wstring& title) {
  if (!report.write) return false;
  return SaveReportFile(ModuleReportText(report, records, format, title), path);
}

}  // namespace korvane
