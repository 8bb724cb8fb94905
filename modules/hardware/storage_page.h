// CStorageCardPage: module 10, "Storage Card". The removable cards with
// their total, free and used space in a user-ordered list, their sums in a
// summary with a usage gauge, Open in the file explorer and the report.
#pragma once

#include <string>

#include "framework/module_page.h"
#include "modules/hardware/storage_cards.h"

namespace korvane {

class CVirtualListCtrl;

class CStorageCardPage : public CModulePage {
 public:
  static constexpr int kTemplate = 208;
  static constexpr int kListId = 1017;
  static constexpr int kSummaryTitle = 1023;
  static constexpr int kCountId = 1031;
  static constexpr int kTotalId = 1028;
  static constexpr int kUsedId = 1029;
  static constexpr int kFreeId = 1030;
  static constexpr int kGaugeId = 1021;
  static constexpr int kMenuOpen = 9001;

  CStorageCardPage();
  ~CStorageCardPage() override;

  void Refresh(bool reload) override;
  void Activate(bool active) override;
  bool SaveReport(int moduleId, int format, const std::wstring& path, std::wstring& title) override;
  void Customize() override;
  long OnPageMessage(int message, long wParam, long lParam) override;

  // Opens the selected card in the file explorer.
  void OpenSelectedCard();
  // What Customize does once the column dialog ended with OK.
  void RebuildColumns();

  CVirtualListCtrl* List() const { return m_pList; }
  const StorageRowModel& Model() const { return m_list.model; }
  const StorageCardList& Cards() const { return m_list; }
  std::wstring LabelText(int id) const;

 protected:
  void OnInitDialog() override;

 private:
  void BuildColumns();
  void ShowSummary();
  void UpdateOpenCommand();
  void OnContextMenu(const wxPoint& at);

  StorageCardList m_list;
  CVirtualListCtrl* m_pList = nullptr;
};

}  // namespace korvane
