// CColumnCustomizeDlg, "Advance": the fields of a customizable list in their
// shown order; Move Up / Move Down rearrange them and Save stores the new
// order. Ends with OK only when something moved and the order was written.
#pragma once

#include <wx/dialog.h>
#include <wx/listctrl.h>

#include "framework/column_set.h"

namespace korvane {

inline constexpr int kColumnCustomizeTemplate = 137;

class CColumnCustomizeDlg : public wxDialog {
 public:
  static constexpr int kCaptionId = 1040;
  static constexpr int kListId = 1002;
  static constexpr int kMoveUpId = 1036;
  static constexpr int kMoveDownId = 1037;
  static constexpr int kSaveId = 1038;

  CColumnCustomizeDlg(wxWindow* parent, const ColumnSet* set);

  // The text buttons.
  void OnMoveUp();
  void OnMoveDown();
  void OnSave();
  void OnCancel();

  wxListView* List() const { return m_pList; }
  const ColumnOrderEditor& Editor() const { return m_editor; }

 private:
  void FillList();
  void ShowMove(bool moved);
  // EndModal while shown modally; otherwise (tests driving the handlers)
  // only the return code.
  void Finish(int code);

  ColumnOrderEditor m_editor;
  wxListView* m_pList = nullptr;
};

// Runs the dialog; true when the order was changed and stored, so the page
// rebuilds its columns.
bool RunColumnCustomizeDlg(wxWindow* parent, const ColumnSet* set);

}  // namespace korvane
