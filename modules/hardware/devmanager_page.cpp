/*
 * Shows a collected device tree in a tree control with a count below it. Refresh collects into
 * m_devices and then either keeps the existing items and points them at the new nodes, or deletes
 * and refills them, opening again the classes that were open. Items hold plain pointers into
 * m_devices, so a collect must be followed by one of those two steps before anything reads an
 * item's node. Selection changes drive the Properties command, and a double tap or the context
 * menu opens the properties of a selected leaf.
 */
#include "modules/hardware/devmanager_page.h"

#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include <functional>

#include "common/message_box.h"
#include "common/module_ids.h"
#include "framework/control_rows_wx.h"
#include "framework/dialog_builder.h"
#include "framework/frame_commands.h"
#include "modules/hardware/device_icons_wx.h"
#include "modules/hardware/device_properties_dlg.h"
#include "modules/hardware/hardware_find.h"
#include "modules/hardware/hardware_modules.h"
#include "platform/current_device.h"
#include "report/module_report.h"
#include "report/report_writer.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "resources/string_table.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"
#include "ui/tap_and_hold.h"
#include "ui/tree_buttons.h"

namespace korvane {
namespace {

constexpr const wchar_t* kNoInformation = L"No information available.";
// The count under the tree, in dialog units.
constexpr int kCountRowHeight = 11;

DialogTemplate DeviceManagerTemplate() {
  DialogTemplate t;
  t.id = CDeviceManagerPage::kTemplate;
  t.w = 165;
  t.h = 153;
  t.controls = {
      Ctl(CDeviceManagerPage::kTreeId, ControlKind::TreeView, L"", 0, 0, 161, 137),
      Ctl(CDeviceManagerPage::kCountId, ControlKind::Static, L"", 3, 138, 62, 9),
  };
  return t;
}

const DialogTemplateRegistration kTemplateRegistration(DeviceManagerTemplate);
const PageRegistration kRegistration(kDeviceManager,
                                     [] { return std::make_unique<CDeviceManagerPage>(); });

// What a tree item carries: the node it shows (its record, for a device).
class DeviceItemData : public wxTreeItemData {
 public:
  explicit DeviceItemData(const DeviceNode* node) : m_pNode(node) {}
  const DeviceNode* Node() const { return m_pNode; }
  void SetNode(const DeviceNode* node) { m_pNode = node; }

 private:
  // Borrowed from the page's m_devices; each collect replaces the nodes, after which SetNode or a
  // new item must supply a fresh pointer.
  const DeviceNode* m_pNode;
};

// Null when no device is current; the collect then still yields the handheld's root and class
// nodes, but no drivers.
const ce::Registry* DeviceRegistry() {
  ce::DeviceImage* device = ce::CurrentDevice();
  return device ? &device->GetRegistry() : nullptr;
}

bool IsOnShow() { return CurrentModuleId() == kDeviceManager; }

}  // namespace

CDeviceManagerPage::CDeviceManagerPage() : CModulePage(kTemplate) {
  // A tree that keeps still through a refresh that changes nothing, in
  // place of the template's plain one.
  BuildControlAs<CSteadyTreeCtrl>(kTreeId, long{wxTR_DEFAULT_STYLE});
}
CDeviceManagerPage::~CDeviceManagerPage() = default;

void CDeviceManagerPage::OnInitDialog() {
  m_pTree = ControlAs<CSteadyTreeCtrl>(kTreeId);
  if (!m_pTree) return;
  ui::ScaleTreeButtons(m_pTree);
  ui::EnableTapAndHold(m_pTree);
  m_pTree->SetWindowStyleFlag(wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE);
  // AssignImageList makes the tree the owner of the list, hence the release; SetImageList would
  // leave the deletion to the caller.
  m_pTree->AssignImageList(CreateDeviceTreeImages().release());
  BindTreeEvents();
  GetWindow()->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    LayOut();
    e.Skip();
  });
}

void CDeviceManagerPage::BindTreeEvents() {
  m_pTree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) {
    OnSelectionChanged();
    e.Skip();
  });
  m_pTree->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& e) {
    // A class node opens or closes as usual.
    if (!SelectionIsLeaf()) {
      e.Skip();
      return;
    }
    OnDoubleTap();
  });
  m_pTree->Bind(wxEVT_TREE_ITEM_MENU,
                [this](wxTreeEvent& e) { OnContextMenu(e.GetItem(), e.GetPoint()); });
}

// The count row is taken off the bottom and the tree gets the rest, never less than zero. With a
// client height of 200 and a row of 20 the tree is 180 high, and the label starts at 182 with a
// height of 16, leaving 2 pixels above and below it.
void CDeviceManagerPage::LayOut() {
  if (!m_pTree) return;
  const wxSize size = GetWindow()->GetClientSize();
  const int countRow = ControlRowHeight(kCountRowHeight, {Control(kCountId)}, 4);
  const int treeHeight = std::max(0, size.y - countRow);
  m_pTree->SetSize(0, 0, size.x, treeHeight);
  if (wxWindow* count = Control(kCountId))
    count->SetSize(ui::Scaled(4), treeHeight + 2, size.x - ui::Scaled(8), countRow - 4);
}

const DeviceNode* CDeviceManagerPage::NodeOf(const wxTreeItemId& item) const {
  if (!m_pTree || !item.IsOk()) return nullptr;
  auto* data = dynamic_cast<DeviceItemData*>(m_pTree->GetItemData(item));
  return data ? data->Node() : nullptr;
}

std::wstring CDeviceManagerPage::CountText() const {
  auto* label = ControlAs<wxStaticText>(kCountId);
  return label ? label->GetLabelText().ToStdWstring() : std::wstring();
}

// Looks just at the root's direct children, in item order. Two open classes with equal text give
// two entries, which ExpandAgain later uses up one by one.
std::vector<std::wstring> CDeviceManagerPage::ExpandedClassTexts() const {
  std::vector<std::wstring> texts;
  const wxTreeItemId root = m_pTree->GetRootItem();
  if (!root.IsOk()) return texts;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = m_pTree->GetFirstChild(root, cookie); child.IsOk();
       child = m_pTree->GetNextChild(root, cookie)) {
    if (m_pTree->IsExpanded(child)) texts.push_back(m_pTree->GetItemText(child).ToStdWstring());
  }
  return texts;
}

// The order matters: the open classes are read while the old items still stand, then the collect
// replaces the nodes, then the items are kept or rebuilt, and after that the tree is thawed.
void CDeviceManagerPage::Refresh(bool reload) {
  if (!reload || !m_pTree) return;
  // The host rebuilds the tree each time it shows the page: m_bLoaded
  // stays false.
  const std::vector<std::wstring> expanded = ExpandedClassTexts();
  wxBusyCursor wait;
  CSteadyTreeCtrl::RebuildScope rebuild(*m_pTree);
  m_pTree->Freeze();
  // The items' nodes go with the collect; until the items take the new
  // ones (or go) nothing reads them.
  CollectDevices(m_devices, DeviceRegistry(), DeviceName());
  if (!KeepItems(expanded)) {
    m_pTree->DeleteAllItems();
    FillTree(expanded);
  }
  // Set to the same text, a label would still lay the window out again
  // and repaint all of it.
  const wxString countText = DeviceCountText(m_devices.deviceCount);
  auto* count = ControlAs<wxStaticText>(kCountId);
  if (count && count->GetLabelText() != countText) count->SetLabelText(countText);
  m_pTree->Thaw();
  // The Properties command is shared with the other modules, so a refresh in the background leaves
  // it alone.
  if (IsOnShow()) {
    OnSelectionChanged();
    m_pTree->Refresh();
  }
}

// Returns false as soon as a fresh fill would look different. Nothing is changed until the checks
// have passed, so after false the caller can delete and refill.
bool CDeviceManagerPage::KeepItems(const std::vector<std::wstring>& expandedBefore) {
  const wxTreeItemId rootItem = m_pTree->GetRootItem();
  const DeviceNode& root = m_devices.root;
  // FillTree leaves the root expanded, so a collapsed one counts as different.
  if (!rootItem.IsOk() || !m_pTree->IsExpanded(rootItem)) return false;
  const wxTreeItemId selected = m_pTree->GetSelection();
  // A refill would drop a selection below the root, so keeping the items would not give the same
  // result.
  if (selected.IsOk() && selected != rootItem) return false;
  if (!SameItems(rootItem, root, false)) return false;
  const bool openAsBefore = ForEachClass(
      expandedBefore,
      [this](const wxTreeItemId& item, bool open) { return m_pTree->IsExpanded(item) == open; });
  if (!openAsBefore) return false;
  TakeNodes(rootItem, root);
  // What the tree does when idle with nothing selected, done here so that
  // it falls inside the rebuild.
  if (!selected.IsOk()) m_pTree->SelectItem(rootItem);
  return true;
}

// Texts, images and children alike; below the classes nothing is open, as
// a fill leaves it.
bool CDeviceManagerPage::SameItems(const wxTreeItemId& item, const DeviceNode& node,
                                   bool below) const {
  // The child counts are compared before the loop below walks items and nodes in step, so there is
  // a valid item for each child node. The false argument limits the count to direct children.
  if (m_pTree->GetItemText(item) != node.text || m_pTree->GetItemImage(item) != node.image ||
      m_pTree->GetItemImage(item, wxTreeItemIcon_Selected) != node.image ||
      m_pTree->GetChildrenCount(item, false) != node.children.size() ||
      (below && m_pTree->IsExpanded(item)))
    return false;
  wxTreeItemIdValue cookie;
  wxTreeItemId child = m_pTree->GetFirstChild(item, cookie);
  for (const auto& childNode : node.children) {
    // The flag is false for the root's own children, whose open state KeepItems compares through
    // ForEachClass, and true further down. So an open "Audio Devices" passes here, while an open
    // codec node inside it forces a rebuild.
    if (!SameItems(child, *childNode, &node != &m_devices.root)) return false;
    child = m_pTree->GetNextChild(item, cookie);
  }
  return true;
}

// Walks items and nodes in step and swaps each item's node pointer for the new one. It relies on
// SameItems having just found the same shape; otherwise the items could run out before the nodes
// do.
void CDeviceManagerPage::TakeNodes(const wxTreeItemId& item, const DeviceNode& node) {
  if (auto* data = dynamic_cast<DeviceItemData*>(m_pTree->GetItemData(item))) data->SetNode(&node);
  wxTreeItemIdValue cookie;
  wxTreeItemId child = m_pTree->GetFirstChild(item, cookie);
  for (const auto& childNode : node.children) {
    TakeNodes(child, *childNode);
    child = m_pTree->GetNextChild(item, cookie);
  }
}

void CDeviceManagerPage::FillTree(const std::vector<std::wstring>& expandedBefore) {
  const DeviceNode& root = m_devices.root;
  // The tree control owns and deletes the item data, while the nodes stay with m_devices.
  const wxTreeItemId rootItem =
      m_pTree->AddRoot(root.text, root.image, root.image, new DeviceItemData(&root));
  AddItems(rootItem, root);
  m_pTree->Expand(rootItem);
  ForEachClass(expandedBefore, [this](const wxTreeItemId& item, bool open) {
    if (open) m_pTree->Expand(item);
    return true;
  });
}

bool CDeviceManagerPage::ForEachClass(
    const std::vector<std::wstring>& expandedBefore,
    const std::function<bool(const wxTreeItemId&, bool)>& visit) const {
  std::vector<std::wstring> classTexts;
  for (const auto& child : m_devices.root.children) classTexts.push_back(child->text);
  // Texts and items pair up by position, which holds because AddItems appends items in the order
  // of root.children. With the classes "Modems" and "Ports" and just "Ports" open before, `open`
  // is {false, true} and the second item is visited with true.
  const std::vector<bool> open = ExpandAgain(expandedBefore, classTexts);
  const wxTreeItemId rootItem = m_pTree->GetRootItem();
  wxTreeItemIdValue cookie;
  std::size_t index = 0;
  for (wxTreeItemId child = m_pTree->GetFirstChild(rootItem, cookie); child.IsOk();
       child = m_pTree->GetNextChild(rootItem, cookie), ++index) {
    if (!visit(child, index < open.size() && open[index])) return false;
  }
  return true;
}

void CDeviceManagerPage::AddItems(const wxTreeItemId& parent, const DeviceNode& node) {
  for (const auto& child : node.children) {
    const wxTreeItemId item = m_pTree->AppendItem(parent, child->text, child->image, child->image,
                                                  new DeviceItemData(child.get()));
    AddItems(item, *child);
  }
}

// The key leads to a node in m_devices, and the node's address to its item. OnSelectionChanged is
// also called directly, so the command is brought up to date even if the item was already selected
// and the control sends no event.
bool CDeviceManagerPage::SelectItem(const std::wstring& key) {
  const DeviceNode* node = DeviceNodeOfKey(m_devices, key);
  if (!m_pTree || !node) return false;
  const wxTreeItemId item = ItemShowing(m_pTree->GetRootItem(), node);
  if (!item.IsOk()) return false;
  m_pTree->EnsureVisible(item);
  m_pTree->SelectItem(item);
  OnSelectionChanged();
  return true;
}

wxTreeItemId CDeviceManagerPage::ItemShowing(const wxTreeItemId& parent,
                                             const DeviceNode* node) const {
  if (!parent.IsOk()) return {};
  if (NodeOf(parent) == node) return parent;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = m_pTree->GetFirstChild(parent, cookie); child.IsOk();
       child = m_pTree->GetNextChild(parent, cookie))
    if (const wxTreeItemId found = ItemShowing(child, node); found.IsOk()) return found;
  return {};
}

void CDeviceManagerPage::Activate(bool active) {
  if (!active) return;
  SetDefaultReportFileName(DeviceManagerModule().report.fileName);
  ShowCommand(cmd::kProperties, true, false);
  ShowCommand(cmd::kSave, true, true);
}

bool CDeviceManagerPage::SaveReport(int, int format, const std::wstring& path,
                                    std::wstring& title) {
  return SaveModuleReport(DeviceManagerModule().report, m_devices, format, path, title);
}

// A leaf is an item without children, which includes an empty class node such as "Modems" with no
// driver; ShowProperties answers those with the message.
bool CDeviceManagerPage::SelectionIsLeaf() const {
  if (!m_pTree) return false;
  const wxTreeItemId item = m_pTree->GetSelection();
  return item.IsOk() && !m_pTree->ItemHasChildren(item);
}

void CDeviceManagerPage::OnSelectionChanged() {
  if (IsOnShow()) EnableCommand(cmd::kProperties, SelectionIsLeaf());
}

void CDeviceManagerPage::OnDoubleTap() {
  if (SelectionIsLeaf()) ShowProperties();
}

void CDeviceManagerPage::ShowProperties() {
  if (!m_pTree) return;
  const wxTreeItemId item = m_pTree->GetSelection();
  if (!item.IsOk()) return;
  const DeviceNode* node = NodeOf(item);
  // Empty classes and external modems have a node but no record.
  if (!node || !node->record) {
    SuiteMessageBox(kNoInformation, L"", MB_ICONINFORMATION);
    return;
  }
  // The dialog borrows the record from m_devices, so the tree must not be collected again while it
  // runs.
  CDevicePropertiesDlg dialog(GetWindow(), node->record);
  dialog.ShowModal();
}

void CDeviceManagerPage::OnContextMenu(const wxTreeItemId& item, const wxPoint& at) {
  // The pen selects what it holds down on.
  if (item.IsOk() && item != m_pTree->GetSelection()) m_pTree->SelectItem(item);
  if (!SelectionIsLeaf()) return;
  wxMenu menu;
  menu.Append(ui::WxId(kMenuProperties), LoadString(IDS_PROPERTIES));
  const int chosen = m_pTree->GetPopupMenuSelectionFromUser(menu, at);
  // A dismissed menu returns wxID_NONE; otherwise the toolkit id is mapped back before it is
  // compared with kMenuProperties.
  if (chosen != wxID_NONE) OnContextCommand(ui::SuiteId(chosen));
}

void CDeviceManagerPage::OnContextCommand(int command) {
  if (command == kMenuProperties && SelectionIsLeaf()) ShowProperties();
}

}  // namespace korvane
