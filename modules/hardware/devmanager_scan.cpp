/*
 * Reads the active drivers and external modems from a registry into a tree of class nodes and
 * device records. CollectDevices empties the tree and runs a DeviceFiler over it: class nodes
 * first, then each driver's values, which decide the class it is filed under and the label it
 * gets, then the external modems, and last the removal of two classes if empty and the sort. The
 * tree owns both nodes and records, and nodes point at records, so the two live and go together.
 * The remaining functions turn values, key names and counts into text or numbers.
 */
#include "modules/hardware/devmanager_scan.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cwctype>

#include "platform/format.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace korvane {
namespace {

using ce::RootKey;

constexpr const wchar_t* kActiveKey = L"Drivers\\Active";
constexpr const wchar_t* kExtModemsKey = L"ExtModems";
constexpr const wchar_t* kFriendlyName = L"friendlyname";
constexpr std::size_t kBinaryBytesShown = 16;

// The class nodes a driver can be filed under.
enum class ClassNode {
  Audio,
  Modems,
  Codecs,
  Bluetooth,
  Ports,
  InputPanels,
  Network,
  Disk,
  Infrared,
  System,
  Count
};

// `id` is compared without case with the driver's prefix or, when it has none, its DLL name, which
// is why the table holds both COM and TAPI.dll. `defaultName` stands in when the driver has no
// friendly name.
struct DevicePrefix {
  const wchar_t* id;
  const wchar_t* defaultName;
};

// `image` goes on the tree node, while `icon` and `title` are copied to the device record by
// Place.
struct DeviceClass {
  std::vector<DevicePrefix> prefixes;
  ClassNode node;
  int image;
  int icon;
  const wchar_t* title;
};

// Walked in this order, each row's prefixes in order: the first prefix
// equal to the driver's prefix (or DLL name) wins.
const std::vector<DeviceClass>& DeviceClasses() {
  static const std::vector<DeviceClass> kClasses = {
      {{{L"WAM", L"Wave API Manager"}}, ClassNode::Audio, kImageWaveApi, 156, L"Wave API Manager"},
      {{{L"WAV", L"Wave Audio Device"}},
       ClassNode::Audio,
       kImageWaveAudio,
       160,
       L"Wave Audio Device"},
      {{{L"ACM", L"Audio Devices"}}, ClassNode::Codecs, kImageCodec, 155, kCodecNode},
      {{{L"BTC", L"Bluetooth Devices"},
        {L"BTS", L"Bluetooth Devices"},
        {L"BTP", L"Bluetooth Devices"}},
       ClassNode::Bluetooth,
       kImageBluetooth,
       164,
       L"Bluetooth Devices"},
      {{{L"COM", L"Ports"}}, ClassNode::Ports, kImagePort, 152, L"Serial Ports"},
      {{{L"SIP", L"Input Panels"}}, ClassNode::InputPanels, kImageInputPanel, 151, L"Input Panels"},
      {{{L"NDS", L"Network Adapters"}, {L"ATL", L"ATMEL WLAN USB Adapter"}},
       ClassNode::Network,
       kImageNetwork,
       158,
       L"Network Adapters"},
      {{{L"DSK", L"Disk Drives"}}, ClassNode::Disk, kImageDisk, 157, L"Disk Drives"},
      {{{L"INF", L"Infrared Devices"}},
       ClassNode::Infrared,
       kImageInfrared,
       153,
       L"Infrared Devices"},
      {{{L"MOD", L"Modems"}}, ClassNode::Modems, kImageModem, 159, L"Modems"},
      {{{L"OBX", L"Object Exchange Protocol"},
        {L"SPI", L"Battery Manager"},
        {L"HCD", L"Native USB Host Controller"},
        {L"PSM", L"iPAQ File Store"},
        {L"BKL", L"Backlight driver"},
        {L"BAT", L"Battery driver"},
        {L"ETM", L"Network connection status UI"},
        {L"FCA", L"Finger chip driver"},
        {L"SDC", L"SDBus driver"},
        {L"UIO", L"NDIS protocol driver"},
        {L"V6H", L"IPV6 protocol helper"},
        {L"XSC", L"SXCSDCard driver"},
        {L"PSM", L"iPAQ File Store"},
        {L"ZCF", L"Wireless automatic confirguration driver"},
        {L"PCMCIA.dll", L"PCMCIA card services"},
        {L"RegEnum.dll", L"Registry enumerator"},
        {L"TAPI.dll", L"Telephony API"}},
       ClassNode::System,
       kImageSystem,
       165,
       L"System Devices"},
  };
  return kClasses;
}

const DeviceClass& ClassOf(ClassNode node) {
  for (const DeviceClass& c : DeviceClasses())
    if (c.node == node) return c;
  return DeviceClasses().front();
}

bool IsMainValue(std::wstring_view lowerName) {
  static constexpr std::array<std::wstring_view, 5> kMain = {L"dll", L"tsp", L"fsd",
                                                             L"friendlyname", L"prefix"};
  return std::find(kMain.begin(), kMain.end(), lowerName) != kMain.end();
}

// "(COM1)", or nothing for a device without a name.
std::wstring BracketedName(const DeviceRecord& r) {
  return r.name.empty() ? std::wstring() : L"(" + r.ShortName() + L")";
}

std::wstring Labelled(const std::wstring& text, const DeviceRecord& r) {
  return text + L" (" + r.ShortName() + L")";
}

// For "Drivers\BuiltIn\IrDA" the result is "IrDA" with `found` true; a key without a backslash
// gives an empty text and false. A key ending in a backslash also gives an empty text, and the
// flag tells the two apart.
std::wstring LastComponent(const std::wstring& key, bool& found) {
  const std::size_t slash = key.rfind(L'\\');
  found = slash != std::wstring::npos;
  return found ? key.substr(slash + 1) : std::wstring();
}

// Ignores case, and being stable keeps siblings with equal labels in the order they were read.
void SortChildren(DeviceNode& node) {
  std::stable_sort(node.children.begin(), node.children.end(), [](const auto& a, const auto& b) {
    return ce::CompareNoCase(a->text, b->text) < 0;
  });
}

// One refresh: the class nodes, the drivers filed under them, the external
// modems, then the tidy-up and the sort.
class DeviceFiler {
 public:
  DeviceFiler(DeviceTree& tree, const ce::Registry* registry) : m_tree(tree), m_reg(registry) {}

  // The order of steps is fixed: the nodes must exist before drivers are filed, and the removal
  // must wait until both reads are done, as it clears pointers that filing uses. Without a
  // registry the tree still gets its root and class nodes.
  void Run(const std::wstring& deviceName) {
    m_tree.root.text = deviceName;
    m_tree.root.image = kImageHandheld;
    AddClassNodes();
    if (m_reg) {
      ReadActiveDrivers();
      ReadExternalModems();
    }
    RemoveIfEmpty(ClassNode::System);
    RemoveIfEmpty(ClassNode::Bluetooth);
    // Sorting moves the owning pointers and not the nodes. It covers the classes and their direct
    // children; the devices below the codec node keep the order in which they were read.
    SortChildren(m_tree.root);
    for (auto& child : m_tree.root.children) SortChildren(*child);
  }

 private:
  void AddClassNodes() {
    DeviceNode& root = m_tree.root;
    Node(ClassNode::Audio) = root.AddChild(L"Audio Devices", kImageWaveAudio);
    Node(ClassNode::Modems) = root.AddChild(L"Modems", kImageModem);
    // The codec node hangs below the audio node, so that one has to be made first.
    Node(ClassNode::Codecs) = Node(ClassNode::Audio)->AddChild(kCodecNode, kImageCodec);
    Node(ClassNode::Bluetooth) = root.AddChild(L"Bluetooth Devices", kImageBluetooth);
    Node(ClassNode::Ports) = root.AddChild(L"Ports", kImagePort);
    Node(ClassNode::InputPanels) = root.AddChild(L"Input Panels", kImageInputPanel);
    Node(ClassNode::Network) = root.AddChild(L"Network Adapters", kImageNetwork);
    Node(ClassNode::Infrared) = root.AddChild(L"Infrared Devices", kImageInfrared);
    Node(ClassNode::System) = root.AddChild(L"System Devices", kImageSystem);
  }

  DeviceNode*& Node(ClassNode which) { return m_nodes[static_cast<std::size_t>(which)]; }

  // The node of a class; "Disk Drives" appears with its first disk.
  DeviceNode* NodeOf(ClassNode which) {
    DeviceNode*& node = Node(which);
    if (!node && which == ClassNode::Disk) node = m_tree.root.AddChild(L"Disk Drives", kImageDisk);
    return node;
  }

  void RemoveIfEmpty(ClassNode which) {
    DeviceNode* node = Node(which);
    if (!node || node->HasChildren()) return;
    auto& siblings = m_tree.root.children;
    std::erase_if(siblings, [node](const auto& child) { return child.get() == node; });
    // The node has just been destroyed, so its pointer must not stay behind.
    Node(which) = nullptr;
  }

  void ReadActiveDrivers() {
    ce::RegKey active;
    if (m_reg->OpenKey(RootKey::LocalMachine, kActiveKey, active) != ce::ERROR_SUCCESS) return;
    std::wstring name;
    for (ce::DWORD index = 0; m_reg->EnumKey(active, index, name) == ce::ERROR_SUCCESS; ++index)
      ReadDriver(active, name);
  }

  // Takes one active driver from its subkey to a filed device. The record is handed to the tree
  // first and filled through a reference, which stays valid because the object itself is on the
  // heap and does not move.
  void ReadDriver(const ce::RegKey& active, const std::wstring& subkeyName) {
    ce::RegKey entry;
    if (m_reg->OpenKey(active, subkeyName, entry) != ce::ERROR_SUCCESS) return;
    auto owned = std::make_unique<DeviceRecord>();
    DeviceRecord& record = *owned;
    m_tree.records.push_back(std::move(owned));
    record.id = DeviceIdFromKeyName(subkeyName);
    const auto key = m_reg->QueryString(entry, L"Key");
    // Without a "Key" value the record stays in `records` but gets no node and is not counted.
    if (!key) return;
    record.key = *key;
    record.clientInfo = m_reg->QueryString(entry, L"ClientInfo").value_or(L"");
    record.name = m_reg->QueryString(entry, L"Name").value_or(L"");
    record.pnpId = m_reg->QueryString(entry, L"PnpId").value_or(L"");
    ce::RegKey driver;
    if (m_reg->OpenKey(RootKey::LocalMachine, record.key, driver) != ce::ERROR_SUCCESS) {
      FileAsOther(record);
      return;
    }
    ReadDriverValues(driver, record);
    FileDevice(record);
  }

  void ReadDriverValues(const ce::RegKey& driver, DeviceRecord& record) {
    ce::RegValue value;
    for (ce::DWORD index = 0; m_reg->EnumValue(driver, index, value) == ce::ERROR_SUCCESS;
         ++index) {
      if (value.data.size() > kDeviceValueBytes) value.data.resize(kDeviceValueBytes);
      std::wstring name = ce::ToLower(value.name);
      std::wstring text = DeviceValueText(value.type, value.data);
      // The five main names count just when they hold something other than a number, so FileDevice
      // does not take a DWORD or binary "prefix" for a class id.
      const bool numeric = value.type == ce::REG_BINARY || value.type == ce::REG_DWORD;
      DeviceValueMap& map = !numeric && IsMainValue(name) ? record.mainValues : record.otherValues;
      map.Set(std::move(name), std::move(text));
    }
  }

  // Chooses the class. The last part of the key comes first, so a driver whose key ends in \Modem
  // is a modem whatever its prefix; then the prefix, or the DLL name when there is no prefix, is
  // looked up in DeviceClasses. A prefix that matches no row leads to the other devices, without a
  // second try by DLL name.
  void FileDevice(DeviceRecord& record) {
    bool hasComponent = false;
    const std::wstring last = LastComponent(record.key, hasComponent);
    if (hasComponent && (ce::EqualsNoCase(last, L"IrCOMM") || ce::EqualsNoCase(last, L"IrDa"))) {
      FileInfrared(record);
      return;
    }
    if (hasComponent && ce::EqualsNoCase(last, L"Modem")) {
      FileModem(record);
      return;
    }
    const std::wstring* found = record.mainValues.Find(L"prefix");
    if (!found) found = record.mainValues.Find(L"dll");
    if (!found) {
      FileAsOther(record);
      return;
    }
    // A copy: filing stores a friendly name in the same map.
    const std::wstring idText = *found;
    for (const DeviceClass& c : DeviceClasses()) {
      for (const DevicePrefix& prefix : c.prefixes) {
        if (!ce::EqualsNoCase(prefix.id, idText)) continue;
        FileByPrefix(record, c, prefix, idText);
        return;
      }
    }
    FileAsOther(record);
  }

  void FileInfrared(DeviceRecord& record) {
    const DeviceClass& c = ClassOf(ClassNode::Infrared);
    std::wstring friendly = FriendlyOr(record, L"Infrared Devices");
    Place(record, c, Labelled(friendly, record));
  }

  // The label uses the stored friendly name, else the PnP id, else "Standard Modem". With the PnP
  // id ABC and the name "COM2:" it reads "ABC (COM2)".
  void FileModem(DeviceRecord& record) {
    const DeviceClass& c = ClassOf(ClassNode::Modems);
    std::wstring friendly;
    if (const std::wstring* stored = record.mainValues.Find(kFriendlyName))
      friendly = *stored;
    else if (!record.pnpId.empty())
      friendly = record.pnpId;
    else
      friendly = FriendlyOr(record, L"Standard Modem");  // stored: there is no friendly name
    Place(record, c, Labelled(friendly, record));
  }

  // Builds the label and sees to it that the record has a friendly name. A COM driver without one,
  // named "COM1:", becomes "Ports (COM1)" when it has no PnP id; with the id ABC the label is "ABC
  // (COM1)". "Ports" is stored as the friendly name in both cases.
  void FileByPrefix(DeviceRecord& record, const DeviceClass& c, const DevicePrefix& prefix,
                    const std::wstring& idText) {
    std::wstring label;
    if (const std::wstring* friendly = record.mainValues.Find(kFriendlyName)) {
      label = Labelled(*friendly, record);
    } else if (!record.pnpId.empty()) {
      label = Labelled(record.pnpId, record);
      record.mainValues.Set(kFriendlyName, prefix.defaultName);
    } else if (ce::EqualsNoCase(idText, L"SIP")) {
      label = Labelled(L"Standard Input Panel", record);
      record.mainValues.Set(kFriendlyName, L"Standard Input Panel");
    } else {
      label = std::wstring(prefix.defaultName) + L" " + BracketedName(record);
      record.mainValues.Set(kFriendlyName, prefix.defaultName);
    }
    Place(record, c, label);
  }

  // The stored friendly name, or `fallback` stored as the friendly name.
  static std::wstring FriendlyOr(DeviceRecord& record, const wchar_t* fallback) {
    if (const std::wstring* stored = record.mainValues.Find(kFriendlyName)) return *stored;
    record.mainValues.Set(kFriendlyName, fallback);
    return fallback;
  }

  void FileAsOther(DeviceRecord& record) {
    const std::wstring* friendly = record.mainValues.Find(kFriendlyName);
    // Built before the Set below, which overwrites the text that `friendly` points at.
    const std::wstring label =
        (friendly ? *friendly : std::wstring(L"Other Device")) + L" " + BracketedName(record);
    if (!m_pOther) m_pOther = m_tree.root.AddChild(kOtherDevicesNode, kImageOther);
    record.classTitle = kOtherDevicesNode;
    record.iconId = kOtherDevicesIcon;
    record.mainValues.Set(kFriendlyName, kOtherDevicesNode);
    m_pOther->AddChild(label, kImageOther, &record);
    ++m_tree.deviceCount;
  }

  void Place(DeviceRecord& record, const DeviceClass& c, const std::wstring& label) {
    record.classTitle = c.title;
    record.iconId = c.icon;
    // NodeOf makes the disk node on demand; the other classes' nodes exist until RemoveIfEmpty,
    // which runs after the last Place.
    NodeOf(c.node)->AddChild(label, c.image, &record);
    ++m_tree.deviceCount;
  }

  // These entries get a node without a record, so they count as devices but have no properties to
  // show. One without a "FriendlyName" has no label and is passed over uncounted.
  void ReadExternalModems() {
    ce::RegKey modems;
    if (m_reg->OpenKey(RootKey::LocalMachine, kExtModemsKey, modems) != ce::ERROR_SUCCESS) return;
    std::wstring name;
    for (ce::DWORD index = 0; m_reg->EnumKey(modems, index, name) == ce::ERROR_SUCCESS; ++index) {
      ce::RegKey modem;
      if (m_reg->OpenKey(modems, name, modem) != ce::ERROR_SUCCESS) continue;
      const auto friendly = m_reg->QueryString(modem, L"FriendlyName");
      if (!friendly) continue;
      Node(ClassNode::Modems)->AddChild(*friendly, kImageModem);
      ++m_tree.deviceCount;
    }
  }

  DeviceTree& m_tree;
  const ce::Registry* m_reg;
  // Plain pointers to nodes owned by m_tree, indexed by ClassNode; null for a class that has no
  // node at the moment.
  std::array<DeviceNode*, static_cast<std::size_t>(ClassNode::Count)> m_nodes{};
  DeviceNode* m_pOther = nullptr;
};

}  // namespace

// An existing name keeps its place and takes the new text, so entries stay in the order their
// names first came. Names are compared exactly, case included.
void DeviceValueMap::Set(std::wstring name, std::wstring text) {
  for (Entry& entry : m_entries) {
    if (entry.first == name) {
      entry.second = std::move(text);
      return;
    }
  }
  m_entries.emplace_back(std::move(name), std::move(text));
}

// The result points into the map, and a later Set may overwrite or move it.
const std::wstring* DeviceValueMap::Find(std::wstring_view name) const {
  for (const Entry& entry : m_entries)
    if (entry.first == name) return &entry.second;
  return nullptr;
}

std::wstring DeviceValueMap::Text(std::wstring_view name) const {
  const std::wstring* text = Find(name);
  return text ? *text : std::wstring();
}

std::wstring DeviceRecord::ShortName() const {
  // Drops the last character whatever it is: "COM1:" gives "COM1".
  return name.empty() ? std::wstring() : name.substr(0, name.size() - 1);
}

// The child lives on the heap, so the returned pointer survives later additions to `children` and
// sorting; it ends with the child's removal.
DeviceNode* DeviceNode::AddChild(std::wstring childText, int childImage,
                                 const DeviceRecord* childRecord) {
  auto child = std::make_unique<DeviceNode>();
  child->text = std::move(childText);
  child->image = childImage;
  child->record = childRecord;
  children.push_back(std::move(child));
  return children.back().get();
}

DeviceNode* DeviceNode::FindChild(std::wstring_view childText) const {
  for (const auto& child : children)
    if (child->text == childText) return child.get();
  return nullptr;
}

std::wstring DeviceValueText(ce::DWORD type, const std::vector<std::uint8_t>& data) {
  switch (type) {
    case ce::REG_NONE:
      return L"Null";
    case ce::REG_SZ:
    case ce::REG_EXPAND_SZ:
    case ce::REG_MULTI_SZ:  // up to the first NUL: the first string
      return ce::Utf16LeToWide(data);
    case ce::REG_BINARY: {
      std::wstring text;
      // Each byte adds a blank and two digits, and the leading blank is cut at the end, so the
      // bytes 0A and FF read "0A FF". Longer data is shown up to its first 16 bytes.
      const std::size_t shown = std::min(data.size(), kBinaryBytesShown);
      for (std::size_t i = 0; i < shown; ++i) text += ce::Format(L" %02X", {data[i]});
      return text.empty() ? text : text.substr(1);
    }
    case ce::REG_DWORD: {
      // Puts the bytes together lowest first, whatever the host's byte order, and reads no more
      // than are there: 10 27 00 00 gives 10000, shown as "10000 (0x2710)".
      std::uint32_t n = 0;
      for (std::size_t i = 0; i < std::min<std::size_t>(data.size(), 4); ++i)
        n |= static_cast<std::uint32_t>(data[i]) << (8 * i);
      return ce::Format(L"%u (0x%x)", {n, n});
    }
    default:
      return {};
  }
}

// Reads a leading number: blanks, one sign, then digits, with the rest ignored. "12abc" gives 12,
// and a name without digits gives 0.
int DeviceIdFromKeyName(std::wstring_view name) {
  std::size_t i = 0;
  while (i < name.size() && std::iswspace(static_cast<wint_t>(name[i]))) ++i;
  bool negative = false;
  if (i < name.size() && (name[i] == L'-' || name[i] == L'+')) negative = name[i++] == L'-';
  // Wider than int, so that one digit past the range still fits before the loop stops. 9999999999
  // stops at its tenth digit and is clamped to INT_MAX.
  long long value = 0;
  for (; i < name.size() && name[i] >= L'0' && name[i] <= L'9'; ++i) {
    value = value * 10 + (name[i] - L'0');
    // Past the range: the result is clamped, so stop adding digits.
    if (value > static_cast<long long>(INT_MAX) + 1) break;
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void CollectDevices(DeviceTree& tree, const ce::Registry* registry,
                    const std::wstring& deviceName) {
  // Nodes point at records, so they go first. Pointers kept from an earlier collect into the same
  // tree end here.
  tree.root = DeviceNode();
  tree.records.clear();
  tree.deviceCount = 0;
  DeviceFiler(tree, registry).Run(deviceName);
}

std::unique_ptr<DeviceTree> CollectDeviceTree(const ce::Registry* registry,
                                              const std::wstring& deviceName) {
  auto tree = std::make_unique<DeviceTree>();
  CollectDevices(*tree, registry, deviceName);
  return tree;
}

std::wstring DeviceCountText(int count) { return ce::Format(L"%d devices found", {count}); }

// Tells for each child whether it is opened again. Each match uses up one entry of the copied
// list, so with one "Ports" open before and two now, just the first is true.
std::vector<bool> ExpandAgain(std::vector<std::wstring> expandedBefore,
                              const std::vector<std::wstring>& children) {
  std::vector<bool> expand;
  expand.reserve(children.size());
  for (const std::wstring& text : children) {
    auto it = std::find(expandedBefore.begin(), expandedBefore.end(), text);
    expand.push_back(it != expandedBefore.end());
    if (it != expandedBefore.end()) expandedBefore.erase(it);
  }
  return expand;
}

}  // namespace korvane
