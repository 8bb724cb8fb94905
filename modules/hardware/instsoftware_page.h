// CInstalledSoftwarePage: module 8, "Installed Software". The programs the
// cabinet installer put on the device in one sortable list with the disk
// space each takes, the count and the total below it, the Installed Files
// window of one program, a link to Remove Programs and the short or
// detailed report.
#pragma once

#include <map>
#include <string>

#include "framework/module_page.h"
#include "modules/hardware/instsoftware_list.h"

namespace korvane {

class CVirtualListCtrl;

class CInstalledSoftwarePage : public CModulePage {
 public:
  static constexpr int kTemplate = 138;
  static constexpr int kListId = 1005;
  static constexpr int kTotalId = 1007;
  static constexpr int kCountId = 1008;
  static constexpr int kRemoveProgramsId = 1009;
  static constexpr int kMenuProperties = 9001;
  // The Remove Programs applet of the Control Panel, without a tab.
  static constexpr int kRemoveProgramsApplet = 10;

  CInstalledSoftwarePage();
  ~CInstalledSoftwarePage() override;

  void Refresh(bool reload) override;
  void Activate(bool active) override;
  bool SelectItem(const std::wstring& key) override;
  // Asks whether to write the detailed report: Yes writes it, No the list,
  // Cancel nothing.
  bool SaveReport(int moduleId, int format, const std::wstring& path, std::wstring& title) override;
  void ShowProperties() override;

  // A double tap on a row, a command of the tap-and-hold menu, the link.
  void OnDoubleTap(int row);
  void OnContextCommand(int command);
  void OnRemovePrograms();

  CVirtualListCtrl* List() const { return m_pList; }
  const InstalledAppModel& Model() const { return m_list.model; }
  std::uint32_t TotalSize() const { return m_list.total; }
  // The program name of a row, empty for no row.
  std::wstring RowName(int row) const;
  std::wstring LabelText(int id) const;

 protected:
  void OnInitDialog() override;

 private:
  void LayOut();
  void OnContextMenu(const wxPoint& at);
  void OpenInstalledFiles(int row);
  void UpdatePropertiesCommand();
  void SetLabel(int id, const std::wstring& text);

  InstalledSoftwareList m_list;
  InstalledAppModel& m_model = m_list.model;
  CVirtualListCtrl* m_pList = nullptr;
  // How far below the list each control of the band starts, as built, and
  // the band's height.
  std::map<int, int> m_bandTops;
  int m_nBandHeight = 0;
};

}  // namespace korvane
