#include "devviewer/dialog_builder.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "devviewer/framed_text.h"
#include "platform/text.h"

namespace quorra {

namespace {

wxWindow* CreateControl(wxWindow* parent, const DlgControl& c, const std::wstring& source,
                        const wxRect& rect) {
  wxString text = wxString::FromUTF8(ce::WideToUtf8(source));
  switch (c.kind) {
    case DlgKind::Icon:
      return new wxStaticBitmap(parent, wxID_ANY, wxNullBitmap, rect.GetPosition(), rect.GetSize());
    case DlgKind::StaticBorder:
      return new CFramedText(parent, wxID_ANY, text, rect.GetPosition(), rect.GetSize());
    case DlgKind::Static:
    case DlgKind::StaticNoPrefix: {
      auto* label = new wxStaticText(parent, wxID_ANY, wxEmptyString, rect.GetPosition(),
                                     rect.GetSize(), wxST_NO_AUTORESIZE);
      label->SetLabelText(text);
      return label;
    }
    case DlgKind::ReportList:
      return new wxListCtrl(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(),
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER | wxBORDER_SIMPLE);
    case DlgKind::Button:
      return new wxButton(parent, wxID_ANY, text, rect.GetPosition(), rect.GetSize());
  }
  return nullptr;
}

// The templates' "System" 8: the handheld's dialog font, in points, which
// the toolkit's text resolution turns into the scale's pixels.
constexpr int kDialogFontPoints = 8;

// Dialog text in the dialog font and the normal text colour, whatever the
// dialog's own background.
void UseDialogFont(wxWindow* parent) {
  parent->SetFont(wxFont(wxFontInfo(kDialogFontPoints).Family(wxFONTFAMILY_SWISS)));
  parent->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
}

// The height that shows every row of a report list without scrolling.
int ListHeightForRows(wxListCtrl* list) {
  int rows = list->GetItemCount();
  if (rows == 0) return 0;
  wxRect first;
  if (!list->GetItemRect(0, first)) return 0;
  int border = list->GetSize().y - list->GetClientSize().y;
  return rows * first.height + border + 2;
}

}  // namespace

BuiltDialog BuildDialogTemplate(wxWindow* parent, const DlgTemplate& dlg, double scale,
                                const std::map<int, std::wstring>& texts, const FillControl& fill) {
  auto px = [&](int units, double perUnit) {
    return static_cast<int>(std::lround(units * perUnit * scale));
  };
  UseDialogFont(parent);
  // Controls in reading order so a grown control pushes down the ones that
  // start below its template bottom, and right the ones beside it that start
  // past its template right edge.
  std::vector<const DlgControl*> order;
  for (const DlgControl& c : dlg.controls) order.push_back(&c);
  std::stable_sort(order.begin(), order.end(), [](const DlgControl* a, const DlgControl* b) {
    return a->y != b->y ? a->y < b->y : a->x < b->x;
  });

  struct Growth {
    int bottomDlu;
    int extraPx;
  };
  struct Widening {
    int topDlu, bottomDlu, rightDlu;
    int extraPx;
  };
  std::vector<Growth> growths;
  std::vector<Widening> widenings;
  BuiltDialog built;
  int right = 0, bottom = 0;
  for (const DlgControl* c : order) {
    int shift = 0, shiftX = 0;
    for (const Growth& g : growths)
      if (g.bottomDlu <= c->y) shift = std::max(shift, g.extraPx);
    for (const Widening& w : widenings)
      if (w.rightDlu <= c->x && w.topDlu < c->y + c->h && c->y < w.bottomDlu)
        shiftX = std::max(shiftX, w.extraPx);
    // Both edges rounded, so controls that touch in the template do not
    // overlap by a pixel.
    const int left = px(c->x, kPixelsPerDluX), top = px(c->y, kPixelsPerDluY);
    wxRect rect(left + shiftX, top + shift, px(c->x + c->w, kPixelsPerDluX) - left,
                px(c->y + c->h, kPixelsPerDluY) - top);
    auto text = texts.find(c->id);
    wxWindow* window =
        CreateControl(parent, *c, text == texts.end() ? c->text : text->second, rect);
    window->SetForegroundColour(parent->GetForegroundColour());
    if (fill && c->id >= 0) fill(c->id, window);
    wxSize size = rect.GetSize();
    if (c->kind == DlgKind::ReportList) {
      size.y = std::max(size.y, ListHeightForRows(static_cast<wxListCtrl*>(window)));
    } else if (c->kind != DlgKind::Icon) {
      wxSize best = window->GetBestSize();
      size.IncTo(best);
    }
    window->SetSize(rect.x, rect.y, size.x, size.y);
    growths.push_back({c->y + c->h, shift + size.y - rect.height});
    widenings.push_back({c->y, c->y + c->h, c->x + c->w, shiftX + size.x - rect.width});
    if (c->id >= 0) built.controls[c->id] = window;
    right = std::max(right, rect.x + size.x);
    bottom = std::max(bottom, rect.y + size.y);
  }
  int margin = px(7, kPixelsPerDluX);
  built.clientSize = wxSize(std::max(right + margin, px(dlg.width, kPixelsPerDluX)),
                            std::max(bottom + margin / 2, px(dlg.height, kPixelsPerDluY)));
  return built;
}

}  // namespace quorra
