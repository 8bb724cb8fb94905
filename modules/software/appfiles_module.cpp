/*
 * Builds the descriptor through which the application files module offers its menu and toolbar
 * data, its report and its search. The collector returns an AppFilesList, and both report
 * functions cast back to that type to reach its tree: WriteReport returns the whole text, while
 * PutReport passes the report to a sink.
 */
#include "modules/software/appfiles_scan.h"
#include "modules/software/software_find.h"
#include "modules/software/software_json.h"
#include "modules/software/software_modules.h"
#include "platform/device_image.h"
#include "resources/command_ids.h"

namespace korvane {
namespace {

std::unique_ptr<ModuleRecords> CollectReportRecords(ce::DeviceImage& image) {
  return CollectAppFilesList(image);
}

std::wstring WriteReport(const ModuleRecords& records, int format, const std::wstring& title) {
  // The cast is to a reference, so records of another module's type throw std::bad_cast.
  return AppFilesReportText(dynamic_cast<const AppFilesList&>(records).tree, format, title);
}

void PutReport(const ModuleRecords& records, int format, const std::wstring& title,
               ReportSink& out) {
  PutAppFilesReport(dynamic_cast<const AppFilesList&>(records).tree, format, title, out);
}

}  // namespace

const ModuleDescriptor& AppFilesModule() {
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kAppFiles;
    d.menuText = L"Application Files";
    d.launcherText = L"Application Files";
    d.launcherImage = 14;
    d.command = cmd::kAppFiles;
    d.dialogTemplate = 130;
    d.pageClass = L"CAppFilesPage";
    d.flags = kCachedPage | kPageView;
    d.toolbarCommands = {cmd::kProperties, cmd::kOpen,       cmd::kOptions,
                         cmd::kSave,       cmd::kChangeView, cmd::kUpLevel};
    d.report = {L"Appfiles.htm", L"appfiles",          kAppFilesReportTitle,
                nullptr,         CollectReportRecords, WriteReport};
    d.find = FindAppFiles;
    // This and `put` follow the braced assignment to d.report, which replaces the whole structure
    // and would clear them if they were set earlier.
    d.report.writeJson = WriteAppFilesJson;
    d.report.put = PutReport;
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
