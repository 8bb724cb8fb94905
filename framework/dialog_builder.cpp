#include "framework/dialog_builder.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>
#include <vector>

#include "framework/gauge_bar_ctrl.h"
#include "framework/link_label_ctrl.h"
#include "framework/template_layout.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"
#include "ui/tap_and_hold.h"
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

// A control's rectangle with both edges rounded, so controls that touch in
// the template touch on the screen instead of overlapping by a pixel.
wxRect TemplateRect(const DialogControl& c) {
  const int left = Px(c.x, kPixelsPerUnitX), top = Px(c.y, kPixelsPerUnitY);
  return wxRect(left, top, Px(c.x + c.w, kPixelsPerUnitX) - left,
                Px(c.y + c.h, kPixelsPerUnitY) - top);
}

long TextAlign(std::uint32_t flags) {
  if (flags & style::kCentre) return wxALIGN_CENTRE_HORIZONTAL;
  if (flags & style::kRight) return wxALIGN_RIGHT;
  return wxALIGN_LEFT;
}

BoxAlign BoxAlignOf(std::uint32_t flags) {
  if (flags & style::kCentre) return BoxAlign::Centre;
  if (flags & style::kRight) return BoxAlign::Right;
  return BoxAlign::Left;
}

// Dialog units of height from which a label holds two lines of text.
constexpr int kMultiLineUnits = 16;

wxWindow* Make(wxWindow* parent, const DialogControl& c) {
  const int id = c.id < 0 ? wxID_ANY : WxId(c.id);
  const wxRect rect = TemplateRect(c);
  const wxPoint pos = rect.GetPosition();
  const wxSize size = rect.GetSize();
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
      break;
    }
    case ControlKind::Link:
      w = new CLinkLabel(parent, id, text, pos, size, (c.flags & style::kCentre) != 0);
      break;
    case ControlKind::GroupBox:
      w = new wxStaticBox(parent, id, text, pos, size);
      break;
    case ControlKind::CheckBox:
      w = new wxCheckBox(parent, id, text, pos, size);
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
      ui::EnableTapAndHold(static_cast<wxTreeCtrl*>(w));
      break;
    case ControlKind::Edit:
      w = new wxTextCtrl(parent, id, text, pos, size);
      break;
    case ControlKind::ComboBox:
      w = new wxComboBox(parent, id, text, pos, size, 0, nullptr, wxCB_READONLY);
      break;
    case ControlKind::Radio:
      w = new wxRadioButton(parent, id, text, pos, size,
                            (c.flags & style::kGroup) ? wxRB_GROUP : 0);
      break;
  }
  if (w && (c.flags & style::kBold) && BoldFont().IsOk()) w->SetFont(BoldFont());
  if (w && (c.flags & style::kHidden)) w->Hide();
  return w;
}

// A control of the page's own kind has no window until the others are
// laid out.
struct Placed {
  const DialogControl* control;
  wxWindow* window;
};

// Controls whose text the toolkit measures. Edits and drop-down lists keep
// their template width (their text scrolls) and take the toolkit's height.
bool MeasuresText(ControlKind kind) {
  switch (kind) {
    case ControlKind::Static:
    case ControlKind::Link:
    case ControlKind::CheckBox:
    case ControlKind::Radio:
    case ControlKind::Edit:
    case ControlKind::ComboBox:
      return true;
    default:
      return false;
  }
}

bool KeepsTemplateWidth(ControlKind kind) {
  return kind == ControlKind::Edit || kind == ControlKind::ComboBox;
}

// What TextNeed says, measured in `dc` (one for all of a page's controls:
// a drawing context is dear to make, and the extent depends on the font
// alone).
wxSize TextNeedIn(wxWindow* control, wxDC& dc);
// What FitTextToWidth does, measuring in `dc` (one of its own when null).
int FitTextIn(wxWindow* control, int width, wxDC* dc);

void Measure(const Placed& p, LayoutBox& box, wxDC& dc) {
  const DialogControl& c = *p.control;
  if (!p.window || !MeasuresText(c.kind)) return;
  if (auto* label = dynamic_cast<wxStaticText*>(p.window); label && c.h >= kMultiLineUnits) {
    label->SetLabel(wxString(c.text));
    label->Wrap(box.w);
  }
  const wxSize best =
      KeepsTemplateWidth(c.kind) ? p.window->GetBestSize() : TextNeedIn(p.window, dc);
  box.needW = KeepsTemplateWidth(c.kind) ? box.w : std::max(box.w, best.x);
  box.needH = std::max(box.h, best.y);
}

LayoutBox BoxOf(const Placed& p, wxDC& dc) {
  const wxRect r = TemplateRect(*p.control);
  LayoutBox box;
  box.x = r.x;
  box.y = r.y;
  box.w = box.needW = r.width;
  box.h = box.needH = r.height;
  box.align = BoxAlignOf(p.control->flags);
  box.frame = p.control->kind == ControlKind::GroupBox;
  Measure(p, box, dc);
  return box;
}

// The desktop's fonts run wider than the handheld's: a text with no room
// left beside it gets a smaller font until it fits, rather than being cut.
void NarrowText(const Placed& p, LayoutBox& box, int width, wxDC& dc) {
  box.needW = std::max(box.w, FitTextIn(p.window, width, &dc));
}

// A control the template draws past the parent's right edge ends at it.
void ClampToWidth(std::vector<LayoutBox>& boxes, int width) {
  for (LayoutBox& b : boxes)
    if (b.x < width && b.x + b.w > width) b.w = width - b.x;
}

bool Wraps(const DialogControl& c) {
  return c.kind == ControlKind::Static && c.h >= kMultiLineUnits;
}

// A text that wraps to more lines than its template gives it room for gets
// a smaller font first, so a page keeps its height; if that is not enough,
// it grows and pushes what is below it down.
void NarrowWrappedText(const Placed& p, LayoutBox& box) {
  auto* label = dynamic_cast<wxStaticText*>(p.window);
  wxFont font = p.window->GetFont();
  if (!label || !font.IsOk()) return;
  constexpr int kSteps = 4;
  wxCoord needH = box.needH;
  for (int step = 0; step < kSteps && needH > box.h; ++step) {
    font.SetFractionalPointSize(font.GetFractionalPointSize() * 0.94);
    label->SetFont(font);
    label->SetLabel(wxString(p.control->text));
    label->Wrap(box.w);
    wxClientDC dc(label);
    dc.SetFont(font);
    wxCoord width = 0;
    dc.GetMultiLineTextExtent(label->GetLabel(), &width, &needH);
  }
  box.needH = std::max(box.h, needH);
  label->InvalidateBestSize();
}

std::vector<LayoutBox> LayOutControls(wxWindow* parent, const std::vector<Placed>& placed) {
  std::vector<LayoutBox> boxes;
  boxes.reserve(placed.size());
  const wxSize client = parent->GetClientSize();
  {
    wxClientDC dc(parent);
    for (const Placed& p : placed) boxes.push_back(BoxOf(p, dc));
    ClampToWidth(boxes, client.x);
    for (size_t i : WidenWithinRoom(boxes, client.x))
      NarrowText(placed[i], boxes[i], RoomAcross(boxes, i, client.x).Width(), dc);
  }
  WidenWithinRoom(boxes, client.x);
  for (size_t i = 0; i < placed.size(); ++i)
    if (placed[i].window && Wraps(*placed[i].control) && boxes[i].needH > boxes[i].h)
      NarrowWrappedText(placed[i], boxes[i]);
  FlowDown(boxes, Px(2, kPixelsPerUnitY));
  for (size_t i = 0; i < placed.size(); ++i) {
    const LayoutBox& b = boxes[i];
    if (placed[i].window) placed[i].window->SetSize(b.x, b.y, b.w, b.h);
  }
  // A parent too small for what moved down grows to hold it.
  const int margin = Px(2, kPixelsPerUnitY);
  const wxSize needed(std::max(client.x, RightOf(boxes)),
                      std::max(client.y, BottomOf(boxes) + margin));
  if (BottomOf(boxes) > client.y || RightOf(boxes) > client.x) parent->SetClientSize(needed);
  return boxes;
}

// The first control with a window after `i`.
wxWindow* BuiltAfter(const std::vector<Placed>& placed, std::size_t i) {
  for (std::size_t j = i + 1; j < placed.size(); ++j)
    if (placed[j].window) return placed[j].window;
  return nullptr;
}

// The page's own controls, made where the layout put their rectangles and
// after the others (as they are drawn above them), take their template
// place in the tab order.
void MakeOwnControls(wxWindow* parent, std::vector<Placed>& placed,
                     const std::vector<LayoutBox>& boxes, const ControlMakers& makers) {
  wxWindow* previous = nullptr;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    Placed& p = placed[i];
    if (!p.window) {
      const LayoutBox& b = boxes[i];
      p.window = makers.at(p.control->id)(parent, WxId(p.control->id), wxPoint(b.x, b.y),
                                          wxSize(b.w, b.h));
      if (!p.window) continue;
      if (previous)
        p.window->MoveAfterInTabOrder(previous);
      else if (wxWindow* next = BuiltAfter(placed, i))
        p.window->MoveBeforeInTabOrder(next);
    }
    previous = p.window;
  }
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

std::map<int, wxWindow*> BuildDialogControls(wxWindow* parent, const DialogTemplate& t,
                                             const ControlMakers& makers) {
  std::map<int, wxWindow*> controls;
  // The controls take the template's font from their parent.
  const wxFont font = TemplateFont(t);
  if (font.IsOk()) parent->SetFont(font);
  // Group boxes first, so the controls inside them are above them.
  std::vector<Placed> placed;
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& c : t.controls) {
      if ((c.kind == ControlKind::GroupBox) != (pass == 0)) continue;
      // The page's own kind is made whole once the rest is laid out: the
      // plain kind's window would be built only to be thrown away.
      const bool own = c.id >= 0 && makers.count(c.id) != 0;
      wxWindow* w = own ? nullptr : Make(parent, c);
      if (!own && !w) continue;
      placed.push_back({&c, w});
    }
  }
  MakeOwnControls(parent, placed, LayOutControls(parent, placed), makers);
  for (const Placed& p : placed)
    if (p.control->id >= 0 && p.window) controls[p.control->id] = p.window;
  return controls;
}

namespace {

wxControl* LabelledControl(const std::map<int, wxWindow*>& controls, int id) {
  const auto it = controls.find(id);
  return it == controls.end() ? nullptr : dynamic_cast<wxControl*>(it->second);
}

}  // namespace

std::wstring ControlLabel(const std::map<int, wxWindow*>& controls, int id) {
  return TemplateLabelText(LabelledControl(controls, id));
}

void SetControlLabel(const std::map<int, wxWindow*>& controls, int id, const std::wstring& text) {
  if (wxControl* control = LabelledControl(controls, id)) SetTemplateLabel(control, text);
}

void SetTemplateLabel(wxWindow* control, const wxString& text) {
  auto* label = dynamic_cast<wxStaticText*>(control);
  if (!label) {
    if (auto* other = dynamic_cast<wxControl*>(control)) other->SetLabelText(text);
    return;
  }
  label->SetLabelText(text);
  if (label->GetSize().y >= 2 * label->GetCharHeight()) label->Wrap(label->GetSize().x);
}

std::wstring TemplateLabelText(const wxWindow* control) {
  const auto* label = dynamic_cast<const wxControl*>(control);
  if (!label) return {};
  // Wrapping broke the text into lines at its spaces.
  std::wstring text = label->GetLabelText().ToStdWstring();
  if (dynamic_cast<const wxStaticText*>(control))
    std::replace(text.begin(), text.end(), L'\n', L' ');
  return text;
}

void SetTemplateFont(wxWindow* control, const wxFont& font) {
  if (!control || !font.IsOk()) return;
  // The toolkit measures the new font only once it has applied it; the
  // text's extent in it, plus what the control adds around its text, is
  // known now.
  const wxString text = control->GetLabel();
  const wxSize chrome = control->GetBestSize() - control->GetTextExtent(text);
  control->SetFont(font);
  wxSize size = control->GetSize();
  size.IncTo(control->GetTextExtent(text) + chrome);
  control->SetSize(size);
}

int ControlsBottom(const wxWindow* parent) {
  int bottom = 0;
  for (const wxWindow* child : parent->GetChildren())
    if (!child->IsTopLevel()) bottom = std::max(bottom, child->GetRect().GetBottom() + 1);
  return bottom;
}

namespace {

// What a check box or radio button adds around its text: measured on one
// of the same kind with a one-letter text, in the same font. A probe is a
// widget made and destroyed, so each kind is measured once per font and
// display scale.
struct KeptParts {
  bool radio;
  wxString font;
  double scale;
  wxSize parts;
};

template <class Control>
wxSize PartsAroundText(wxWindow* parent, const wxFont& font, long style) {
  static std::vector<KeptParts> kept;
  constexpr bool radio = std::is_same_v<Control, wxRadioButton>;
  const wxString key = font.IsOk() ? font.GetNativeFontInfoDesc() : wxString();
  for (const KeptParts& k : kept)
    if (k.radio == radio && k.scale == DisplayScale() && k.font == key) return k.parts;
  auto* probe = new Control(parent, wxID_ANY, "X", wxDefaultPosition, wxDefaultSize, style);
  probe->SetFont(font);
  const wxSize parts = probe->GetBestSize() - probe->GetTextExtent("X");
  probe->Destroy();
  kept.push_back({radio, key, DisplayScale(), parts});
  return parts;
}

wxSize TextNeedIn(wxWindow* control, wxDC& dc) {
  const wxFont font = control->GetFont();
  dc.SetFont(font);
  const wxSize text = dc.GetMultiLineTextExtent(control->GetLabel());
  if (dynamic_cast<wxStaticText*>(control)) return text;
  wxSize parts;
  if (dynamic_cast<wxCheckBox*>(control))
    parts = PartsAroundText<wxCheckBox>(control->GetParent(), font, 0);
  else if (dynamic_cast<wxRadioButton*>(control))
    parts = PartsAroundText<wxRadioButton>(control->GetParent(), font, wxRB_SINGLE);
  else
    return control->GetBestSize();
  return wxSize(text.x + std::max(0, parts.x), text.y + std::max(0, parts.y));
}

}  // namespace

wxSize TextNeed(wxWindow* control) {
  wxClientDC dc(control);
  return TextNeedIn(control, dc);
}

namespace {

// A label's fit depends on nothing but its text, the width, its parent's
// font and its own: the fits of the labels a page sets again and again
// (its counts and totals on every refresh, on every resize) are kept, as
// measuring them takes the toolkit a drawing context each time.
struct LabelFit {
  wxString text;
  int width;
  wxFont parentFont, ownFont;  // what it was fitted from
  wxFont fitted;               // and the font that came out
  bool newFont;                // whether that is another than ownFont
  int needed;
};

// The toolkit's own font comparison measures both fonts' pixel size in a
// drawing context of its own; two fonts of one description are one font.
bool SameFont(const wxFont& a, const wxFont& b) {
  if (a.GetRefData() == b.GetRefData()) return true;
  return a.IsOk() && b.IsOk() && a.GetNativeFontInfoDesc() == b.GetNativeFontInfoDesc();
}

class LabelFits {
 public:
  const LabelFit* Find(const wxString& text, int width, const wxFont& parentFont,
                       const wxFont& ownFont) const {
    for (const LabelFit& fit : m_fits)
      if (fit.width == width && fit.text == text && SameFont(fit.parentFont, parentFont) &&
          SameFont(fit.ownFont, ownFont))
        return &fit;
    return nullptr;
  }
  void Keep(LabelFit fit) {
    if (m_fits.size() >= kKept) m_fits.erase(m_fits.begin());
    m_fits.push_back(std::move(fit));
  }

 private:
  static constexpr std::size_t kKept = 64;
  std::vector<LabelFit> m_fits;
};

LabelFits& KeptLabelFits() {
  static LabelFits fits;
  return fits;
}

void TakeFont(wxWindow* control, const wxFont& fitted) {
  control->SetFont(fitted);
  control->InvalidateBestSize();
}

}  // namespace

int FitTextToWidth(wxWindow* control, int width) { return FitTextIn(control, width, nullptr); }

namespace {

int FitTextIn(wxWindow* control, int width, wxDC* layoutDC) {
  if (!control || !control->GetParent()) return 0;
  // From the font the control would have by itself, so a text that became
  // shorter gets its size back.
  const wxFont parentFont = control->GetParent()->GetFont();
  wxFont font = parentFont;
  const wxFont own = control->GetFont();
  if (!font.IsOk() || !own.IsOk()) return control->GetBestSize().x;
  // Only a label's need is its text's alone (see TextNeed).
  const bool label = dynamic_cast<wxStaticText*>(control) != nullptr;
  const wxString labelText = control->GetLabel();
  if (label)
    if (const LabelFit* fit = KeptLabelFits().Find(labelText, width, parentFont, own)) {
      if (fit->newFont) TakeFont(control, fit->fitted);
      return fit->needed;
    }
  font.SetWeight(own.GetWeight());
  font.SetUnderlined(own.GetUnderlined());
  if (own.GetFractionalPointSize() > font.GetFractionalPointSize()) font = own;
  const wxString& text = labelText;
  // Measured in the parent's drawing context: one on a label itself asks
  // the toolkit for a label's default colours, through a label widget made
  // for the purpose, every time.
  std::optional<wxClientDC> ownDC;
  wxDC& dc = layoutDC ? *layoutDC : ownDC.emplace(control->GetParent());
  const int chrome = std::max(0, TextNeedIn(control, dc).x - control->GetTextExtent(text).x);
  auto need = [&] {
    int w = 0, h = 0;
    control->GetTextExtent(text, &w, &h, nullptr, nullptr, &font);
    return chrome + w;
  };
  constexpr int kSteps = 8;
  int needed = need();
  for (int step = 0; step < kSteps && needed > width; ++step) {
    font.SetFractionalPointSize(font.GetFractionalPointSize() * 0.94);
    needed = need();
  }
  const bool newFont = !SameFont(font, own);
  if (label) KeptLabelFits().Keep({labelText, width, parentFont, own, font, newFont, needed});
  if (newFont) TakeFont(control, font);
  return needed;
}

}  // namespace
}  // namespace korvane::ui
