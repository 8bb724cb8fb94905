/*
 * Describes the System Information page to the suite: its menu texts, commands, dialog template
 * and the functions that collect and write its report.
 */
#include "modules/system/sysinfo_report.h"
#include "modules/system/system_json.h"
#include "modules/system/system_modules.h"
#include "platform/device_image.h"
#include "resources/command_ids.h"

namespace korvane {
namespace {

std::unique_ptr<ModuleRecords> CollectReportRecords(ce::DeviceImage& image) {
  return CollectSysInfoReportOf(image);
}

std::wstring WriteReport(const ModuleRecords& records, int format, const std::wstring& title) {
  // The reference cast throws std::bad_cast for records of another type, so this writer must be
  // paired with CollectReportRecords, as in the descriptor below.
  return SysInfoReportText(dynamic_cast<const SysInfoReport&>(records), format, title);
}

}  // namespace

const ModuleDescriptor& SystemInfoModule() {
  // Built on the first call and shared by all callers from then on.
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kSystemInfo;
    d.menuText = L"System Information";
    d.launcherText = L"System";
    d.launcherImage = 7;
    d.command = cmd::kSystemInfo;
    d.dialogTemplate = 136;
    d.pageClass = L"CSystemInfoPage";
    d.flags = kPageView;
    d.toolbarCommands = {cmd::kSave, cmd::kChangeView};
    d.report = {L"sysinfo.htm",     L"sysinfo",           kSysInfoReportTitle,
                kSysInfoRowElement, CollectReportRecords, WriteReport};
    d.report.writeJson = WriteSysInfoJson;
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
