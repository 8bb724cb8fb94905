// Every dialog template and page of the suite, built at each display
// scale: no control cut off, none over another, none too small for its text.
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <algorithm>

#include "common/module_ids.h"
#include "control_layout.h"
#include "framework/dialog_builder.h"
#include "gui_support.h"
#include "modules/software/file_property_sheet.h"
#include "resources/dialog_templates.h"
#include "ui/shared_resources.h"

namespace korvane::test {
namespace {

constexpr double kScales[] = {1.0, 1.5, 2.0};

// The scale with the shared fonts made for it, back to 1 afterwards.
class ScaleScope {
 public:
  explicit ScaleScope(double scale) { Use(scale); }
  ~ScaleScope() { Use(1.0); }

 private:
  static void Use(double scale) {
    ui::ReleaseSharedFonts();
    ui::ReleaseSharedImages();
    ui::SetDisplayScale(scale);
    ui::CreateSharedFonts();
  }
};

std::string Where(const DialogTemplate& t, double scale) {
  return "template " + std::to_string(t.id) + " at scale " + std::to_string(scale);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

TEST_F(FrameTest, EveryTemplateLaysOutWithoutClippingOrOverlapAtEachScale) {
  const std::vector<int> ids = DialogTemplateIds();
  ASSERT_GT(ids.size(), 20u);  // the built-in templates and every page's
  std::vector<std::string> faults;
  for (double scale : kScales) {
    ScaleScope scope(scale);
    for (int id : ids) {
      const DialogTemplate* t = FindDialogTemplate(id);
      ASSERT_NE(t, nullptr) << id;
      auto* host =
          new wxPanel(m_frame, wxID_ANY, wxPoint(0, 0), ui::DialogSizeToPixels(t->w, t->h));
      ui::BuildDialogControls(host, *t);
      Pump();  // the toolkit measures a control's new font once it has applied it
      const auto found = kvtest::LayoutFaults(host, Where(*t, scale));
      faults.insert(faults.end(), found.begin(), found.end());
      host->Destroy();
    }
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The pages as the frame shows them, each after its own layout, in a frame
// made at each scale.
TEST_F(FrameTest, EveryModulePageLaysOutWithoutClippingOrOverlapAtEachScale) {
  CloseFrame();
  std::vector<std::string> faults;
  for (double scale : kScales) {
    ScaleScope scope(scale);
    m_frame = new CMainFrame();
    m_host = m_frame->Host();
    m_frame->Show();
    Pump();
    for (int module = 0; module < kModuleCount; ++module) {
      m_host->ShowModule(module);
      Pump();
      CModulePage* page = m_host->CurrentPage();
      ASSERT_NE(page, nullptr) << module;
      const std::string where =
          "module " + std::to_string(module) + " at scale " + std::to_string(scale);
      const auto found = kvtest::LayoutFaults(page->GetWindow(), where);
      faults.insert(faults.end(), found.begin(), found.end());
    }
    CloseFrame();
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// A page's own kind of control in place of the template's plain one: no
// plain one is built, and the own one gets the rectangle and the place in
// the tab order the plain one had, after a label above it grew.
TEST_F(FrameTest, AControlOfThePagesOwnKindTakesThePlainOnesPlace) {
  DialogTemplate t;
  t.w = 161;
  t.h = 120;
  constexpr int kTop = 1, kListId = 2, kBottom = 3;
  t.controls = {
      Ctl(kTop, ControlKind::Static,
          L"A label given two lines that holds far more text than two lines of its width can "
          L"show, so that it grows and pushes the list down",
          0, 0, 80, 16),
      Ctl(kListId, ControlKind::ListView, L"", 0, 20, 161, 60),
      Ctl(kBottom, ControlKind::Static, L"Total", 0, 84, 60, 9),
  };
  auto build = [&](const ui::ControlMakers& makers) {
    auto* host = new wxPanel(m_frame, wxID_ANY, wxPoint(0, 0), ui::DialogSizeToPixels(t.w, t.h));
    return std::pair{host, ui::BuildDialogControls(host, t, makers)};
  };
  const auto [plainHost, plain] = build({});
  int made = 0;
  const auto [ownHost, own] = build(
      {{kListId, [&](wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
          ++made;
          return new wxPanel(parent, id, pos, size);
        }}});
  ASSERT_EQ(made, 1);
  ASSERT_TRUE(plain.count(kListId) && own.count(kListId));
  wxWindow* list = own.at(kListId);
  EXPECT_NE(dynamic_cast<wxPanel*>(list), nullptr);
  EXPECT_EQ(list->GetId(), plain.at(kListId)->GetId());
  EXPECT_GT(plain.at(kListId)->GetRect().y, ui::DialogUnitsToPixels(0, 20).y);
  EXPECT_EQ(list->GetRect(), plain.at(kListId)->GetRect());
  const wxWindowList& children = ownHost->GetChildren();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(std::vector<wxWindow*>(children.begin(), children.end()),
            (std::vector<wxWindow*>{own.at(kTop), list, own.at(kBottom)}));
  plainHost->Destroy();
  ownHost->Destroy();
}

}  // namespace
}  // namespace korvane::test
