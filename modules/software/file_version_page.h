// CFileVersionPage: the Version tab of the Properties window (template
// 148): file version, description and copyright, and the "Other version
// information" names with the selected one's value.
#pragma once

#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <map>
#include <string>

#include "modules/software/file_properties.h"

namespace korvane {

inline constexpr int kFileVersionTemplate = 148;

class CFileVersionPage : public wxPanel {
 public:
  static constexpr int kNamesId = 1021;
  static constexpr int kValueId = 1015;

  CFileVersionPage(wxWindow* parent, VersionPageData data);

  const VersionPageData& Data() const { return m_data; }
  std::wstring ControlText(int id) const;
  wxListBox* Names() const { return m_pNames; }
  wxTextCtrl* Value() const { return m_pValue; }
  // A name was selected in list box 1021.
  void OnNameSelected();

 private:
  VersionPageData m_data;
  std::map<int, wxWindow*> m_controls;
  wxListBox* m_pNames = nullptr;
  wxTextCtrl* m_pValue = nullptr;
};

}  // namespace korvane
