// The "Option" dialog (template 199): the "Hide files in ROM" flag of one
// module. Ends with OK only when the flag was changed and written.
#pragma once

#include <wx/dialog.h>

#include <memory>

namespace korvane {

class HideRomOption;

class COptionDialog : public wxDialog {
 public:
  COptionDialog(wxWindow* parent, int moduleId);
  ~COptionDialog() override;

  // The OK and Cancel text buttons.
  void OnOk();
  void OnCancel();

 private:
  std::unique_ptr<HideRomOption> m_option;
};

// Shows the dialog; true when the caller should collect its list again.
bool RunOptionDialog(wxWindow* parent, int moduleId);

}  // namespace korvane
