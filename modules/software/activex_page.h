// CActiveXPage: module 5, "Registered ActiveX Control". Every registered
// control in one sortable list with its icon, ProgID, class id, server file,
// version and size, the count and the total size below it; Properties of
// the server file, the column order and the report.
#pragma once

#include <string>

#include "framework/module_page.h"
#include "modules/software/activex_scan.h"

namespace korvane {

class CIconListCtrl;

class CActiveXPage : public CModulePage {
 public:
  static constexpr int kTemplate = 135;
  static constexpr int kListId = 1001;
  static constexpr int kCountId = 1008;
  static constexpr int kTotalId = 1009;
  static constexpr int kMenuProperties = 9001;

  CActiveXPage();
  ~CActiveXPage() override;

  void Refresh(bool reload) override;
  void Activate(bool active) override;
  bool SelectItem(const std::wstring& key) override;
  bool SaveReport(int moduleId, int format, const std::wstring& path, std::wstring& title) override;
  void ShowProperties() override;
  void Customize() override;

  // What Customize does once the column dialog ended with OK.
  void RebuildColumns();
  // A double tap on `row`, and a command of the tap-and-hold menu on the
  // selected row.
  void OnDoubleTap(int row);
  void OnContextCommand(int command);

  CIconListCtrl* List() const { return m_pList; }
  const ActiveXRowModel& Model() const { return m_list.model; }
  std::uint32_t TotalSize() const { return m_list.totalSize; }
  // The file Properties opens for a row, empty for no row.
  std::wstring RowPropertiesPath(int row) const;
  std::wstring LabelText(int id) const;

 protected:
  void OnInitDialog() override;

 private:
  void BuildColumns();
  void OnContextMenu(const wxPoint& at);
  void OpenProperties(int row);
  void UpdatePropertiesCommand();
  bool WidthsAboutToLoad() const;
  void SetLabel(int id, const std::wstring& text);

  ActiveXList m_list;
  ActiveXRowModel& m_model = m_list.model;
  CIconListCtrl* m_pList = nullptr;
};

}  // namespace korvane
