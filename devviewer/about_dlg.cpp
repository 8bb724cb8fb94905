/*
 * Fills the dialog from the About template while constructing it, then adds an OK button below the
 * template's area and makes it both the escape and the default button.
 */
#include "devviewer/about_dlg.h"

#include <wx/button.h>
#include <wx/statbmp.h>

#include <cmath>

#include "devviewer/dialog_builder.h"
#include "devviewer/dialog_keys.h"
#include "devviewer/dialog_template.h"
#include "devviewer/quorra_strings.h"
#include "devviewer/tree_images.h"

namespace quorra {

CAboutDlg::CAboutDlg(wxWindow* parent, double scale)
    : wxDialog(parent, wxID_ANY, wxString(AboutTemplate().caption)) {
  SetBackgroundColour(*wxWHITE);
  BuiltDialog built = BuildDialogTemplate(this, AboutTemplate(), scale,
                                          {{ctl::kAboutTitle, LoadQuorraString(ids::kAppTitle)}});
  int iconSize = static_cast<int>(std::lround(32 * scale));
  static_cast<wxStaticBitmap*>(built.controls.at(ctl::kAboutIcon))
      ->SetBitmap(LoadQuorraIcon(101, iconSize));
  auto* ok = new wxButton(this, wxID_OK, "OK");
  wxSize okSize = ok->GetBestSize();
  ok->SetPosition(wxPoint((built.clientSize.x - okSize.x) / 2, built.clientSize.y));
  // The button starts at the template's bottom edge, so the client area grows by its height and a
  // quarter more: a 40-pixel button adds 50.
  SetClientSize(built.clientSize.x, built.clientSize.y + okSize.y + okSize.y / 4);
  SetEscapeId(wxID_OK);
  ok->SetDefault();
  PressDefaultOnReturn(this);
}

}  // namespace quorra
