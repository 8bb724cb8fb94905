// Every dialog template and page of the suite, built at each display
// scale: no control cut off, none over another, none too small for its text.
#include <wx/notebook.h>
#include <wx/panel.h>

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

}  // namespace
}  // namespace korvane::test
