// CDeviceManagerPage: module 11, "Device Manager". The loaded drivers as a
// tree of device classes under the handheld's name, the device count below
// it, each device's Properties window, and the report.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/module_page.h"
#include "framework/steady_tree_ctrl.h"
#include "modules/hardware/devmanager_scan.h"

class wxTreeItemId;
class wxImageList;

namespace korvane {

class CDeviceManagerPage : public CModulePage {
 public:
  static constexpr int kTemplate = 139;
  static constexpr int kTreeId = 1009;
  static constexpr int kCountId = 1060;
  static constexpr int kMenuProperties = 9001;

  CDeviceManagerPage();
  ~CDeviceManagerPage() override;

  void Refresh(bool reload) override;
  void Activate(bool active) override;
  bool SelectItem(const std::wstring& key) override;
  bool SaveReport(int moduleId, int format, const std::wstring& path, std::wstring& title) override;
  void ShowProperties() override;

  // The tree's selection changed, a double tap, and a command of the
  // tap-and-hold menu, as the tree's events deliver them.
  void OnSelectionChanged();
  void OnDoubleTap();
  void OnContextCommand(int command);

  CSteadyTreeCtrl* Tree() const { return m_pTree; }
  const DeviceTree& Devices() const { return m_devices; }
  // The node an item of the tree shows, or nullptr.
  const DeviceNode* NodeOf(const wxTreeItemId& item) const;
  std::wstring CountText() const;

 protected:
  void OnInitDialog() override;

 private:
  void BindTreeEvents();
  void LayOut();
  std::vector<std::wstring> ExpandedClassTexts() const;
  void FillTree(const std::vector<std::wstring>& expandedBefore);
  // Calls `visit(item, open)` for each class item, `open` telling whether a
  // refresh opens it again, until `visit` returns false; false then.
  bool ForEachClass(const std::vector<std::wstring>& expandedBefore,
                    const std::function<bool(const wxTreeItemId&, bool)>& visit) const;
  // Whether the tree's items show m_devices as a fresh fill would, with
  // the root selected (or nothing): then they are kept and only take the
  // new nodes, so that nothing is measured or painted again.
  bool KeepItems(const std::vector<std::wstring>& expandedBefore);
  bool SameItems(const wxTreeItemId& item, const DeviceNode& node, bool below) const;
  void TakeNodes(const wxTreeItemId& item, const DeviceNode& node);
  void AddItems(const wxTreeItemId& parent, const DeviceNode& node);
  bool SelectionIsLeaf() const;
  // The item below `parent` that shows `node`, or an invalid item.
  wxTreeItemId ItemShowing(const wxTreeItemId& parent, const DeviceNode* node) const;
  void OnContextMenu(const wxTreeItemId& item, const wxPoint& at);

  DeviceTree m_devices;
  CSteadyTreeCtrl* m_pTree = nullptr;
};

}  // namespace korvane
