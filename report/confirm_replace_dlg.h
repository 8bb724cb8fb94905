// "Confirm File Replace" (template 187): the existing file's size and date
// beside the new report's, answered "Yes" (replace) or "No".
#pragma once

#include <wx/dc.h>
#include <wx/dialog.h>
#include <wx/icon.h>

#include <map>
#include <string>

#include "report/save_report_file.h"

namespace korvane {

class CConfirmReplaceDlg : public wxDialog {
 public:
  CConfirmReplaceDlg(wxWindow* parent, const std::wstring& path,
                     const ce::WIN32_FIND_DATA& existing, std::size_t newSize);

  // The "Yes" and "No" text buttons.
  void OnYes() { EndModal(wxID_OK); }
  void OnNo() { EndModal(wxID_CANCEL); }

  wxString ControlText(int id) const;
  bool HasFileIcon() const { return m_icon.IsOk(); }
  const wxBitmap& FileIcon() const { return m_icon; }
  // The file's icon at the placeholders' corners, as the paint handler
  // draws it.
  void PaintIcons(wxDC& dc);

 private:
  void OnPaint(wxPaintEvent& event);

  std::map<int, wxWindow*> m_controls;
  wxBitmap m_icon;  // the existing file's shell icon, when the shell has one
};

// The replace question of the suite's windows: the dialog above over the
// main window.
class DialogReplaceQuestion : public ReplaceQuestion {
 public:
  bool ConfirmReplace(const std::wstring& path, const ce::WIN32_FIND_DATA& existing,
                      std::size_t newSize) override;
};

}  // namespace korvane
