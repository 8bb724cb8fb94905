// The viewer at the scales a desktop uses: the suite's rule, text in the
// dialog font of the scale and the normal text colour, trees to match.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include <cmath>

#include "devviewer/about_dlg.h"
#include "devviewer/device_properties.h"
#include "devviewer/device_properties_dlg.h"
#include "devviewer/main_window.h"
#include "devviewer/quorra_app.h"
#include "devviewer/tree_expanders.h"
#include "platform/display_scale.h"
#include "registry_fixture.h"

namespace quorra {
namespace {

int LineHeight(const wxFont& font) {
  wxBitmap bmp(1, 1);
  wxMemoryDC dc(bmp);
  dc.SetFont(font);
  return dc.GetTextExtent("Hg").y;
}

int Px(int handheld, double scale) { return static_cast<int>(std::lround(handheld * scale)); }

class ViewerScale : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override { ce::ApplyToolkitTextScale(GetParam()); }
  void TearDown() override {
    ce::ApplyToolkitTextScale(1.0);
    wxTheApp->ProcessIdle();
  }
  // The handheld's 8-point dialog font at the scale under test.
  static int DialogLine() { return LineHeight(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS))); }
};

INSTANTIATE_TEST_SUITE_P(Scales, ViewerScale, ::testing::Values(1.0, 1.5, 2.0));

void ExpectDialogText(wxDialog* dlg, int line, const char* name) {
  const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
  int labels = 0;
  for (wxWindow* child : dlg->GetChildren()) {
    auto* label = dynamic_cast<wxStaticText*>(child);
    if (!label) continue;
    ++labels;
    EXPECT_EQ(label->GetForegroundColour(), text) << name << ": " << label->GetLabel();
    EXPECT_NEAR(LineHeight(label->GetFont()), line, 1) << name << ": " << label->GetLabel();
  }
  EXPECT_GT(labels, 0) << name;
}

TEST_P(ViewerScale, DialogsShowTheDialogFontOfTheScaleInTheTextColour) {
  const double scale = GetParam();
  // Grown with the scale, not shrunk to the template's cells.
  EXPECT_GE(DialogLine(), Px(12, scale));
  auto reg = testing::SampleDrivers();
  auto* properties = new CDevicePropertiesDlg(nullptr, LoadDeviceProperties(*reg, 5), scale, {});
  ExpectDialogText(properties, DialogLine(), "Device Properties");
  properties->Destroy();
  auto* about = new CAboutDlg(nullptr, scale);
  ExpectDialogText(about, DialogLine(), "About");
  about->Destroy();
}

TEST_P(ViewerScale, WindowIsTheHandheldsWidthWithATreeToMatch) {
  const double scale = GetParam();
  auto* window = new CMainWindow(testing::SampleDrivers(), {}, scale);
  EXPECT_EQ(window->GetClientSize().x, Px(240, scale));
  wxTreeCtrl* tree = window->Tree();
  ASSERT_NE(tree->GetButtonsImageList(), nullptr);
  EXPECT_EQ(tree->GetButtonsImageList()->GetSize(),
            wxSize(Px(kExpanderSize, scale), Px(kExpanderSize, scale)));
  EXPECT_EQ(static_cast<int>(tree->GetIndent()), Px(kLevelIndent, scale));
  window->Destroy();
}

// The suite asks the same rule with the same screen reading.
TEST(ViewerScaleRule, DefaultScaleIsTheSharedRuleForThisScreen) {
  EXPECT_DOUBLE_EQ(DefaultScale(), ce::ScaleForScreenDpi(wxGetDisplayPPI().y));
}

}  // namespace
}  // namespace quorra
