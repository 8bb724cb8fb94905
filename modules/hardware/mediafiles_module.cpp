/*
 * Describes the Media Files module: its identity, columns, commands, search and report. The report
 * functions take the generic ModuleRecords that CollectReportRecords produced and cast them back
 * to MediaFileList. The same list can be written as one string, into a sink or as JSON.
 */
#include "framework/column_set.h"
#include "modules/hardware/hardware_find.h"
#include "modules/hardware/hardware_json.h"
#include "modules/hardware/hardware_modules.h"
#include "modules/hardware/mediafiles_scan.h"
#include "platform/device_image.h"
#include "report/report_writer.h"
#include "resources/command_ids.h"

namespace korvane {
namespace {

std::unique_ptr<ModuleRecords> CollectReportRecords(ce::DeviceImage& image) {
  return CollectMediaFileList(image);
}

std::wstring WriteReport(const ModuleRecords& records, int format, const std::wstring& title) {
  // Throws std::bad_cast if the records come from another module's collector.
  const auto& list = dynamic_cast<const MediaFileList&>(records);
  return ListReportText(list.model, title, kMediaRowElement, format, true);
}

void PutReport(const ModuleRecords& records, int format, const std::wstring& title,
               ReportSink& out) {
  const auto& list = dynamic_cast<const MediaFileList&>(records);
  // The arguments match those in WriteReport; change both together so that the string and the sink
  // carry the same report.
  PutListReport(list.model, title, kMediaRowElement, format, true, out);
}

}  // namespace

const ModuleDescriptor& MediaFilesModule() {
  // Static because the descriptor keeps a pointer to it. The page reads the user's column order
  // through this same set.
  static const ColumnSet kColumns = {L"mc",
                                     {{kMediaName, L"Name", 100},
                                      {kMediaLocation, L"Location", 100},
                                      {kMediaType, L"Type", 100},
                                      {kMediaSize, L"Size", 100},
                                      {kMediaModified, L"Modified", 100}}};
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kMediaFiles;
    d.menuText = L"Media Files";
    d.launcherText = L"MediaFiles";
    d.launcherImage = 2;
    d.command = cmd::kMediaFiles;
    d.dialogTemplate = 144;
    d.pageClass = L"CMediaFilesPage";
    d.flags = kCachedPage;
    d.toolbarCommands = {cmd::kOpen, cmd::kProperties, cmd::kOptions, cmd::kCustomize, cmd::kSave};
    d.columns = &kColumns;
    d.report = {L"MediaFiles.htm", L"mediafiles",        kMediaReportTitle,
                kMediaRowElement,  CollectReportRecords, WriteReport};
    d.find = FindMediaFiles;
    d.report.writeJson = WriteMediaFilesJson;
    d.report.put = PutReport;
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
