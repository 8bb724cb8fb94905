// The "Save" dialog (template 166): file name, folder, type and header of a
// report, and whether to open it afterwards; and the Save flow it starts.
#pragma once

#include <wx/dialog.h>

#include <map>

#include "report/save_report_file.h"

namespace korvane {

class CModulePage;
struct ModuleDescriptor;

class CSaveReportDlg : public wxDialog {
 public:
  explicit CSaveReportDlg(wxWindow* parent);
  ~CSaveReportDlg() override;

  // What the dialog ended with (valid after OK).
  const SaveReportChoice& Choice() const { return m_choice; }
  bool FolderChanged() const { return m_bFolderChanged; }

  // Handlers, callable by tests as the controls would call them.
  void OnTypeChanged();
  void OnCheckBox(int boxId);
  void OnBrowse();
  void OnOk() {
    if (Accept()) EndModal(wxID_OK);
  }
  // OK without ending: false (after the message) when the name is empty.
  bool Accept();
  void OnCancel() { EndModal(wxID_CANCEL); }

  wxWindow* Control(int id) const;

 private:
  void ReadControls();
  void WriteControls();

  std::map<int, wxWindow*> m_controls;
  SaveReportChoice m_choice;
  OpenAfterBoxes m_boxes;
  bool m_bFolderChanged = false;
};

// Command 32782 on `page`: the dialog, the page's report, the opening.
void RunSaveFlow(CModulePage& page, const ModuleDescriptor& module);

}  // namespace korvane
