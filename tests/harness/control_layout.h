// Finds controls a person could not read or reach: cut off by the edge of
// their parent's client area, overlapping a neighbour, or smaller than the
// toolkit needs to show their text. Measures the windows as they are, so it
// holds whatever fonts and scale the program chose.
#pragma once

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace kvtest {

inline std::string Describe(const wxWindow* w) {
  std::ostringstream out;
  const wxRect r = w->GetRect();
  out << wxString(w->GetClassInfo()->GetClassName()).utf8_string() << " \""
      << w->GetLabel().utf8_string() << "\" at (" << r.x << "," << r.y << " " << r.width << "x"
      << r.height << ")";
  return out.str();
}

// Controls whose text the toolkit sizes: one smaller than its text needs
// cuts it.
inline bool ShowsOwnText(const wxWindow* w) {
  return wxDynamicCast(w, wxStaticText) || wxDynamicCast(w, wxCheckBox) ||
         wxDynamicCast(w, wxRadioButton) || wxDynamicCast(w, wxButton);
}

// What a check box or radio button adds around its text, on a probe of
// the same kind and font.
template <class Control>
wxSize PartsAroundText(wxWindow* parent, const wxFont& font, long style) {
  auto* probe = new Control(parent, wxID_ANY, "X", wxDefaultPosition, wxDefaultSize, style);
  probe->SetFont(font);
  const wxSize parts = probe->GetBestSize() - probe->GetTextExtent("X");
  probe->Destroy();
  return parts;
}

// The room a control's text needs in the control's font. The toolkit takes
// a changed font into its widget some time later, so its best size may
// still be the old font's; the text itself is measured in the font.
inline wxSize TextNeed(wxWindow* w) {
  wxClientDC dc(w);
  dc.SetFont(w->GetFont());
  const wxSize text = dc.GetMultiLineTextExtent(w->GetLabel());
  wxSize parts;
  if (wxDynamicCast(w, wxCheckBox))
    parts = PartsAroundText<wxCheckBox>(w->GetParent(), w->GetFont(), 0);
  else if (wxDynamicCast(w, wxRadioButton))
    parts = PartsAroundText<wxRadioButton>(w->GetParent(), w->GetFont(), wxRB_SINGLE);
  else if (!wxDynamicCast(w, wxStaticText))
    return w->GetBestSize();
  return wxSize(text.x + std::max(0, parts.x), text.y + std::max(0, parts.y));
}

// A group box frames the controls inside it; only a control that straddles
// its edge overlaps it.
inline bool Overlap(const wxWindow* a, const wxWindow* b) {
  const wxRect ra = a->GetRect(), rb = b->GetRect();
  if (!ra.Intersects(rb)) return false;
  if (wxDynamicCast(a, wxStaticBox) && ra.Contains(rb)) return false;
  if (wxDynamicCast(b, wxStaticBox) && rb.Contains(ra)) return false;
  return true;
}

// A tab control may reach just past the left and right edges, which hides
// its own border there.
inline bool InsideClient(const wxWindow* parent, const wxWindow* child) {
  wxRect client(parent->GetClientSize());
  if (wxDynamicCast(child, wxBookCtrlBase)) client.Inflate(2, 0);
  return client.Contains(child->GetRect());
}

inline std::vector<wxWindow*> ShownChildren(const wxWindow* parent) {
  std::vector<wxWindow*> out;
  for (wxWindow* child : parent->GetChildren())
    if (child->IsShown() && !child->IsTopLevel()) out.push_back(child);
  return out;
}

// Everything wrong with the shown controls of `parent`, one line each,
// prefixed with `where`. Panels and the pages of tab controls are walked
// too, each against its own client area (of a tab control, the page shown:
// the caller selects each in turn).
inline void CollectLayoutFaults(wxWindow* parent, const std::string& where,
                                std::vector<std::string>& faults) {
  const wxRect client(parent->GetClientSize());
  const std::vector<wxWindow*> children = ShownChildren(parent);
  for (size_t i = 0; i < children.size(); ++i) {
    wxWindow* c = children[i];
    if (!InsideClient(parent, c))
      faults.push_back(where + ": " + Describe(c) + " outside the client area " +
                       std::to_string(client.width) + "x" + std::to_string(client.height));
    if (ShowsOwnText(c)) {
      const wxSize best = TextNeed(c), size = c->GetSize();
      if (size.x < best.x || size.y < best.y)
        faults.push_back(where + ": " + Describe(c) + " smaller than its text needs (" +
                         std::to_string(best.x) + "x" + std::to_string(best.y) + ")");
    }
    for (size_t j = i + 1; j < children.size(); ++j)
      if (Overlap(c, children[j]))
        faults.push_back(where + ": " + Describe(c) + " overlaps " + Describe(children[j]));
    if (auto* book = wxDynamicCast(c, wxBookCtrlBase)) {
      const int page = book->GetSelection();
      if (page != wxNOT_FOUND)
        CollectLayoutFaults(book->GetPage(page),
                            where + " / tab \"" + book->GetPageText(page).utf8_string() + "\"",
                            faults);
    } else if (wxDynamicCast(c, wxPanel)) {
      CollectLayoutFaults(c, where + " / panel", faults);
    }
  }
}

inline std::vector<std::string> LayoutFaults(wxWindow* parent, const std::string& where) {
  std::vector<std::string> faults;
  CollectLayoutFaults(parent, where, faults);
  return faults;
}

}  // namespace kvtest
