/*
 * Describes the Installed Software module to the rest of the suite: its menu entry, its page, how
 * its records are collected and how they are written. Two ModuleReport tables share one collector,
 * file name and title; they differ in the text writer and the JSON writer. The descriptor holds
 * the short report and points at the detailed one as its variant.
 */
#include "modules/hardware/hardware_find.h"
#include "modules/hardware/hardware_json.h"
#include "modules/hardware/hardware_modules.h"
#include "modules/hardware/instsoftware_list.h"
#include "modules/hardware/instsoftware_report.h"
#include "platform/device_image.h"
#include "resources/command_ids.h"

namespace korvane {
namespace {

std::unique_ptr<ModuleRecords> CollectReportRecords(ce::DeviceImage& image) {
  return CollectInstalledSoftwareList(&image.GetRegistry(), image.GetFileSystem());
}

// The reference cast throws std::bad_cast for records of another module, so this writer must stay
// paired with CollectReportRecords above.
std::wstring WriteShortReport(const ModuleRecords& records, int format, const std::wstring& title) {
  return InstalledShortReport(dynamic_cast<const InstalledSoftwareList&>(records), format, title);
}

std::wstring WriteDetailedReport(const ModuleRecords& records, int format,
                                 const std::wstring& title) {
  return InstalledDetailedReport(dynamic_cast<const InstalledSoftwareList&>(records), format,
                                 title);
}

}  // namespace

const ModuleReport& InstalledSoftwareDetailedReport() {
  static const ModuleReport kReport = {
      L"InstSoftware.htm",  L"instsoftware",     kInstalledReportTitle,     kInstalledRowElement,
      CollectReportRecords, WriteDetailedReport, WriteInstalledDetailedJson};
  return kReport;
}

const ModuleDescriptor& InstalledSoftwareModule() {
  // Built once, on the first call; later calls return the same object, so callers may keep the
  // reference.
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kInstalledSoftware;
    d.menuText = L"Installed Software";
    d.launcherText = L"Installed Software";
    d.launcherImage = 13;
    d.command = cmd::kInstalledSoftware;
    d.dialogTemplate = 138;
    d.pageClass = L"CInstalledSoftwarePage";
    d.flags = kCachedPage;
    d.toolbarCommands = {cmd::kProperties, cmd::kSave};
    d.report = {L"InstSoftware.htm",  L"instsoftware",      kInstalledReportTitle,
                kInstalledRowElement, CollectReportRecords, WriteShortReport};
    d.report.writeJson = WriteInstalledJson;
    // The Save flow asks which of the two to write.
    d.reportVariantOption = "--detailed";
    // The address stays valid because the variant is a function-local static.
    d.reportVariant = &InstalledSoftwareDetailedReport();
    d.find = FindPrograms;
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
