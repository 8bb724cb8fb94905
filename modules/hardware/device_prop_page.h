// CDevicePropPage: the one page of the Device Properties window (template
// 193): the class icon, the device's label, class and driver key, a list of
// its driver files (General) or of its other values (Resources), its PnP ID
// and a Close link.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

#include <map>
#include <string>

class wxImageList;
class wxListCtrl;

namespace korvane {

struct DeviceRecord;
class CDevicePropertiesDlg;

class CDevicePropPage : public wxPanel {
 public:
  static constexpr int kTemplate = 193;
  static constexpr int kLabelId = 1015;
  static constexpr int kClassId = 1013;
  static constexpr int kKeyId = 1014;
  static constexpr int kListId = 1012;
  static constexpr int kPnpCaptionId = 1075;
  static constexpr int kPnpId = 1028;
  static constexpr int kCloseId = 1048;
  // The list's height in handheld pixels when the PnP lines are hidden.
  static constexpr int kTallListHeight = 121;

  CDevicePropPage(wxWindow* parent, CDevicePropertiesDlg* dialog, const DeviceRecord& record,
                  wxImageList* rowImages);

  // Shows `tab` (0 General, 1 Resources).
  void SetTab(int tab) { m_nTab = tab; }
  int Tab() const { return m_nTab; }
  void Fill();
  // A tap on the driver key: the whole path in a message box.
  void OnKeyTap();

  wxWindow* Control(int id) const;
  std::wstring ControlText(int id) const;
  wxListCtrl* List() const { return m_pList; }
  bool HasIcon() const { return m_icon.IsOk(); }

 private:
  void SetUpList(wxImageList* rowImages);
  void SetText(int id, const std::wstring& text);
  void FillRows();
  void FitTypeColumn();
  void ShowPnpId();
  void OnPaint(wxPaintEvent&);
  void OnLeftUp(wxMouseEvent& event);

  CDevicePropertiesDlg* m_pDialog;
  const DeviceRecord& m_record;
  int m_nTab = 0;
  std::map<int, wxWindow*> m_controls;
  wxListCtrl* m_pList = nullptr;
  wxBitmap m_icon;  // the class icon, 32 x 32
};

}  // namespace korvane
