/*
 * Asks whether an existing report file may be replaced, showing the details of the old file above
 * those of the new one. The layout is registered under a number; the dialog's constructor looks it
 * up, builds the controls, fills in the texts and binds the buttons, and the paint handler draws
 * the file's icon beside both blocks of details. DialogReplaceQuestion runs the dialog modally and
 * turns its result into a yes or no.
 */
#include "report/confirm_replace_dlg.h"

#include <wx/dcclient.h>
#include <wx/stattext.h>
#include <wx/wx.h>

#include "framework/dialog_builder.h"
#include "framework/dialog_keys_wx.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

constexpr int kTemplate = 187;
constexpr int kTitle = 1068;
constexpr int kMessage = 1067;
constexpr int kExistingDetails = 1065;
constexpr int kNewDetails = 1066;
// These two places are hidden controls: they show nothing themselves, and PaintIcons reads their
// positions to know where to draw.
constexpr int kExistingIconPlace = 1063;
constexpr int kNewIconPlace = 1064;
constexpr int kQuestionIcon = 189;

DialogTemplate ConfirmReplaceTemplate() {
  using K = ControlKind;
  DialogTemplate t;
  t.id = kTemplate;
  t.caption = L"Confirm File Replace";
  t.w = 161;
  t.h = 150;
  t.child = false;
  // The new file's block repeats the existing file's block 42 units lower: the icon places sit at
  // 62 and 104, the details at 60 and 102. Move an icon place and its details together.
  t.controls = {
      Ctl(-1, K::Icon, L"", 4, 4, 16, 16, style::kLeft, kQuestionIcon),
      Ctl(kTitle, K::Static, L"Confirm File Replace", 26, 6, 131, 10, style::kBold),
      Ctl(-1, K::Bitmap, L"", 4, 22, 153, 2, style::kLeft, res::kSeparatorBitmap),
      Ctl(kMessage, K::Static, L"", 4, 28, 153, 18),
      Ctl(-1, K::Static, L"Would you like to replace the existing file", 4, 48, 153, 10),
      Ctl(kExistingIconPlace, K::Static, L"", 8, 62, 16, 16, style::kHidden),
      Ctl(kExistingDetails, K::Static, L"", 30, 60, 127, 28),
      Ctl(-1, K::Static, L"with this one ?", 4, 90, 153, 10),
      Ctl(kNewIconPlace, K::Static, L"", 8, 104, 16, 16, style::kHidden),
      Ctl(kNewDetails, K::Static, L"", 30, 102, 127, 28),
      Ctl(ctl::kYes, K::Link, L"Yes", 20, 136, 50, 10, style::kCentre),
      Ctl(ctl::kNo, K::Link, L"No", 90, 136, 50, 10, style::kCentre),
  };
  return t;
}

const DialogTemplateRegistration g_template(ConfirmReplaceTemplate);

}  // namespace

CConfirmReplaceDlg::CConfirmReplaceDlg(wxWindow* parent, const std::wstring& path,
                                       const ce::WIN32_FIND_DATA& existing, std::size_t newSize) {
  // Without the template the dialog still opens, with the fallback caption and no controls, so the
  // code below has to cope with absent ids.
  const DialogTemplate* t = FindDialogTemplate(kTemplate);
  Create(parent, wxID_ANY, t ? wxString(t->caption) : wxString("Confirm File Replace"));
  SetBackgroundColour(*wxWHITE);
  if (t) {
    SetClientSize(ui::DialogSizeToPixels(t->w, t->h));
    m_controls = ui::BuildDialogControls(this, *t);
  }
  // The shell's large icon (no small-icon flag).
  m_icon = ui::SystemLargeIcon(ReportFileIcon(path));

  const ReplaceDetails details = MakeReplaceDetails(path, existing, newSize);
  // For an id that was not built, the lookup yields a null pointer, the cast passes it on and the
  // text is dropped. It also leaves a null entry in the map, which is why later lookups test
  // it->second as well.
  auto set = [this](int id, const std::wstring& text) {
    if (auto* label = dynamic_cast<wxStaticText*>(m_controls[id])) label->SetLabel(text);
  };
  set(kMessage, details.message);
  set(kExistingDetails, details.existingText);
  set(kNewDetails, details.newText);

  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnYes(); }, ui::WxId(ctl::kYes));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnNo(); }, ui::WxId(ctl::kNo));
  BindDialogKeys(this, ctl::kYes, ctl::kNo);
  Bind(wxEVT_PAINT, &CConfirmReplaceDlg::OnPaint, this);
  wxBell();
}

wxString CConfirmReplaceDlg::ControlText(int id) const {
  auto it = m_controls.find(id);
  return it == m_controls.end() || !it->second ? wxString() : it->second->GetLabel();
}

void CConfirmReplaceDlg::OnPaint(wxPaintEvent&) {
  // Made even when there is no icon to draw: on some platforms the window would otherwise stay
  // marked as needing paint.
  wxPaintDC dc(this);
  PaintIcons(dc);
}

void CConfirmReplaceDlg::PaintIcons(wxDC& dc) {
  if (!m_icon.IsOk()) return;
  // One icon serves both places, since the old and the new file share one path.
  for (int place : {kExistingIconPlace, kNewIconPlace}) {
    auto it = m_controls.find(place);
    if (it != m_controls.end() && it->second)
      dc.DrawBitmap(m_icon, it->second->GetPosition(), true);
  }
}

bool DialogReplaceQuestion::ConfirmReplace(const std::wstring& path,
                                           const ce::WIN32_FIND_DATA& existing,
                                           std::size_t newSize) {
  wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  CConfirmReplaceDlg dialog(parent, path, existing, newSize);
  // Only wxID_OK agrees to the replacement; any other result counts as no.
  return dialog.ShowModal() == wxID_OK;
}

}  // namespace korvane
