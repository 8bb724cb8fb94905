/*
 * Puts a window around a SearchOptions object. The constructor builds the controls from the
 * registered template, fills them from m_options and only then binds the events that copy the
 * user's edits back into it. OK, Cancel and Reset to Default are handed to m_options, and the
 * first two end the dialog through Finish. RunSearchOptionsDlg shows the dialog modally and reads
 * the outcome from m_options while the dialog object still exists.
 */
#include "modules/hardware/search_options_dlg.h"

#include <wx/checkbox.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <algorithm>
#include <map>

#include "common/suite_services.h"
#include "framework/dialog_builder.h"
#include "framework/dialog_keys_wx.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

using K = ControlKind;
using D = CSearchOptionsDlg;

DialogTemplate SearchOptionsTemplate() {
  DialogTemplate t;
  t.id = kSearchOptionsTemplate;
  t.caption = L"Option";
  t.w = 161;
  t.h = 117;
  t.child = false;
  // The version box starts hidden; ShowOptions reveals it when the module has that option.
  t.controls = {
      Ctl(D::kHeadingId, K::Static, L"Enter your search criteria", 23, 10, 116, 8, style::kBold),
      Ctl(-1, K::Bitmap, L"", 7, 24, 143, 1, style::kLeft, res::kSeparatorBitmap),
      Ctl(D::kPatternsId, K::Edit, L"", 8, 30, 142, 13),
      Ctl(D::kDescriptionId, K::Static, L"", 9, 48, 141, 24),
      Ctl(D::kHideRomId, K::CheckBox, L"Hide files in ROM", 8, 77, 75, 10),
      Ctl(D::kVersionOnlyId, K::CheckBox, L"Show files contains version details only", 8, 89, 146,
          10, style::kHidden),
      Ctl(D::kResetId, K::Link, L"Reset to Default", 8, 106, 56, 10),
      Ctl(ctl::kOk, K::Link, L"OK", 74, 106, 36, 10, style::kCentre),
      Ctl(ctl::kCancel, K::Link, L"Cancel", 117, 106, 36, 10, style::kCentre),
  };
  return t;
}

const DialogTemplateRegistration kTemplateRegistration(SearchOptionsTemplate);

}  // namespace

// Keeps a reference to the caller's list, not a copy, so the list must outlive the dialog; OnOk
// hands it to Apply to be rewritten.
CSearchOptionsDlg::CSearchOptionsDlg(wxWindow* parent, int moduleId,
                                     std::vector<std::wstring>& patterns)
    : m_patterns(patterns), m_options(SuiteRegistry(), moduleId, patterns) {
  // Without a template the dialog still opens, with the fixed caption and no controls. The control
  // pointers then stay null, which is why they are tested before use.
  const DialogTemplate* t = FindDialogTemplate(kSearchOptionsTemplate);
  // The base class was default-constructed, so the window exists only from this call on; children
  // can be added only after it.
  Create(parent, wxID_ANY, t ? wxString(t->caption) : wxString("Option"));
  SetBackgroundColour(*wxWHITE);
  if (t) SetClientSize(ui::DialogSizeToPixels(t->w, t->h));
  BuildControls();
  ShowOptions();
  // From here on an edit of the text marks it changed.
  if (m_pEdit)
    m_pEdit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      m_options.EditPatternText(m_pEdit->GetValue().ToStdWstring());
    });
  if (m_pHideRom)
    m_pHideRom->Bind(wxEVT_CHECKBOX,
                     [this](wxCommandEvent&) { m_options.SetHideRom(m_pHideRom->GetValue()); });
  if (m_pVersionOnly)
    m_pVersionOnly->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
      m_options.SetVersionOnly(m_pVersionOnly->GetValue());
    });
  // Button events travel up from the child to the dialog, so binding here by id needs no pointer
  // to the link itself.
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, ui::WxId(ctl::kOk));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, ui::WxId(ctl::kCancel));
  BindDialogKeys(this);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnReset(); }, ui::WxId(kResetId));
}

void CSearchOptionsDlg::BuildControls() {
  const DialogTemplate* t = FindDialogTemplate(kSearchOptionsTemplate);
  if (!t) return;
  auto controls = ui::BuildDialogControls(this, *t);
  // Indexing the map with an id that was not built inserts a null entry, and the cast passes the
  // null on. FitToControls therefore has to expect null windows in the same map.
  m_pEdit = dynamic_cast<wxTextCtrl*>(controls[kPatternsId]);
  m_pHideRom = dynamic_cast<wxCheckBox*>(controls[kHideRomId]);
  m_pVersionOnly = dynamic_cast<wxCheckBox*>(controls[kVersionOnlyId]);
  FitToControls(controls);
  // Index 17 needs at least 18 images, hence the strict comparison. The dialog, as parent, deletes
  // the bitmap control.
  if (wxImageList* images = ui::SharedSmallImages();
      images && images->GetImageCount() > kMagnifierImage)
    new wxStaticBitmap(this, wxID_ANY, images->GetBitmap(kMagnifierImage),
                       wxPoint(ui::Scaled(kMagnifierX), ui::Scaled(kMagnifierY)));
}

// Texts wider on this display than on the handheld push the OK and Cancel
// links right of Reset to Default and widen the dialog, so none is cut.
void CSearchOptionsDlg::FitToControls(std::map<int, wxWindow*>& controls) {
  const int gap = ui::DialogSizeToPixels(8, 0).x;
  wxWindow* reset = controls[kResetId];
  wxWindow* ok = controls[ctl::kOk];
  wxWindow* cancel = controls[ctl::kCancel];
  if (reset && ok && cancel) {
    // GetRight is the last pixel inside the rectangle. With Reset to Default ending at 111, a gap
    // of 12 and OK at 111, the shift is 12 and OK moves to 123. Cancel moves by the same amount,
    // which keeps the distance between the two.
    const int shift = reset->GetRect().GetRight() + gap - ok->GetPosition().x;
    // A zero or negative shift means there is room already; the links are not pulled left.
    if (shift > 0) {
      ok->Move(ok->GetPosition().x + shift, ok->GetPosition().y);
      cancel->Move(cancel->GetPosition().x + shift, cancel->GetPosition().y);
    }
  }
  int right = 0;
  // Adding 1 turns the last pixel into a width: a control at 100 that is 50 wide ends at 149 and
  // needs 150. This runs after the links have moved, so their new places count.
  for (const auto& [id, window] : controls)
    if (window) right = std::max(right, window->GetRect().GetRight() + 1);
  const wxSize client = GetClientSize();
  if (right + gap > client.x) SetClientSize(right + gap, client.y);
}

void CSearchOptionsDlg::ShowOptions() {
  // ChangeValue sends no wxEVT_TEXT, unlike SetValue, so filling the box does not count as an edit
  // by the user.
  if (m_pEdit) m_pEdit->ChangeValue(m_options.PatternText());
  if (m_pHideRom) m_pHideRom->SetValue(m_options.HideRom());
  if (m_pVersionOnly) {
    m_pVersionOnly->Show(m_options.HasVersionOption());
    m_pVersionOnly->SetValue(m_options.VersionOnly());
  }
  if (auto* description = dynamic_cast<wxStaticText*>(FindWindow(ui::WxId(kDescriptionId)))) {
    description->SetLabel(m_options.Description());
    description->Wrap(description->GetSize().x);
  }
}

std::wstring CSearchOptionsDlg::ControlText(int id) const {
  const wxWindow* w = FindWindow(ui::WxId(id));
  return w ? w->GetLabel().ToStdWstring() : std::wstring();
}

void CSearchOptionsDlg::OnReset() {
  m_options.ResetToDefault();
  // No text event comes from ChangeValue, so the edit handler does not run here; ResetToDefault
  // has already marked the text as edited.
  if (m_pEdit) m_pEdit->ChangeValue(m_options.PatternText());
  if (m_pHideRom) m_pHideRom->SetValue(false);
}

// An OK that stored nothing and follows no text edit makes Apply return false, and the dialog then
// ends with wxID_CANCEL just as Cancel does.
void CSearchOptionsDlg::OnOk() { Finish(m_options.Apply(m_patterns) ? wxID_OK : wxID_CANCEL); }

void CSearchOptionsDlg::OnCancel() {
  m_options.Cancel();
  Finish(wxID_CANCEL);
}

void CSearchOptionsDlg::Finish(int code) {
  if (IsModal())
    EndModal(code);
  else
    SetReturnCode(code);
}

SearchOptionsOutcome RunSearchOptionsDlg(wxWindow* parent, int moduleId,
                                         std::vector<std::wstring>& patterns) {
  CSearchOptionsDlg dialog(parent, moduleId, patterns);
  SearchOptionsOutcome outcome;
  // ShowModal only hides the window when it ends, so the options can still be read from the local
  // object below.
  outcome.ok = dialog.ShowModal() == wxID_OK;
  outcome.hideRom = dialog.Options().RomSetting();
  outcome.versionOnly = dialog.Options().VersionSetting();
  outcome.changed = dialog.Options().Changed();
  return outcome;
}

}  // namespace korvane
