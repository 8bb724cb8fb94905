// CTaskManagerPage: module 2, "Task Manager". The running processes as a
// tree under the device's name, each with its Details, its Modules
// (gathered when the folder opens) and its visible window; End a process,
// bring its window forward, open the properties of its executable or a
// module, the system's running-programs settings, and the report.
#pragma once

#include <wx/treectrl.h>

#include <map>
#include <string>
#include <vector>

#include "framework/module_page.h"
#include "modules/system/taskman_tree.h"

namespace korvane {

class CProcessTreeCtrl;
class CTaskItemData;

class CTaskManagerPage : public CModulePage {
 public:
  static constexpr int kTemplate = 129;
  static constexpr int kTreeId = 1002;
  static constexpr int kThreadsId = 1023;
  static constexpr int kProcessesId = 1024;
  static constexpr int kKillId = 1007;
  static constexpr int kRunningProgramsId = 1008;
  static constexpr int kGoToId = 1009;
  // The images of the root and the folders in the system list; the tree
  // paints its own icons over them.
  static constexpr int kRootImage = 4;
  static constexpr int kDetailsImage = 7;
  static constexpr int kModulesImage = 0;
  static constexpr int kWindowImage = 1;

  CTaskManagerPage();
  ~CTaskManagerPage() override;

  void Refresh(bool reload) override;
  void Activate(bool active) override;
  bool SelectItem(const std::wstring& key) override;
  bool SaveReport(int moduleId, int format, const std::wstring& path, std::wstring& title) override;
  void ShowProperties() override;

  // The commands of the page's links and of the tap-and-hold menu.
  void KillProcess();
  void GoTo();
  void OpenRunningProgramList();
  void OnContextCommand(int command);
  // The tap-and-hold menu's commands for the selected item (empty: none).
  std::vector<int> ContextMenuCommands() const;

  CProcessTreeCtrl* Tree() const { return m_pTree; }
  const ProcessTree& Records() const { return m_tree; }
  // The process item whose text is `text`, or an invalid item.
  wxTreeItemId ProcessItemNamed(const std::wstring& text) const;
  // The folder under a process item whose text is `folder`, or an invalid item.
  wxTreeItemId FolderOf(const wxTreeItemId& process, const std::wstring& folder) const;
  std::wstring LabelText(int id) const;
  bool IsLinkEnabled(int id) const;

 protected:
  void OnInitDialog() override;

 private:
  void BindEvents();
  void LayOut();
  void RebuildTree();
  // The process items shown, when they are those of `fresh` in its order
  // (same texts and icons, none open) and the root alone is selected;
  // otherwise empty.
  std::vector<wxTreeItemId> ItemsMatching(const ProcessTree& fresh) const;
  void RenewProcessItems(const std::vector<wxTreeItemId>& items, ProcessTree& fresh);
  void TakeRecords(const wxTreeItemId& item, CTaskNode* node, ProcessItem& process);
  bool FoldersFit(const wxTreeItemId& item, const ProcessItem& process) const;
  void EmptyFolders(const wxTreeItemId& item);
  void RenewFolders(const wxTreeItemId& item, ProcessItem& process);
  void ReplaceTreeItems(ProcessTree& fresh);
  void AddProcessItem(const wxTreeItemId& root, ProcessItem& process);
  void AddProcessFolders(const wxTreeItemId& item, ProcessItem& process);
  void OnItemExpanding(wxTreeEvent& event);
  void OnItemCollapsing(wxTreeEvent& event);
  void FillDetails(const wxTreeItemId& folder, const ProcessItem& process);
  void FillModules(const wxTreeItemId& folder, ProcessItem& process);
  void AddModuleLines(const wxTreeItemId& folder, ProcessItem& process);
  void ResetModules(const wxTreeItemId& folder, ProcessItem& process);
  void GatherModulesForReport();
  void UpdateCommandStates(const wxTreeItemId& item);
  void OnContextMenu(const wxPoint& at);
  void RemoveProcessItem(const wxTreeItemId& item, const ProcessItem* process);
  const CWindowNode* WindowNodeUnder(const wxTreeItemId& process) const;
  // The child of `parent` whose item data `matches` says, or an invalid item.
  wxTreeItemId ChildWhere(const wxTreeItemId& parent,
                          const std::function<bool(const CTaskItemData&)>& matches) const;
  void SetLabel(int id, const std::wstring& text);
  void EnableLink(int id, bool enable);

  ProcessTree m_tree;
  CProcessTreeCtrl* m_pTree = nullptr;
  // How far each control of the bottom rows sits above the page's bottom.
  std::map<wxWindow*, int> m_bottomOffsets;
  int m_nRowsHeight = 0;  // the band of labels and links under the tree
};

}  // namespace korvane
