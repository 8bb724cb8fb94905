// CFindDlg: Find across the modules. A text, the hits of the last search
// (kind, name, module) and Go To, which ends the dialog with the chosen
// hit for the host to open its module and select the item.
#pragma once

#include <wx/dialog.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/module_find.h"

class wxListView;
class wxStaticText;
class wxTextCtrl;

namespace ce {
class DeviceImage;
}

namespace korvane {

inline constexpr int kFindTemplate = 240;

class CFindDlg : public wxDialog {
 public:
  static constexpr int kTextId = 1001;
  static constexpr int kSearchId = 1002;
  static constexpr int kHitsId = 1003;
  static constexpr int kCountId = 1004;

  CFindDlg(wxWindow* parent, ce::DeviceImage& image);

  // Searches every module for the text of the edit and lists the hits.
  void Search();
  // Go To: the selected hit is chosen and the dialog ends with OK; nothing
  // happens while no hit is selected.
  void GoTo();

  wxTextCtrl* Text() const { return m_pText; }
  wxListView* Hits() const { return m_pHits; }
  const std::vector<FindHit>& Found() const { return m_hits; }
  const std::optional<FindHit>& Chosen() const { return m_chosen; }
  std::wstring CountText() const;

 private:
  void BuildControls();
  void FillHits();
  void OnCharHook(wxKeyEvent& event);
  void Finish(int code);

  ce::DeviceImage& m_image;
  wxTextCtrl* m_pText = nullptr;
  wxListView* m_pHits = nullptr;
  wxStaticText* m_pCount = nullptr;
  std::vector<FindHit> m_hits;
  std::optional<FindHit> m_chosen;
};

}  // namespace korvane
