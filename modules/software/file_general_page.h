// CFileGeneralPage: the General tab of the Properties window (template
// 110): name, type, location, size, dates, attributes and the shell icon
// of one file or folder.
#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/panel.h>

#include <map>
#include <string>

#include "modules/software/file_properties.h"

namespace korvane {

inline constexpr int kFileGeneralTemplate = 110;

class CFileGeneralPage : public wxPanel {
 public:
  CFileGeneralPage(wxWindow* parent, const std::wstring& path, bool excludeRom);

  const GeneralPageData& Data() const { return m_data; }
  // A control of the template by its id, or nullptr.
  wxWindow* Control(int id) const;
  std::wstring ControlText(int id) const;
  bool IsChecked(int id) const;
  bool HasIcon() const { return m_icon.IsOk(); }
  const wxBitmap& Icon() const { return m_icon; }
  // The page's background and the icon, as the paint handler draws them.
  void PaintTo(wxDC& dc);

 private:
  void Fill();
  void OnPaint(wxPaintEvent& event);

  std::wstring m_strPath;
  GeneralPageData m_data;
  std::map<int, wxWindow*> m_controls;
  wxBitmap m_icon;  // the shell's icon or the program's own; dropped with the page
};

}  // namespace korvane
