// CAppFilesPage: module 9, "Application Files". The device's programs as a
// tree of device, recognized and unrecognized software and the companies
// in their version blocks, above a list of the selected node's children or
// of the selected program's version strings; a movable divider and the
// list, both or tree views; Properties, Open, Up one level, the search
// options and the report.
#pragma once

#include <wx/treectrl.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/module_page.h"
#include "framework/row_model.h"
#include "modules/software/appfiles_scan.h"
#include "modules/system/sysinfo_layout.h"

class wxImageList;

namespace korvane {

class CColorListCtrl;
class CColorTreeCtrl;
struct SearchOptionsOutcome;

// A list row's record: the tree node it stands for.
using AppFilesRowModel = RecordRowModel<int>;

class CAppFilesPage : public CModulePage {
 public:
  static constexpr int kTemplate = 130;
  static constexpr int kTreeId = 1001;
  static constexpr int kDividerId = 1087;
  static constexpr int kListId = 1017;
  static constexpr int kTotalId = 1007;
  static constexpr int kCountId = 1060;
  static constexpr int kMenuProperties = 9001;
  static constexpr int kMenuOpen = 9002;

  CAppFilesPage();
  ~CAppFilesPage() override;

  void Refresh(bool reload) override;
  void Activate(bool active) override;
  bool SelectItem(const std::wstring& key) override;
  bool SaveReport(int moduleId, int format, const std::wstring& path, std::wstring& title) override;
  void ShowProperties() override;
  void ShowOptions() override;
  long OnPageMessage(int message, long wParam, long lParam) override;

  // What ShowOptions does once the options dialog is closed.
  void ApplyOptions(const SearchOptionsOutcome& outcome);
  // A tap on a list row, and a command of the tree's tap-and-hold menu.
  void OnListTap(int row);
  void OnContextCommand(int command);
  // Stylus down, move and up on the page (page pixels).
  void OnStylusDown(int x, int y);
  void OnStylusMove(int y);
  void OnStylusUp();

  // The node of a tree item, -1 for none; the item of a node.
  int NodeOf(const wxTreeItemId& item) const;
  wxTreeItemId ItemOf(int node) const;
  int SelectedNode() const;
  void SelectNode(int node);

  CColorTreeCtrl* Tree() const { return m_pTree; }
  CColorListCtrl* List() const { return m_pList; }
  const AppFilesRowModel& Model() const { return m_model; }
  const AppFilesTree& Programs() const { return m_list.tree; }
  const AppFilesOptions& Options() const { return m_options; }
  const SysInfoPanes& Panes() const { return m_panes; }
  const AppListView& ListShown() const { return m_view; }
  std::wstring LabelText(int id) const;

 protected:
  void OnInitDialog() override;

 private:
  void BuildImages();
  void BindEvents();
  void BuildTree();
  void AddItems(const wxTreeItemId& parent, int node);
  void FillList(int node);
  void UpdateCommands(int node);
  void OpenProgram(bool properties);
  void OnContextMenu();

  void ApplyPanes();
  void PlaceLabels();
  void PaintDivider();
  void RestoreLayout();
  void SaveLayout() const;

  AppFilesList m_list;
  AppFilesOptions m_options;
  CColorTreeCtrl* m_pTree = nullptr;
  CColorListCtrl* m_pList = nullptr;
  std::unique_ptr<wxImageList> m_pageIcons;
  std::vector<wxTreeItemId> m_items;  // by node
  AppFilesRowModel m_model;
  AppListView m_view;
  SysInfoPanes m_panes;
  bool m_bLayoutRestored = false;
  bool m_bDragging = false;
};

}  // namespace korvane
