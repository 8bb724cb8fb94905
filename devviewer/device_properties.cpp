/*
 * Gathers the texts, icon and list rows that describe one active driver, and decides whether a
 * selected tree item can be shown at all. LoadDeviceProperties opens the keys, classifies the
 * device and lets the helpers add type, files and resources. Each part that is absent leaves its
 * field empty, or the icon at its default.
 */
#include "devviewer/device_properties.h"

#include <algorithm>
#include <cstdio>

#include "devviewer/device_classify.h"
#include "devviewer/icon_order.h"
#include "devviewer/quorra_strings.h"
#include "platform/text.h"

namespace quorra {

namespace {

struct TypeAndIcon {
  int typeId;  // 0: no type text
  int icon;    // 0: the icon stays as it is
};

TypeAndIcon TypeFor(const DeviceClass& kind, bool driverOpen) {
  const std::wstring& p = kind.prefix;
  if (p == L"SIP") return {ids::kInputPanels, 112};
  if (p == L"COM") {
    // An empty optional never equals a number, so a missing DeviceType falls through to the
    // unknown serial type and is not taken for 0.
    if (kind.deviceType == 0u) return {ids::kSerialPorts, 113};
    if (kind.deviceType == 3u) return {ids::kModemsType, 121};
    if (kind.deviceType == 6u) return {ids::kInfraredAdapters, 115};
    return {ids::kUnknownSerialDevices, 0};
  }
  if (p == L"WAV") return {ids::kAudioDevices, 116};
  if (p == L"ACM") return {ids::kAudioCodecs, 117};
  if (p == L"WAM") return {ids::kAudioDevices, 118};
  if (p == L"DSK" || p == L"ADP") return {ids::kDiskDrives, 119};
  if (p == L"NDS") return {ids::kNetworkAdapters, 120};
  // Without a driver key the prefix is empty, so control arrives here and the type text stays
  // blank.
  return {driverOpen ? ids::kOtherDevices : 0, 0};
}

// Two is the least width, not the most: 5 gives "05" and 123 gives "123".
std::wstring TwoDigits(unsigned number) {
  wchar_t buf[16];
  std::swprintf(buf, 16, L"%02u", number);
  return buf;
}

std::vector<PropertyRow> DriverFiles(const ce::Registry& reg, const ce::RegKey& driver) {
  static const std::pair<const wchar_t*, const wchar_t*> kFiles[] = {
      {L"Tsp", L"TSP driver"}, {L"FSD", L"File System"}, {L"Dll", L"Device Driver"}};
  std::vector<PropertyRow> rows;
  if (!driver) return rows;
  // With all three values present, the reversed rows read Dll, FSD, Tsp.
  for (const auto& [value, type] : kFiles) {
    if (auto file = reg.QueryString(driver, value, kValueBufferBytes))
      rows.push_back(PropertyRow{type, *file});
  }
  // Each value found goes in as the new first row: the last found leads.
  std::reverse(rows.begin(), rows.end());
  return rows;
}

// The two rows have different sources: the ID is the number asked for and needs an open driver
// key, while the socket comes from the active key and shows without one.
std::vector<PropertyRow> Resources(const ce::Registry& reg, const ActiveDriver& keys,
                                   unsigned number) {
  std::vector<PropertyRow> rows;
  if (keys.driver) rows.push_back({L"Device ID", TwoDigits(number)});
  if (auto socket = reg.QueryDword(keys.active, L"Sckt"))
    rows.push_back({L"Socket", std::to_wstring(*socket)});
  // The list keeps its rows sorted by the first column.
  std::stable_sort(rows.begin(), rows.end(), [](const PropertyRow& a, const PropertyRow& b) {
    return ce::CompareNoCase(a.first, b.first) < 0;
  });
  return rows;
}

}  // namespace

DeviceProperties LoadDeviceProperties(const ce::Registry& reg, unsigned number) {
  DeviceProperties out;
  out.icon = kDefaultDeviceIcon;
  ActiveDriver keys;
  if (!OpenActiveDriver(reg, TwoDigits(number), keys)) return out;

  DeviceClass kind = ClassifyDevice(reg, keys.active, keys.driver);
  // ClassifyDevice builds a label even without a driver key; it is used only when that key is
  // open.
  if (keys.driver) {
    out.label = kind.label;
    out.registryPath = keys.keyPath;
  }
  TypeAndIcon type = TypeFor(kind, static_cast<bool>(keys.driver));
  if (type.typeId != 0) out.typeText = LoadQuorraString(type.typeId);
  if (type.icon != 0) out.icon = type.icon;
  out.driverFiles = DriverFiles(reg, keys.driver);
  out.resources = Resources(reg, keys, number);
  out.pnpId = ReadText(reg, keys.active, L"PnpId");
  return out;
}

// Children are tested first, so a group that has some gives None whatever its data. Among
// childless items 5 gives Show, while 101, 999 and -1 give NotSupported.
PropertiesAction PropertiesActionFor(bool hasChildren, int data) {
  if (hasChildren) return PropertiesAction::None;
  if (data > 99 || data < 0) return PropertiesAction::NotSupported;
  return PropertiesAction::Show;
}

}  // namespace quorra
