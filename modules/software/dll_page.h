// CDllPage: module 4, "DLL's". Every library of the device in one sortable
// list with its folder, version strings and size, the count and the total
// size below it; Properties, Delete, hide-ROM option, column order and the
// report.
#pragma once

#include <memory>
#include <string>

#include "framework/module_page.h"
#include "modules/software/dll_scan.h"

namespace korvane {

class CVirtualListCtrl;

class CDllPage : public CModulePage {
 public:
  static constexpr int kTemplate = 133;
  static constexpr int kListId = 1000;
  static constexpr int kCountId = 1008;
  static constexpr int kTotalId = 1009;
  static constexpr int kMenuProperties = 9001;
  static constexpr int kMenuDelete = 9002;

  CDllPage();
  ~CDllPage() override;

  void Refresh(bool reload) override;
  void Activate(bool active) override;
  bool SelectItem(const std::wstring& key) override;
  bool SaveReport(int moduleId, int format, const std::wstring& path, std::wstring& title) override;
  void ShowProperties() override;
  void ShowOptions() override;
  void Customize() override;

  // What Customize does once the column dialog ended with OK.
  void RebuildColumns();
  // A double tap on `row`, and a command of the tap-and-hold menu on the
  // selected row.
  void OnDoubleTap(int row);
  void OnContextCommand(int command);

  CVirtualListCtrl* List() const { return m_pList; }
  const DllRowModel& Model() const { return m_list.model; }
  const DllInventory* Inventory() const { return m_list.inventory.get(); }
  bool HideRom() const { return m_bHideRom; }
  // The full device path of a row, empty for no row.
  std::wstring RowPath(int row) const;
  std::wstring LabelText(int id) const;

 protected:
  void OnInitDialog() override;

 private:
  void BuildColumns();
  void OnContextMenu(const wxPoint& at);
  void OpenProperties(int row);
  void DeleteRow(int row);
  void UpdatePropertiesCommand();
  void SetLabel(int id, const std::wstring& text);

  DllList m_list;
  DllRowModel& m_model = m_list.model;
  CVirtualListCtrl* m_pList = nullptr;
  bool m_bHideRom = false;
};

}  // namespace korvane
