/*
 * Turns a device record into the rows, column title and label shown for it, reading nothing but
 * the record.
 */
#include "modules/hardware/device_properties.h"

namespace korvane {

std::vector<DevicePropertyRow> DevicePropertyRows(const DeviceRecord& record, int tab) {
  std::vector<DevicePropertyRow> rows;
  if (tab == kDeviceResourcesTab) {
    for (const auto& [name, text] : record.otherValues.Entries())
      rows.push_back({kValueRowImage, name, text});
    return rows;
  }
  static const std::pair<const wchar_t*, const wchar_t*> kDriverFiles[] = {
      {L"Device Driver", L"dll"}, {L"TSP Driver", L"tsp"}, {L"File System", L"fsd"}};
  // A missing value gives no row: a record with only dll and fsd yields "Device Driver", then
  // "File System". Any tab other than Resources gets these rows.
  for (const auto& [type, name] : kDriverFiles)
    if (const std::wstring* text = record.mainValues.Find(name))
      rows.push_back({kDriverRowImage, type, *text});
  return rows;
}

const wchar_t* DevicePropertyColumnTitle(int tab) {
  return tab == kDeviceResourcesTab ? L"Setting" : L"Name";
}

std::wstring DevicePropertyLabel(const DeviceRecord& record) {
  const std::wstring* friendly = record.mainValues.Find(L"friendlyname");
  if (!friendly) return {};
  // The test is on name, but the brackets hold ShortName().
  return record.name.empty() ? *friendly : *friendly + L" (" + record.ShortName() + L")";
}

bool HasResourcesTab(const DeviceRecord& record) { return !record.otherValues.Empty(); }

}  // namespace korvane
