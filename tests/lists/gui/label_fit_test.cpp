// Labels fitted to their width again and again (a page's counts on every
// refresh) end up exactly as a label fitted once.
#include <gtest/gtest.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "framework/dialog_builder.h"
#include "lists_fixture.h"

namespace korvane {
namespace {

struct Fitted {
  int needed;
  double points;
};

Fitted Fit(wxStaticText* label, const wxString& text, int width) {
  label->SetLabelText(text);
  return {ui::FitTextToWidth(label, width), label->GetFont().GetFractionalPointSize()};
}

// What a label never fitted before gets, beside `parent`'s other labels.
Fitted FirstFit(wxWindow* parent, const wxString& text, int width) {
  auto* fresh = new wxStaticText(parent, wxID_ANY, "");
  const Fitted fit = Fit(fresh, text, width);
  fresh->Destroy();
  return fit;
}

void ExpectSame(const Fitted& got, const Fitted& want, const char* what) {
  EXPECT_EQ(got.needed, want.needed) << what;
  EXPECT_DOUBLE_EQ(got.points, want.points) << what;
}

TEST_F(ListsGui, ALabelFittedAgainGetsWhatAFirstFitGives) {
  auto* panel = new wxPanel(frame);
  auto* label = new wxStaticText(panel, wxID_ANY, "");
  const wxString shortText = "63 item(s) found";
  const wxString longText = "Total size: 123,456,789 bytes in 63,000 files";
  const int width = panel->GetTextExtent(shortText).x + 4;

  const Fitted first = Fit(label, shortText, width);
  ExpectSame(first, FirstFit(panel, shortText, width), "short text");
  ExpectSame(Fit(label, shortText, width), first, "the same text again");

  const Fitted shrunk = Fit(label, longText, width);
  EXPECT_LT(shrunk.points, first.points);  // too wide for its font: a smaller one
  ExpectSame(shrunk, FirstFit(panel, longText, width), "long text");
  ExpectSame(Fit(label, longText, width), shrunk, "the long text again");
  // Shorter again, the label gets its font back.
  ExpectSame(Fit(label, shortText, width), first, "short text after the long one");
  ExpectSame(Fit(label, shortText, 2 * width), FirstFit(panel, shortText, 2 * width),
             "a wider label");

  // Another font on the page, the same text and width as before: nothing
  // kept from the old font is used.
  wxFont bigger = panel->GetFont();
  bigger.SetFractionalPointSize(bigger.GetFractionalPointSize() * 1.5);
  panel->SetFont(bigger);
  label->SetFont(bigger);
  const Fitted big = Fit(label, shortText, 2 * width);
  EXPECT_DOUBLE_EQ(big.points, bigger.GetFractionalPointSize());
  ExpectSame(big, FirstFit(panel, shortText, 2 * width), "the page's new font");
}

}  // namespace
}  // namespace korvane
