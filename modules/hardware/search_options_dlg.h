// CSearchOptionsDlg, "Option" (template 145): the file filters of Media
// Files and Application Files. The pattern text, "Hide files in ROM", for
// Application Files "Show files contains version details only", Reset to
// Default, OK and Cancel; SearchOptions holds what they edit.
#pragma once

#include <wx/dialog.h>

#include <map>
#include <string>
#include <vector>

#include "modules/hardware/search_options.h"

class wxCheckBox;
class wxTextCtrl;

namespace korvane {

inline constexpr int kSearchOptionsTemplate = 145;

class CSearchOptionsDlg : public wxDialog {
 public:
  static constexpr int kHeadingId = 1052;
  static constexpr int kPatternsId = 1020;
  static constexpr int kDescriptionId = 1019;
  static constexpr int kHideRomId = 1049;
  static constexpr int kVersionOnlyId = 1014;
  static constexpr int kResetId = 1048;
  // The magnifier of the shared small images, at this place in pixels.
  static constexpr int kMagnifierImage = 17;
  static constexpr int kMagnifierX = 9;
  static constexpr int kMagnifierY = 14;

  // `patterns` is the caller's list, rewritten by OK when the text was edited.
  CSearchOptionsDlg(wxWindow* parent, int moduleId, std::vector<std::wstring>& patterns);

  // The text buttons.
  void OnOk();
  void OnCancel();
  void OnReset();

  const SearchOptions& Options() const { return m_options; }
  wxTextCtrl* PatternEdit() const { return m_pEdit; }
  wxCheckBox* HideRomBox() const { return m_pHideRom; }
  wxCheckBox* VersionOnlyBox() const { return m_pVersionOnly; }
  std::wstring ControlText(int id) const;

 private:
  void BuildControls();
  void FitToControls(std::map<int, wxWindow*>& controls);
  void ShowOptions();
  // EndModal while shown modally; otherwise (tests driving the handlers)
  // only the return code.
  void Finish(int code);

  std::vector<std::wstring>& m_patterns;
  SearchOptions m_options;
  wxTextCtrl* m_pEdit = nullptr;
  wxCheckBox* m_pHideRom = nullptr;
  wxCheckBox* m_pVersionOnly = nullptr;
};

// What the caller reads once the dialog is closed.
struct SearchOptionsOutcome {
  bool ok = false;           // ended with OK
  bool hideRom = false;      // the ROM setting (stored after OK, as read after Cancel)
  bool versionOnly = false;  // the version-details setting, the same way
  bool changed = false;      // something stored, or the text edited (also after Cancel)
};
SearchOptionsOutcome RunSearchOptionsDlg(wxWindow* parent, int moduleId,
                                         std::vector<std::wstring>& patterns);

}  // namespace korvane
