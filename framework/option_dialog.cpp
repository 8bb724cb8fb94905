/*
 * Builds the Option dialog from its template, fills the check box from the module's HideRomOption
 * and writes the box back on OK. The modal result carries the outcome to RunOptionDialog, whose
 * caller collects again only on wxID_OK.
 */
#include "framework/option_dialog.h"

#include <wx/checkbox.h>
#include <wx/wx.h>

#include "common/settings_store.h"
#include "common/suite_services.h"
#include "framework/dialog_builder.h"
#include "framework/dialog_keys_wx.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

constexpr int kTemplate = 199;
constexpr int kHideRom = 1049;

}  // namespace

COptionDialog::COptionDialog(wxWindow* parent, int moduleId) {
  const DialogTemplate* t = FindDialogTemplate(kTemplate);
  Create(parent, wxID_ANY, t ? wxString(t->caption) : wxString("Option"));
  SetBackgroundColour(*wxWHITE);
  if (t) {
    SetClientSize(ui::DialogSizeToPixels(t->w, t->h));
    ui::BuildDialogControls(this, *t);
  }
  // Comes after the controls are built, since FindWindow must find the box. Without a registry
  // m_option stays null and OK ends like Cancel.
  if (ce::Registry* registry = SuiteRegistry()) {
    m_option = std::make_unique<HideRomOption>(*registry, moduleId);
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(ui::WxId(kHideRom))))
      box->SetValue(m_option->InitialState());
  }
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, ui::WxId(ctl::kOk));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, ui::WxId(ctl::kCancel));
  BindDialogKeys(this);
}

// Defined here because unique_ptr needs the complete HideRomOption to delete it, and the header
// only declares that class.
COptionDialog::~COptionDialog() = default;

void COptionDialog::OnOk() {
  auto* box = dynamic_cast<wxCheckBox*>(FindWindow(ui::WxId(kHideRom)));
  // Apply runs only when both the option and the box exist; its false result also ends the dialog
  // as cancelled.
  const bool written = m_option && box && m_option->Apply(box->GetValue());
  EndModal(written ? wxID_OK : wxID_CANCEL);
}

void COptionDialog::OnCancel() { EndModal(wxID_CANCEL); }

bool RunOptionDialog(wxWindow* parent, int moduleId) {
  COptionDialog dialog(parent, moduleId);
  return dialog.ShowModal() == wxID_OK;
}

}  // namespace korvane
