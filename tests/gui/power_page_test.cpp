/*
 * Drives the Power page inside the test frame and checks what its gauges, labels and pictures show
 * for the sample device, then what its settings link asks the shell to open. A test starts with
 * Open, which sends the page's command and returns the page the host then shows. Battery faults
 * are planted in the device image and reach the page at the next refresh, which the test triggers
 * itself. Taps on the link are read back through OpenRequests, whose list keeps growing during a
 * test.
 */
#include "modules/system/power_page.h"

#include <wx/stattext.h>

#include "framework/gauge_bar_ctrl.h"
#include "framework/link_label_ctrl.h"
#include "gui_support.h"
#include "platform/device_image.h"
#include "platform/device_json.h"
#include "resources/command_ids.h"
#include "shell_requests.h"

namespace korvane::test {
namespace {

class PowerPageTest : public FrameTest {
 protected:
  // Null when the host shows no page or one of another type, so callers assert on the result
  // before using it.
  CPowerPage* Open() {
    Command(cmd::kPower);
    return dynamic_cast<CPowerPage*>(m_host->CurrentPage());
  }
  // A missing control gives a text that no expectation matches, so the test fails with a readable
  // message instead of crashing.
  std::wstring Label(CPowerPage* page, int id) {
    auto* label = page->ControlAs<wxStaticText>(id);
    return label ? label->GetLabel().ToStdWstring() : L"(missing)";
  }
  bool Shown(CPowerPage* page, int id) { return page->Control(id)->IsShown(); }
  void TapSettings(CPowerPage* page) {
    auto* link = dynamic_cast<CLinkLabel*>(page->Control(CPowerPage::kSettingsLink));
    // A failed ASSERT leaves only this helper, not the test that called it; there the request
    // count would then fail.
    ASSERT_NE(link, nullptr);
    link->SimulateTap();
    Pump();
  }
};

TEST_F(PowerPageTest, ShowsTheSampleBatteriesAndRefreshesOnTheTimer) {
  CPowerPage* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(m_host->IsAutoRefreshing());
  EXPECT_FALSE(page->IsLoaded());  // refreshed at every show
  auto* main = page->ControlAs<CGaugeBar>(CPowerPage::kMainGauge);
  auto* backup = page->ControlAs<CGaugeBar>(CPowerPage::kBackupGauge);
  ASSERT_TRUE(main && backup);
  // The sample handheld: 80 %, 13,860 s left, backup full, on battery.
  EXPECT_EQ(main->GetPos(), 80);
  // 13,860 s are 231 minutes, which makes 3 hours and 51 minutes.
  EXPECT_EQ(main->m_strCaption, L"3 hours 51 mins remaining");
  EXPECT_EQ(Label(page, CPowerPage::kMainPercent), L"80%");
  EXPECT_EQ(Label(page, CPowerPage::kMainLabel), L"Battery power remaining:");
  EXPECT_EQ(backup->GetPos(), 100);
  EXPECT_EQ(backup->m_strCaption, L"100% remaining");
  EXPECT_TRUE(Shown(page, CPowerPage::kMainPercent));
  EXPECT_FALSE(Shown(page, CPowerPage::kChargingPicture));
  EXPECT_FALSE(Shown(page, CPowerPage::kPlugIcon));

  // A failing query shows the main battery as unknown at the next tick and
  // leaves the external-power state as it was.
  m_device->Image().GetFaults().Replace(
      {{"GetSystemPowerStatusEx2", {ce::ERROR_ACCESS_DENIED, 0}}});
  // Calling the tick directly spares the test a wait for the real timer.
  m_host->OnAutoRefresh();
  EXPECT_EQ(main->m_strCaption, L"Analyzing...");
  // The gauge is full while the charge is unknown, so its position alone can't tell this from a
  // full battery; the caption and the "-%" text do.
  EXPECT_EQ(main->GetPos(), 100);
  EXPECT_EQ(Label(page, CPowerPage::kMainPercent), L"-%");
  EXPECT_EQ(Label(page, CPowerPage::kMainLabel), L"Analyzing...");
  EXPECT_EQ(backup->GetPos(), 0);
  EXPECT_EQ(backup->m_strCaption, L"0% remaining");
  EXPECT_TRUE(Shown(page, CPowerPage::kMainPercent));
}

TEST_F(PowerPageTest, PowerSettingsFollowTheShortcut) {
  CPowerPage* page = Open();
  ASSERT_NE(page, nullptr);
  // The sample keeps \Windows\m_Power.lnk in ROM: it is opened.
  TapSettings(page);
  auto requests = OpenRequests(*m_device);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].first, L"\\Windows\\m_Power.lnk");

  // Without the shortcut, the Control Panel's power applet.
  ASSERT_TRUE(m_device->Image().GetFileSystem().DeleteFile(L"\\Windows\\m_Power.lnk") ||
              std::filesystem::remove(m_dir / "device" / "fs" / "Windows" / "m_Power.lnk"));
  // The same open page is tapped again, so the choice between shortcut and applet has to be made
  // at the tap, not when the page opens.
  TapSettings(page);
  requests = OpenRequests(*m_device);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].first, L"\\windows\\ctlpnl.exe");
  EXPECT_EQ(requests[1].second, L"\\windows\\cplmain.cpl,3");
}

}  // namespace
}  // namespace korvane::test
