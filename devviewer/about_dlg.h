// The About box (template 103).
#pragma once

#include <wx/dialog.h>

namespace quorra {

class CAboutDlg : public wxDialog {
 public:
  CAboutDlg(wxWindow* parent, double scale);
};

}  // namespace quorra
