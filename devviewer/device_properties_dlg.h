// The Device Properties dialog (template 108).
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <map>
#include <memory>

#include "devviewer/device_properties.h"

class wxImageList;
class wxListCtrl;

namespace quorra {

class CDevicePropertiesDlg : public wxDialog {
 public:
  // `onHelp` runs on F1 (the shell's help message).
  CDevicePropertiesDlg(wxWindow* parent, const DeviceProperties& props, double scale,
                       std::function<void()> onHelp);
  ~CDevicePropertiesDlg() override;

  // The control with template id `id` (1001, 1002, 1008, 1011, 1013, 1014, 1015).
  wxWindow* Control(int id) const;
  int IconId() const { return m_nIcon; }

 private:
  void FillList(wxListCtrl* list, const wchar_t* first, const wchar_t* second,
                const std::vector<PropertyRow>& rows, wxImageList* images, double scale);

  std::map<int, wxWindow*> m_controls;
  std::unique_ptr<wxImageList> m_pFileImages;
  std::unique_ptr<wxImageList> m_pResourceImages;
  int m_nIcon = 0;
  std::function<void()> m_onHelp;
};

}  // namespace quorra
