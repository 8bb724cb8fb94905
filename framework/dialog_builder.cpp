#include "framework/dialog_builder.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <cmath>

#include "framework/gauge_bar_ctrl.h"
#include "framework/link_label_ctrl.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"
#include "ui/tree_buttons.h"

namespace korvane::ui {
namespace {

// The handheld: 240 pixels for 161 units across, Tahoma 8 cells 13 pixels
// high for 8 units down.
constexpr double kPixelsPerUnitX = 240.0 / 161.0;
constexpr double kPixelsPerUnitY = 13.0 / 8.0;

int Px(double units, double perUnit) {
  return static_cast<int>(std::lround(units * perUnit * DisplayScale()));
}

long TextAlign(std::uint32_t flags) {
  if (flags & style::kCentre) return wxALIGN_CENTRE_HORIZONTAL;
  if (flags & style::kRight) return wxALIGN_RIGHT;
  return wxALIGN_LEFT;
}

// Grows a control to what its text needs, so no text is clipped: taller
// about its centre line, wider on the side its alignment leaves free.
void FitToText(wxWindow* w, const wxPoint& pos, const wxSize& size, std::uint32_t flags) {
  const wxSize best = w->GetBestSize();
  wxRect r(pos, size);
  if (best.y > r.height) {
    r.y -= (best.y - r.height) / 2;
    r.height = best.y;
  }
  if (best.x > r.width) {
    const int extra = best.x - r.width;
    if (flags & style::kCentre)
      r.x -= extra / 2;
    else if (flags & style::kRight)
      r.x -= extra;
    r.width = best.x;
  }
  if (r != wxRect(pos, size)) w->SetSize(r);
}

// Dialog units of height from which a label holds two lines of text.
constexpr int kMultiLineUnits = 16;

wxWindow* Make(wxWindow* parent, const DialogControl& c) {
  const int id = c.id < 0 ? wxID_ANY : WxId(c.id);
  const wxPoint pos = DialogUnitsToPixels(c.x, c.y);
  const wxSize size = DialogSizeToPixels(c.w, c.h);
  const wxString text(c.text);
  wxWindow* w = nullptr;
  switch (c.kind) {
    case ControlKind::Static: {
      auto* label =
          new wxStaticText(parent, id, text, pos, size, TextAlign(c.flags) | wxST_NO_AUTORESIZE);
      // A label the template gives room for more than one line wraps at
      // its width instead of running over its neighbours.
      if (c.h >= kMultiLineUnits) label->Wrap(size.x);
      w = label;
      FitToText(w, pos, size, c.flags);
      break;
    }
    case ControlKind::Link:
      w = new CLinkLabel(parent, id, text, pos, size, (c.flags & style::kCentre) != 0);
      FitToText(w, pos, size, c.flags);
      break;
    case ControlKind::GroupBox:
      w = new wxStaticBox(parent, id, text, pos, size);
      break;
    case ControlKind::CheckBox:
      w = new wxCheckBox(parent, id, text, pos, size);
      FitToText(w, pos, size, c.flags);
      break;
    case ControlKind::Gauge:
      w = new CGaugeBar(parent, id, pos, size, (c.flags & style::kSmooth) != 0,
                        (c.flags & style::kVertical) != 0);
      break;
    case ControlKind::Icon:
    case ControlKind::Bitmap: {
      const wxBitmap bmp = c.kind == ControlKind::Icon
                               ? ResourceBitmap(c.resource, std::min(size.x, size.y))
                               : ResourceBitmap(c.resource, size.x, size.y);
      w = new wxStaticBitmap(parent, id, bmp, pos, size);
      break;
    }
    case ControlKind::ListView:
      w = new wxListView(parent, id, pos, size, wxLC_REPORT | wxLC_SINGLE_SEL);
      break;
    case ControlKind::TreeView:
      w = new wxTreeCtrl(parent, id, pos, size, wxTR_DEFAULT_STYLE);
      ScaleTreeButtons(static_cast<wxTreeCtrl*>(w));
      break;
    case ControlKind::Edit:
      w = new wxTextCtrl(parent, id, text, pos, size);
      FitToText(w, pos, size, c.flags);
      break;
    case ControlKind::ComboBox:
      w = new wxComboBox(parent, id, text, pos, size, 0, nullptr, wxCB_READONLY);
      FitToText(w, pos, size, c.flags);
      break;
    case ControlKind::Radio:
      w = new wxRadioButton(parent, id, text, pos, size,
                            (c.flags & style::kGroup) ? wxRB_GROUP : 0);
      FitToText(w, pos, size, c.flags);
      break;
  }
  if (w && (c.flags & style::kHidden)) w->Hide();
  return w;
}

}  // namespace

wxPoint DialogUnitsToPixels(int x, int y) {
  return wxPoint(Px(x, kPixelsPerUnitX), Px(y, kPixelsPerUnitY));
}

wxSize DialogSizeToPixels(int w, int h) {
  return wxSize(Px(w, kPixelsPerUnitX), Px(h, kPixelsPerUnitY));
}

wxFont TemplateFont(const DialogTemplate& t) {
  wxFont font(wxFontInfo(t.fontPoints).FaceName(wxString(t.fontName)));
  if (!font.IsOk()) font = wxFont(wxFontInfo(t.fontPoints).Family(wxFONTFAMILY_SWISS));
  return font;
}

std::map<int, wxWindow*> BuildDialogControls(wxWindow* parent, const DialogTemplate& t) {
  std::map<int, wxWindow*> controls;
  // The controls take the template's font from their parent.
  const wxFont font = TemplateFont(t);
  if (font.IsOk()) parent->SetFont(font);
  // Group boxes first, so the controls inside them are above them.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& c : t.controls) {
      if ((c.kind == ControlKind::GroupBox) != (pass == 0)) continue;
      wxWindow* w = Make(parent, c);
      if (w && c.id >= 0) controls[c.id] = w;
    }
  }
  return controls;
}

namespace {

wxControl* LabelledControl(const std::map<int, wxWindow*>& controls, int id) {
  const auto it = controls.find(id);
  return it == controls.end() ? nullptr : dynamic_cast<wxControl*>(it->second);
}

}  // namespace

std::wstring ControlLabel(const std::map<int, wxWindow*>& controls, int id) {
  wxControl* control = LabelledControl(controls, id);
  return control ? control->GetLabelText().ToStdWstring() : std::wstring();
}

void SetControlLabel(const std::map<int, wxWindow*>& controls, int id, const std::wstring& text) {
  if (wxControl* control = LabelledControl(controls, id)) control->SetLabelText(text);
}

}  // namespace korvane::ui
