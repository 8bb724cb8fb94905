// The Device Manager's devices: every driver under "Drivers\Active" followed
// to its driver key, filed into a device class by its prefix or driver
// DLL, labelled, and hung in a tree of class nodes under the handheld's
// name, with the external modems under "Modems". No display needed: the
// page fills its tree control from this tree, in this order, and the
// module's report (the page's Save and korvane-report alike) walks it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/module_descriptor.h"
#include "platform/error.h"

namespace ce {
class Registry;
}  // namespace ce

namespace korvane {

inline constexpr const wchar_t* kDeviceManagerTitle = L"Device Manager";

// The tree's images by index: the handheld, then one per class.
enum DeviceTreeImage : int {
  kImageHandheld = 0,
  kImageModem = 1,
  kImageBluetooth = 2,
  kImagePort = 3,
  kImageInputPanel = 4,
  kImageNetwork = 5,
  kImageInfrared = 6,
  kImageOther = 7,
  kImageCodec = 8,
  kImageWaveAudio = 9,
  kImageWaveApi = 10,
  kImageDisk = 11,
  kImageSystem = 12,
};
inline constexpr int kDeviceTreeImageCount = 13;
// The icon resource of each tree image from 1 on (0: the shared handheld
// picture, which is no icon of its own).
inline constexpr int kDeviceTreeIcons[kDeviceTreeImageCount] = {0,   159, 164, 152, 151, 158, 153,
                                                                163, 155, 160, 156, 157, 165};

inline constexpr const wchar_t* kOtherDevicesNode = L"Other Devices";
inline constexpr const wchar_t* kCodecNode = L"Audio Compression Codecs";
inline constexpr int kOtherDevicesIcon = 163;
// Longest value data the driver-key walk reads, in bytes.
inline constexpr std::size_t kDeviceValueBytes = 260;

// Texts by lower-cased value name, in the order names were first stored;
// storing a name again replaces its text in place.
class DeviceValueMap {
 public:
  using Entry = std::pair<std::wstring, std::wstring>;

  void Set(std::wstring name, std::wstring text);
  // The text stored under `name`, or nullptr.
  const std::wstring* Find(std::wstring_view name) const;
  bool Has(std::wstring_view name) const { return Find(name) != nullptr; }
  // The text, empty when the name is absent.
  std::wstring Text(std::wstring_view name) const;
  const std::vector<Entry>& Entries() const { return m_entries; }
  bool Empty() const { return m_entries.empty(); }

 private:
  std::vector<Entry> m_entries;
};

// One active driver.
struct DeviceRecord {
  int id = 0;                           // the number its subkey name under "Drivers\Active" spells
  std::wstring key;                     // "Key": its driver key under HKEY_LOCAL_MACHINE
  std::wstring name;                    // "Name": the device name ("COM1:")
  std::wstring clientInfo;              // "ClientInfo" when it is a string
  std::wstring pnpId;                   // "PnpId"
  const wchar_t* classTitle = nullptr;  // the class it was filed under; none until filed
  int iconId = 0;                       // that class's icon resource; 0 until filed
  // dll, tsp, fsd, friendlyname and prefix (string values of those names)
  DeviceValueMap mainValues;
  // every other value of the driver key, binary and number values included
  DeviceValueMap otherValues;

  // The device name without its last character (the port's colon).
  std::wstring ShortName() const;
};

// A node of the tree: the root (the handheld), a class node, the codec
// subclass, a device (with its record) or an external modem (without).
struct DeviceNode {
  std::wstring text;
  int image = 0;
  const DeviceRecord* record = nullptr;
  std::vector<std::unique_ptr<DeviceNode>> children;

  DeviceNode* AddChild(std::wstring childText, int childImage,
                       const DeviceRecord* childRecord = nullptr);
  // The first child with this text (case as written), or nullptr.
  DeviceNode* FindChild(std::wstring_view childText) const;
  bool HasChildren() const { return !children.empty(); }
};

// What the page shows and the report writes.
struct DeviceTree : ModuleRecords {
  DeviceNode root;
  // Every driver whose active entry opened, shown or not; nodes point here.
  std::vector<std::unique_ptr<DeviceRecord>> records;
  int deviceCount = 0;  // devices and external modems in the tree
};

// A registry value's text by its type: none "Null"; strings as they are;
// a multi-string its first string; binary " %02X" for each of the first 16
// bytes, trimmed on the left; a 32-bit number "%u (0x%x)"; any other type
// empty.
std::wstring DeviceValueText(ce::DWORD type, const std::vector<std::uint8_t>& data);

// The number a subkey name spells as a signed decimal: leading blanks and a
// sign allowed, digits up to the first other character, 0 without digits.
int DeviceIdFromKeyName(std::wstring_view name);

// The module's one collector, for the page's Refresh and korvane-report:
// empties `tree` and rebuilds it from `registry` (an empty tree of class
// nodes without a registry) under a root named `deviceName`, sorted as the
// page shows it.
void CollectDevices(DeviceTree& tree, const ce::Registry* registry, const std::wstring& deviceName);
std::unique_ptr<DeviceTree> CollectDeviceTree(const ce::Registry* registry,
                                              const std::wstring& deviceName);

// "%d devices found".
std::wstring DeviceCountText(int count);

// After a refresh, which of the root's children (their texts in tree order)
// are expanded again: each that was expanded before, by text, the first of
// equal texts only.
std::vector<bool> ExpandAgain(std::vector<std::wstring> expandedBefore,
                              const std::vector<std::wstring>& children);

}  // namespace korvane
