// CSystemInfoPage: module 0, "System Information". A tree of categories on
// top and, below a movable divider, the name/value rows of the selected
// category; special folders and start-up programs open from the list, task
// switch entries can be removed, and the categories make the report.
#pragma once

#include <wx/treectrl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/module_page.h"
#include "framework/row_model.h"
#include "modules/system/sysinfo_collect.h"
#include "modules/system/sysinfo_layout.h"
#include "modules/system/sysinfo_report.h"

namespace korvane {

class CVirtualListCtrl;

// A row's record: the category it belongs to, or for the rows of the root
// view the category they jump to.
using SysInfoRowModel = RecordRowModel<SysInfoCategory>;

class CSystemInfoPage : public CModulePage {
 public:
  static constexpr int kTemplate = 136;
  static constexpr int kTreeId = 1001;
  static constexpr int kDividerId = 1087;
  static constexpr int kListId = 1017;
  static constexpr int kMenuOpen = 9001;
  static constexpr int kMenuProperties = 9002;
  static constexpr int kMenuDelete = 9003;

  CSystemInfoPage();
  ~CSystemInfoPage() override;

  void Refresh(bool reload) override;
  void Activate(bool active) override;
  bool SaveReport(int moduleId, int format, const std::wstring& path, std::wstring& title) override;
  void ShowProperties() override;
  long OnPageMessage(int message, long wParam, long lParam) override;

  // A tap, a double tap and a command of the tap-and-hold menu on the list.
  void OnListTap(int row);
  void OnDoubleTap(int row);
  void OnContextCommand(int command);
  // The tap-and-hold menu's commands for the category shown (0 a separator).
  std::vector<int> ContextMenuCommands() const;
  // Stylus down, move and up on the page (page pixels).
  void OnStylusDown(int x, int y);
  void OnStylusMove(int y);
  void OnStylusUp();

  // Selects the tree item of `category`; false when the tree has none.
  bool SelectCategory(SysInfoCategory category);
  bool HasCategory(SysInfoCategory category) const { return m_items.count(category) != 0; }
  // The category whose rows the list shows (the root before any selection).
  SysInfoCategory ShownCategory() const { return m_nShown; }
  wxTreeCtrl* Tree() const { return m_pTree; }
  CVirtualListCtrl* List() const { return m_pList; }
  const SysInfoRowModel& Model() const { return m_model; }
  const SysInfoPanes& Panes() const { return m_panes; }
  const FolderList& Folders() const { return m_folders; }
  std::vector<std::wstring> ColumnTitles() const;
  std::vector<int> ColumnWidths() const;

 protected:
  void OnInitDialog() override;

 private:
  void BuildImages();
  void BuildTree();
  void BindEvents();
  void FillList(const wxTreeItemId& item);
  // The rows of `category` gathered into the list with `image`.
  SysInfoRows GatherIntoList(SysInfoCategory category, int image);
  void FillRootRows();
  SysInfoCategory CategoryOf(const wxTreeItemId& item) const;
  void SetColumnTitle(int column, const std::wstring& title);
  void InsertValueColumn();
  void DeleteValueColumn();
  // The width the column's texts need (LVSCW_AUTOSIZE).
  void AutoSizeColumn(int column);
  void SyncHeader();

  void OnContextMenu(const wxPoint& at);
  void OpenRow();
  void DeleteRow();
  // The program behind the selected Auto Start Programs or Task Switch List
  // row; says "The path does not exist." when it cannot be found.
  std::wstring SelectedProgram();
  // The name or value of the selected row; empty without one.
  std::wstring SelectedText(int field) const;

  void ApplyPanes();
  void PaintDivider();
  void RestoreLayout();
  void SaveLayout() const;

  std::unique_ptr<SysInfoCollector> m_collector;
  wxTreeCtrl* m_pTree = nullptr;
  CVirtualListCtrl* m_pList = nullptr;
  std::unique_ptr<wxImageList> m_images;  // copied into the tree and the list
  std::map<SysInfoCategory, wxTreeItemId> m_items;
  SysInfoRowModel m_model;  // field 0 the name, field 1 the value
  SysInfoCategory m_nShown = kSysInfoRoot;
  FolderList m_folders;
  bool m_bHasFolders = false;
  SysInfoReport m_report;
  SysInfoPanes m_panes;
  bool m_bDragging = false;
};

}  // namespace korvane
