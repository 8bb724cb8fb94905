// CMediaFilesPage: module 7, "Media Files". Every file of the device that
// matches the user's patterns in one sortable list with its folder, type,
// size and modification time, the total size and the count below it;
// Open, Properties, Delete, the search options, column order and the
// report.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/module_page.h"
#include "modules/hardware/mediafiles_scan.h"

namespace korvane {

class CVirtualListCtrl;
struct SearchOptionsOutcome;

class CMediaFilesPage : public CModulePage {
 public:
  static constexpr int kTemplate = 144;
  static constexpr int kListId = 1019;
  static constexpr int kTotalId = 1089;
  static constexpr int kCountId = 1008;
  static constexpr int kMenuOpen = 9000;
  static constexpr int kMenuProperties = 9001;
  static constexpr int kMenuDelete = 9002;

  CMediaFilesPage();
  ~CMediaFilesPage() override;

  void Refresh(bool reload) override;
  void Activate(bool active) override;
  bool SelectItem(const std::wstring& key) override;
  bool SaveReport(int moduleId, int format, const std::wstring& path, std::wstring& title) override;
  void ShowProperties() override;
  void ShowOptions() override;
  void Customize() override;
  long OnPageMessage(int message, long wParam, long lParam) override;

  // What ShowOptions does once the options dialog is closed.
  void ApplyOptions(const SearchOptionsOutcome& outcome);
  // What Customize does once the column dialog ended with OK.
  void RebuildColumns();
  // A double tap on `row`, and a command of the tap-and-hold menu on the
  // selected row.
  void OnDoubleTap(int row);
  void OnContextCommand(int command);

  CVirtualListCtrl* List() const { return m_pList; }
  const MediaRowModel& Model() const { return m_model; }
  const MediaFileSearch* Search() const { return m_list.search.get(); }
  bool HideRom() const { return m_bHideRom; }
  const std::vector<std::wstring>& Patterns() const { return m_patterns; }
  // The full device path of a row, empty for no row.
  std::wstring RowPath(int row) const;
  std::wstring LabelText(int id) const;

 protected:
  void OnInitDialog() override;

 private:
  void BuildColumns();
  void OnContextMenu(const wxPoint& at);
  const MediaFileRow* RowRecord(int row) const;
  void OpenRow(int row);
  void OpenProperties(int row);
  void DeleteRow(int row);
  void UpdateRowCommands();

  MediaFileList m_list;
  MediaRowModel& m_model = m_list.model;
  CVirtualListCtrl* m_pList = nullptr;
  std::vector<std::wstring> m_patterns;
  bool m_bHideRom = false;
  bool m_bWidthsLoaded = false;
};

}  // namespace korvane
