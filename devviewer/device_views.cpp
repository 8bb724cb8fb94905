/*
 * Fills the tree from the registry, grouped in one of three ways. Each build empties the tree,
 * then walks the active drivers and hands every classified device to the view's callback. The
 * callback finds or makes the group nodes at once but only queues the device; the queue goes into
 * the tree in sorted order after the walk. The type and connection views then add external modems,
 * and the root is selected and expanded last. The group cache keeps raw pointers into the tree, so
 * it serves a single build.
 */
#include "devviewer/device_views.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "devviewer/device_classify.h"
#include "devviewer/icon_order.h"
#include "devviewer/quorra_strings.h"
#include "platform/text.h"

namespace quorra {

namespace {

// Grouping nodes are made on first use; a view asks for each by string id.
class GroupNodes {
 public:
  explicit GroupNodes(CDeviceTree& tree) : m_tree(tree) {}
  DeviceTreeNode* Get(DeviceTreeNode* parent, int stringId, int image) {
    // The key is the string id alone: parent and image count only on the first request, so within
    // a view one id has to stand for one place. A new entry starts as null, and the reference lets
    // the next line fill it in.
    auto& node = m_nodes[stringId];
    if (!node) node = InsertGroupNode(m_tree, parent, stringId, image);
    return node;
  }

 private:
  CDeviceTree& m_tree;
  std::map<int, DeviceTreeNode*> m_nodes;
};

// Passed to the callback during the walk only: `keys` refers to a local of the loop in
// WalkActiveDrivers, so anything needed later has to be copied out.
struct Device {
  const ActiveDriver& keys;
  DeviceClass kind;
  int number;
};

using AddDevice = std::function<void(const Device&)>;

// Starts a view: an empty tree with the device name as its root.
DeviceTreeNode* StartView(const ce::Registry& reg, CDeviceTree& tree) {
  tree.DeleteAllItems();
  ce::RegKey ident;
  std::wstring name;
  // If the key does not open, the root still goes in with an empty text, because the groups need a
  // node to hang from.
  if (reg.OpenKey(ce::RootKey::LocalMachine, L"Ident", ident) == ce::ERROR_SUCCESS)
    name = ReadText(reg, ident, L"Name");
  return tree.InsertRoot(name, img::kProgram, kGroupData);
}

void FinishView(CDeviceTree& tree, DeviceTreeNode* root) {
  tree.Select(root);
  root->expanded = true;
}

void WalkActiveDrivers(const ce::Registry& reg, const AddDevice& add) {
  ce::RegKey active;
  if (reg.OpenKey(ce::RootKey::LocalMachine, L"Drivers\\Active", active) != ce::ERROR_SUCCESS)
    return;
  std::wstring name;
  // Ends at the first index that does not enumerate. An entry whose keys do not open is skipped
  // without ending the walk.
  for (ce::DWORD i = 0; reg.EnumKey(active, i, name) == ce::ERROR_SUCCESS; ++i) {
    ActiveDriver keys;
    if (!OpenActiveDriver(reg, name, keys)) continue;
    add(Device{keys, ClassifyDevice(reg, keys.active, keys.driver), DeviceNumberFromName(name)});
  }
}

// `parent` is a function rather than a node so that it runs only once a modem has been found; with
// no modems, the type view gets no modem group on their account.
void AddExternalModems(const ce::Registry& reg, const std::function<DeviceTreeNode*()>& parent,
                       CDeviceTree& tree) {
  ce::RegKey modems;
  if (reg.OpenKey(ce::RootKey::LocalMachine, L"ExtModems", modems) != ce::ERROR_SUCCESS) return;
  std::wstring name;
  for (ce::DWORD i = 0; reg.EnumKey(modems, i, name) == ce::ERROR_SUCCESS; ++i) {
    ce::RegKey modem;
    // Stays empty both when the subkey does not open and when it has no friendly name; either way
    // the modem is listed under the generic text.
    std::optional<std::wstring> friendly;
    if (reg.OpenKey(modems, name, modem) == ce::ERROR_SUCCESS)
      friendly = reg.QueryString(modem, L"FriendlyName", kValueBufferBytes);
    tree.InsertSorted(parent(), friendly ? *friendly : LoadQuorraString(ids::kExternalModem),
                      img::kModem, kExternalModemData);
  }
}

// Devices of a view, gathered before they go into the tree: a group of
// many devices would otherwise have each one inserted in its middle.
// Inserted in one stable order of their texts, every device sorts last
// among its siblings and is appended, and devices with equal texts keep
// the order they were found in, as inserting them one by one gives.
class PendingDevices {
 public:
  // Copies the image and number and takes over the text, so the entry does not depend on `d` after
  // the callback returns.
  void Add(DeviceTreeNode* parent, std::wstring text, const Device& d) {
    pending_.push_back({parent, std::move(text), d.kind.image, d.number});
  }
  void InsertInto(CDeviceTree& tree) {
    // One sort covers all parents, since each parent still receives its own devices in order.
    // Found as modem, Disk, MODEM, they go in as Disk, modem, MODEM.
    std::stable_sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
      return ce::CompareNoCase(a.text, b.text) < 0;
    });
    for (auto& p : pending_) tree.InsertSorted(p.parent, std::move(p.text), p.image, p.data);
    // The texts have been moved out, so the entries must not be inserted again.
    pending_.clear();
  }

 private:
  struct Pending {
    DeviceTreeNode* parent;
    std::wstring text;
    int image;
    int data;
  };
  std::vector<Pending> pending_;
};

// The type group a device files under.
DeviceTreeNode* TypeParent(GroupNodes& groups, DeviceTreeNode* root, const DeviceClass& kind) {
  const std::wstring& p = kind.prefix;
  if (p == L"SIP") return groups.Get(root, ids::kInputPanels, img::kInputPanel);
  // Serial devices are split by device type: 3 is a modem, 6 is infrared, and any other value
  // files under the ports.
  if (p == L"COM") {
    if (kind.deviceType == 3u) return groups.Get(root, ids::kModems, img::kModem);
    if (kind.deviceType == 6u) return groups.Get(root, ids::kInfraredDevices, img::kInfrared);
    return groups.Get(root, ids::kPortsCom, img::kSerialPort);
  }
  if (p == L"WAV" || p == L"WAM") return groups.Get(root, ids::kAudioDevices, img::kAudioGroup);
  if (p == L"ACM") {
    // Codecs sit one level deeper, so the audio group is fetched first and comes into being even
    // if a codec is the only audio device.
    DeviceTreeNode* audio = groups.Get(root, ids::kAudioDevices, img::kAudioGroup);
    return groups.Get(audio, ids::kAudioCodecs, img::kAudioCodec);
  }
  if (p == L"DSK" || p == L"ADP") return groups.Get(root, ids::kDiskDrives, img::kDisk);
  if (p == L"NDS") return groups.Get(root, ids::kNetworkAdapters, img::kNetworkAdapter);
  // Prefixes are compared exactly, so one in another case also ends up here.
  return groups.Get(root, ids::kOtherDevices, img::kOtherDevice);
}

}  // namespace

// The children flag is set at once because a group is made during the walk, before its queued
// devices are inserted.
DeviceTreeNode* InsertGroupNode(CDeviceTree& tree, DeviceTreeNode* parent, int stringId,
                                int image) {
  return tree.InsertSorted(parent, LoadQuorraString(stringId), image, kGroupData, true);
}

void BuildTypeView(const ce::Registry& reg, CDeviceTree& tree) {
  DeviceTreeNode* root = StartView(reg, tree);
  GroupNodes groups(tree);
  PendingDevices devices;
  WalkActiveDrivers(reg, [&](const Device& d) {
    devices.Add(TypeParent(groups, root, d.kind), d.kind.label, d);
  });
  devices.InsertInto(tree);
  // Uses the same string id as modems on a COM prefix, so both kinds share one group. Coming after
  // the queue, an external modem follows a device of equal text.
  AddExternalModems(
      reg, [&] { return groups.Get(root, ids::kModems, img::kModem); }, tree);
  FinishView(tree, root);
}

void BuildConnectionView(const ce::Registry& reg, CDeviceTree& tree) {
  DeviceTreeNode* root = StartView(reg, tree);
  GroupNodes groups(tree);
  PendingDevices devices;
  WalkActiveDrivers(reg, [&](const Device& d) {
    // Asked for inside the walk, so without any active device this group does not appear.
    DeviceTreeNode* system = groups.Get(root, ids::kStandardSystem, img::kBuiltIn);
    // Only the presence of the value matters here, not its type or content.
    bool socket = reg.QueryRaw(d.keys.active, L"Sckt").has_value();
    DeviceTreeNode* parent = socket ? groups.Get(system, ids::kPcmcia, img::kPcmcia)
                                    : groups.Get(system, ids::kBuiltIn, img::kBuiltIn);
    devices.Add(parent, d.kind.label, d);
  });
  devices.InsertInto(tree);
  // External modems go directly under the root, beside the system group.
  AddExternalModems(
      reg, [&] { return root; }, tree);
  FinishView(tree, root);
}

void BuildResourcesView(const ce::Registry& reg, CDeviceTree& tree) {
  DeviceTreeNode* root = StartView(reg, tree);
  GroupNodes groups(tree);
  PendingDevices devices;
  WalkActiveDrivers(reg, [&](const Device& d) {
    DeviceTreeNode* idGroup = groups.Get(root, ids::kDeviceIds, img::kResourceGroup);
    devices.Add(idGroup, d.keys.subkeyName + L"  " + d.kind.label, d);
    // A device with a socket number is queued a second time, under the sockets. Socket 1 gives
    // "1", two spaces and the label. Order is by text, so socket 10 comes before socket 2.
    if (auto socket = reg.QueryDword(d.keys.active, L"Sckt")) {
      DeviceTreeNode* sockets = groups.Get(root, ids::kSockets, img::kResourceGroup);
      devices.Add(sockets, std::to_wstring(*socket) + L"  " + d.kind.label, d);
    }
  });
  devices.InsertInto(tree);
  FinishView(tree, root);
}

// There is no default case: a mode outside the enumeration would leave the tree as it was.
void BuildView(const ce::Registry& reg, DeviceViewMode mode, CDeviceTree& tree) {
  switch (mode) {
    case DeviceViewMode::ByType:
      return BuildTypeView(reg, tree);
    case DeviceViewMode::ByConnection:
      return BuildConnectionView(reg, tree);
    case DeviceViewMode::Resources:
      return BuildResourcesView(reg, tree);
  }
}

int ViewCommand(DeviceViewMode mode) {
  switch (mode) {
    case DeviceViewMode::ByConnection:
      return cmd::kByConnection;
    case DeviceViewMode::Resources:
      return cmd::kResources;
    case DeviceViewMode::ByType:
      break;
  }
  // Reached by the type view, and by any value outside the enumeration.
  return cmd::kByType;
}

std::optional<DeviceViewMode> ViewFromCommand(int command) {
  switch (command) {
    case cmd::kByType:
      return DeviceViewMode::ByType;
    case cmd::kByConnection:
      return DeviceViewMode::ByConnection;
    case cmd::kResources:
      return DeviceViewMode::Resources;
    default:
      // Tells the caller that the command does not choose a view.
      return std::nullopt;
  }
}

// Names match in lower case only; "Type" gives no view.
std::optional<DeviceViewMode> ViewFromName(std::string_view name) {
  if (name == "type") return DeviceViewMode::ByType;
  if (name == "connection") return DeviceViewMode::ByConnection;
  if (name == "resources") return DeviceViewMode::Resources;
  return std::nullopt;
}

}  // namespace quorra
