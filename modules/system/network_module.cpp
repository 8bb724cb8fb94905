/*
 * Describes the Network Settings page to the host and ties it to its report, search and JSON
 * functions. For a report, the collect function gathers records from a device image and the write
 * function later turns those same records into text, so the two must agree on the record type.
 */
#include "modules/system/network_adapters.h"
#include "modules/system/network_report.h"
#include "modules/system/system_find.h"
#include "modules/system/system_json.h"
#include "modules/system/system_modules.h"
#include "platform/device_image.h"
#include "resources/command_ids.h"

namespace korvane {
namespace {

std::unique_ptr<ModuleRecords> CollectReportRecords(ce::DeviceImage& image) {
  return CollectNetworkSettings(image.GetNetwork(), image.GetRegistry());
}

std::wstring WriteReport(const ModuleRecords& records, int format, const std::wstring& title) {
  // The cast to a reference throws std::bad_cast for any other record type. CollectReportRecords
  // returns the matching NetAdapterList.
  return NetworkReportText(dynamic_cast<const NetAdapterList&>(records), format, title);
}

}  // namespace

const ModuleDescriptor& NetworkModule() {
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kNetwork;
    d.menuText = L"Network Settings";
    d.launcherText = L"Network Settings";
    d.launcherImage = 4;
    d.command = cmd::kNetwork;
    d.dialogTemplate = 195;
    d.pageClass = L"CNetworkPage";
    d.flags = kAutoRefresh | kDevicesChangedRefresh | kHostTabs;
    d.toolbarCommands = {cmd::kSave};
    d.report.fileName = L"network.htm";
    d.report.cliName = L"network";
    d.report.title = kNetworkReportTitle;
    d.report.collect = CollectReportRecords;
    d.report.write = WriteReport;
    d.find = FindAdapters;
    d.report.writeJson = WriteNetworkJson;
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
