/*
 * Describes the device tree module to the rest of the program: its menu and launcher entries,
 * page, toolbar commands, search and report callbacks. A report is made in two steps, where one
 * callback collects a fresh tree from a device image and the other turns that tree into text.
 */
#include "modules/hardware/devmanager_report.h"
#include "modules/hardware/devmanager_scan.h"
#include "modules/hardware/hardware_find.h"
#include "modules/hardware/hardware_json.h"
#include "modules/hardware/hardware_modules.h"
#include "platform/device_image.h"
#include "report/report_writer.h"
#include "resources/command_ids.h"

namespace korvane {
namespace {

std::unique_ptr<ModuleRecords> CollectReportRecords(ce::DeviceImage& image) {
  return CollectDeviceTree(&image.GetRegistry(), DeviceName());
}

// The reference cast throws std::bad_cast for anything but a DeviceTree, so this writer must be
// paired with records from CollectReportRecords or with the page's own tree.
std::wstring WriteReport(const ModuleRecords& records, int format, const std::wstring& title) {
  return DeviceManagerReportText(dynamic_cast<const DeviceTree&>(records), format, title);
}

}  // namespace

const ModuleDescriptor& DeviceManagerModule() {
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kDeviceManager;
    d.menuText = L"Device Manager";
    d.launcherText = L"Device Manager";
    d.launcherImage = 5;
    d.command = cmd::kDeviceManager;
    d.dialogTemplate = 139;
    d.pageClass = L"CDeviceManagerPage";
    d.flags = kCachedPage | kDeviceChangeRefresh | kDevicesChangedRefresh;
    d.toolbarCommands = {cmd::kProperties, cmd::kSave};
    // Its own document shape: no list row element.
    d.report = {L"devmanager.htm", L"devmanager",        kDeviceManagerTitle,
                nullptr,           CollectReportRecords, WriteReport};
    d.find = FindDevices;
    d.report.writeJson = WriteDeviceManagerJson;
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
