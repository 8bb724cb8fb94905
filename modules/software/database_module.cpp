/*
 * Describes the databases page to the framework and ties its two reports, one of all databases and
 * one of mounted volumes, to the collectors that fill them. Each collector fixes the mode, and one
 * text writer and one JSON writer serve both. The descriptor carries the volumes report as its
 * variant.
 */
#include "modules/software/database_scan.h"
#include "modules/software/software_json.h"
#include "modules/software/software_modules.h"
#include "platform/device_image.h"
#include "resources/command_ids.h"

namespace korvane {
namespace {

std::unique_ptr<ModuleRecords> CollectDatabaseRecords(ce::DeviceImage& image) {
  return CollectDatabaseList(image, DatabaseMode::All);
}

std::unique_ptr<ModuleRecords> CollectVolumeRecords(ce::DeviceImage& image) {
  return CollectDatabaseList(image, DatabaseMode::MountedVolumes);
}

// Both reports: the records know which list they hold.
std::wstring WriteReport(const ModuleRecords& records, int format, const std::wstring& title) {
  // A cast to a reference throws std::bad_cast on a mismatch, so the records must be a
  // DatabaseList, as both collectors and the page supply.
  return DatabaseReportText(dynamic_cast<const DatabaseList&>(records), format, title);
}

}  // namespace

const ModuleReport& DatabaseVolumesReport() {
  static const ModuleReport kReport = {L"Database.htm",   L"database",          kVolumeReportTitle,
                                       kVolumeRowElement, CollectVolumeRecords, WriteReport,
                                       WriteDatabaseJson};
  return kReport;
}

const ModuleDescriptor& DatabasesModule() {
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kDatabases;
    d.menuText = L"Databases";
    d.launcherText = L"Databases";
    d.launcherImage = 12;
    d.command = cmd::kDatabases;
    d.dialogTemplate = 143;
    d.pageClass = L"CDatabasePage";
    d.flags = 0;
    d.toolbarCommands = {cmd::kProperties, cmd::kSave};
    d.report = {L"Database.htm",        L"database", kDatabaseReportTitle, L"database",
                CollectDatabaseRecords, WriteReport};
    d.report.writeJson = WriteDatabaseJson;
    d.reportVariantOption = "--mounted";
    // The pointer stays valid because the report is a function static; its initialiser must not
    // call back into DatabasesModule().
    d.reportVariant = &DatabaseVolumesReport();
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
