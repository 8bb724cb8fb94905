// The viewer's dialogs at each scale: every control in view and clear of
// the others, and each one ends with Escape, with Return and with its OK.
#include <gtest/gtest.h>
#include <wx/button.h>

#include <functional>
#include <memory>

#include "control_layout.h"
#include "devviewer/about_dlg.h"
#include "devviewer/device_properties.h"
#include "devviewer/device_properties_dlg.h"
#include "dialog_driving.h"
#include "registry_fixture.h"

namespace quorra {
namespace {

using kvtest::RunModal;

// A dialog's name for failure messages and a factory, so that each check gets a new dialog at the
// scale it wants.
struct Case {
  std::string name;
  std::function<wxDialog*(double scale)> make;
};

// The second factory holds the registry by reference and loads device 5 from it at each call, so
// the registry has to outlive the returned list.
std::vector<Case> Dialogs(const ce::Registry& reg) {
  return {
      {"About", [](double scale) { return new CAboutDlg(nullptr, scale); }},
      {"Device Properties",
       [&reg](double scale) {
         return new CDevicePropertiesDlg(nullptr, LoadDeviceProperties(reg, 5), scale, nullptr);
       }},
  };
}

void SendKey(wxDialog& dialog, int key) { kvtest::SendKey(dialog, key, nullptr); }

TEST(ViewerDialogs, FitEveryControlAtEachScale) {
  auto reg = testing::SampleDrivers();
  for (const Case& c : Dialogs(*reg)) {
    for (double scale : {1.0, 1.5, 2.0}) {
      std::unique_ptr<wxDialog> dialog(c.make(scale));
      // The helper returns a list of faults, so one failure prints everything wrong with that
      // dialog at that scale.
      const auto faults =
          kvtest::LayoutFaults(dialog.get(), c.name + " at scale " + std::to_string(scale));
      EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    }
  }
}

TEST(ViewerDialogs, EndWithEscapeReturnAndOk) {
  auto reg = testing::SampleDrivers();
  using Act = std::function<void(wxDialog&)>;
  const std::pair<std::string, Act> ways[] = {
      {"Escape", [](wxDialog& d) { SendKey(d, WXK_ESCAPE); }},
      {"Return", [](wxDialog& d) { SendKey(d, WXK_RETURN); }},
      {"OK",
       [](wxDialog& d) {
         auto* ok = dynamic_cast<wxButton*>(d.FindWindow(wxID_OK));
         // Leaves only this lambda, not the test, but does so before the null pointer is used.
         ASSERT_NE(ok, nullptr);
         EXPECT_TRUE(ok->IsShownOnScreen());
         wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
         press.SetEventObject(ok);
         // Sends the press straight to the button's handler, with no need for a real pointer.
         ok->GetEventHandler()->ProcessEvent(press);
       }},
  };
  for (const Case& c : Dialogs(*reg)) {
    for (const auto& [way, act] : ways) {
      SCOPED_TRACE(c.name + " " + way);
      // A new dialog for each way, since the one before has already ended.
      std::unique_ptr<wxDialog> dialog(c.make(1.0));
      // Escape also has to give wxID_OK here, not the wxID_CANCEL that a wxDialog usually ends
      // with.
      EXPECT_EQ(RunModal(*dialog, act), wxID_OK);
    }
  }
}

}  // namespace
}  // namespace quorra
