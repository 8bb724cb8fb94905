// CDevicePropertiesDlg: the modal "Device Properties" window (template
// 142) of one device of the Device Manager. A tab control along the bottom
// ("General", and "Resources" for a device with other values) over one
// CDevicePropPage that each tab change refills.
#pragma once

#include <wx/dialog.h>
#include <wx/imaglist.h>
#include <wx/notebook.h>

#include <memory>
#include <vector>

namespace korvane {

struct DeviceRecord;
class CDevicePropPage;

class CDevicePropertiesDlg : public wxDialog {
 public:
  static constexpr int kTemplate = 142;
  static constexpr int kTabsId = 8999;

  // `record` stays owned by the page, which keeps it alive while the
  // window runs; without one the window opens empty.
  CDevicePropertiesDlg(wxWindow* parent, const DeviceRecord* record);
  ~CDevicePropertiesDlg() override;

  int ShowModal() override;
  // The window's initialisation; ShowModal calls it once.
  void SetUpDialog();
  // A tab was selected: the page shows it.
  void OnTabChanged(int tab);
  // The page's close request: the window ends as cancelled.
  void OnCloseRequest();

  wxNotebook* Tabs() const { return m_pTabs; }
  CDevicePropPage* Page() const { return m_pPage; }
  wxImageList* RowImages() const { return m_pImages.get(); }
  bool CloseRequested() const { return m_bCloseRequested; }

 private:
  void FitPage();
  void LayOut();

  const DeviceRecord* m_pRecord;
  std::unique_ptr<wxImageList> m_pImages;
  wxNotebook* m_pTabs = nullptr;
  // The tabs' panes; the one page moves into the pane of the selected tab.
  std::vector<wxWindow*> m_panes;
  CDevicePropPage* m_pPage = nullptr;
  bool m_bCloseRequested = false;
  int m_nOkStrip = 0;  // height of the ok along the top
};

}  // namespace korvane
