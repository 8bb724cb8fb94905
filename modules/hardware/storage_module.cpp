/*
 * Describes the Storage Card module to the framework through one shared descriptor. It names the
 * columns, commands and page, and it connects the report to the collector and writer that work on
 * StorageCardList.
 */
#include "framework/column_set.h"
#include "modules/hardware/hardware_json.h"
#include "modules/hardware/hardware_modules.h"
#include "modules/hardware/storage_cards.h"
#include "resources/command_ids.h"

namespace korvane {
namespace {

std::unique_ptr<ModuleRecords> CollectReportRecords(ce::DeviceImage& image) {
  return CollectStorageCardList(image);
}

// The cast to a reference throws std::bad_cast for records of another type, so only lists from
// this module's collector or page belong here.
std::wstring WriteReport(const ModuleRecords& records, int format, const std::wstring& title) {
  return StorageReportText(dynamic_cast<const StorageCardList&>(records), format, title);
}

}  // namespace

const ModuleDescriptor& StorageCardModule() {
  // The field numbers must match StorageField. The set is static because the descriptor keeps a
  // pointer to it.
  static const ColumnSet kColumns = {L"fc",
                                     {{0, L"Name", 93},
                                      {1, L"Total", 54},
                                      {2, L"Free", 54},
                                      {3, L"Used", 54},
                                      {4, L"Used (%)", 75}}};
  // Built once, on the first call; later calls return the same object, so callers may keep
  // references to it.
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kStorageCard;
    d.menuText = L"Storage Card";
    d.launcherText = L"Storage Card";
    d.launcherImage = 0;
    d.command = cmd::kStorageCard;
    d.dialogTemplate = 208;
    d.pageClass = L"CStorageCardPage";
    d.flags = kDeviceChangeRefresh | kDevicesChangedRefresh;
    d.columns = &kColumns;
    d.toolbarCommands = {cmd::kSave, cmd::kCustomize, cmd::kOpen};
    d.report = {L"stoarge.htm",     L"stoarge",           kStorageReportTitle,
                kStorageRowElement, CollectReportRecords, WriteReport};
    d.report.writeJson = WriteStorageJson;
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
