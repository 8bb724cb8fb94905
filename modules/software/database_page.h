// CDatabasePage: module 6, "Databases". The databases of the object store
// with their sizes, or the mounted database volumes, chosen by two radio
// buttons; the total size and the count below the list; Properties of a
// database and the report of either list.
#pragma once

#include <string>

#include "framework/module_page.h"
#include "modules/software/database_scan.h"

namespace korvane {

class CVirtualListCtrl;

class CDatabasePage : public CModulePage {
 public:
  static constexpr int kTemplate = 143;
  static constexpr int kListId = 1017;
  static constexpr int kAllId = 1018;
  static constexpr int kMountedId = 1019;
  static constexpr int kTotalId = 1007;
  static constexpr int kCountId = 1008;
  static constexpr int kMenuProperties = 9001;

  CDatabasePage();
  ~CDatabasePage() override;

  void Refresh(bool reload) override;
  void Activate(bool active) override;
  bool SaveReport(int moduleId, int format, const std::wstring& path, std::wstring& title) override;
  void ShowProperties() override;

  // A tap on radio button 1018 ("All") or 1019 ("Mounted Vol.").
  void SetMode(DatabaseMode mode);
  DatabaseMode Mode() const { return m_list.mode; }
  // A double tap on `row`, and a command of the tap-and-hold menu on the
  // selected row.
  void OnDoubleTap(int row);
  void OnContextCommand(int command);
  // Whether tap-and-hold offers its menu now: a selected database.
  bool HasContextMenu() const;

  CVirtualListCtrl* List() const { return m_pList; }
  const DatabaseRowModel& Model() const { return m_list.model; }
  const DatabaseList& Records() const { return m_list; }
  std::wstring LabelText(int id) const;
  bool IsLabelShown(int id) const;

 protected:
  void OnInitDialog() override;

 private:
  void BuildColumns();
  void LayOut();
  void OnContextMenu(const wxPoint& at);
  void OpenProperties(int row);
  void UpdatePropertiesCommand();
  void SaveWidths() const;
  void SetLabel(int id, const std::wstring& text);

  DatabaseList m_list;
  DatabaseRowModel& m_model = m_list.model;
  CVirtualListCtrl* m_pList = nullptr;
};

}  // namespace korvane
