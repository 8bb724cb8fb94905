// The Details dialog: what it shows of a connection, its own timer, the
// page's and the host's timers paused while it is open; and the traffic
// icon's frames.
#include "modules/system/net_details_dlg.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/modalhook.h>
#include <wx/testing.h>

#include <functional>

#include "common/format_helpers.h"
#include "modules/system/traffic_icon_ctrl.h"
#include "network_gui.h"

namespace korvane::test {
namespace {

using Dlg = CNetDetailsDlg;

// Runs `check` on the dialog while it is "shown", then closes it.
class ExpectDetails : public wxExpectModalBase<Dlg, ExpectDetails> {
 public:
  // The check is stored because the dialog comes into being later, inside the call that
  // wxTEST_DIALOG wraps.
  explicit ExpectDetails(std::function<void(Dlg&)> check) : m_check(std::move(check)) {}

 protected:
  // Runs in place of the modal loop, so no timer events arrive by themselves while the check
  // works; it calls OnTimer() where it needs a tick. The returned wxID_OK is what the caller gets
  // as the result of ShowModal().
  int OnInvoked(Dlg* dialog) const override {
    m_check(*dialog);
    return wxID_OK;
  }

 private:
  std::function<void(Dlg&)> m_check;
};

// Follows the timers through the whole life of the dialog: both outer ones stand still while it is
// open and its own runs, and both run again after it closes.
TEST_F(NetworkPageTest, DetailsPausesTheTimersAndCountsOnItsOwn) {
  ASSERT_NE(Open(), nullptr);
  // Reads the interface row anew at each call, so the expected sizes move along with the simulated
  // traffic and are not fixed at the start.
  auto counts = [&] { return *ReadInterfaceRow(Image().GetNetwork(), 2); };
  // Set inside the check, so the test can tell that the expectations in there really ran.
  bool shown = false;
  wxTEST_DIALOG(m_page->OnDetails(), ExpectDetails([&](Dlg& d) {
                  shown = true;
                  EXPECT_FALSE(m_host->IsAutoRefreshTimerRunning());
                  EXPECT_FALSE(m_page->IsTrafficTimerRunning());
                  EXPECT_TRUE(d.IsTimerRunning());
                  EXPECT_EQ(d.GetTitle(), "Network Details");
                  EXPECT_EQ(d.ValueText(Dlg::kTitle), L"802.11b Wireless LAN Adapter");
                  EXPECT_EQ(d.ValueText(Dlg::kType), L"Ethernet");
                  EXPECT_EQ(d.ValueText(Dlg::kSpeed), L"11 Mbps");
                  EXPECT_EQ(d.ValueText(Dlg::kSent), FormatSize(counts().dwOutOctets, 1));
                  EXPECT_EQ(d.ValueText(Dlg::kReceived), FormatSize(counts().dwInOctets, 1));
                  EXPECT_EQ(d.TrafficIcon()->State(), 0);
                  // A refresh of the page meanwhile keeps its timer paused.
                  m_page->Refresh(true);
                  EXPECT_FALSE(m_page->IsTrafficTimerRunning());

                  // The clock has to move before the tick: the advance makes both counters grow,
                  // which gives state 3. The second tick comes with no time passed, finds nothing
                  // new and returns the icon to 0.
                  AdvanceClock(60);
                  d.OnTimer();
                  EXPECT_EQ(d.TrafficIcon()->State(), 3);
                  EXPECT_EQ(d.ValueText(Dlg::kSent), FormatSize(counts().dwOutOctets, 1));
                  EXPECT_EQ(d.ValueText(Dlg::kReceived), FormatSize(counts().dwInOctets, 1));
                  d.OnTimer();
                  EXPECT_EQ(d.TrafficIcon()->State(), 0);
                }));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(m_host->IsAutoRefreshTimerRunning());
  EXPECT_TRUE(m_page->IsTrafficTimerRunning());
}

// With no display name the title is made from the type, as in "PPP Connection", and the speed of
// this line is shown as a dash. Sizes count 1,024 bytes to the KB: 9,120 / 1,024 is 8.906, shown
// as 8.9.
TEST_F(NetworkPageTest, DetailsOfASlowLineWithoutADisplayName) {
  ASSERT_NE(Open(), nullptr);
  TapTab(2);
  wxTEST_DIALOG(m_page->OnDetails(), ExpectDetails([](Dlg& d) {
                  EXPECT_EQ(d.ValueText(Dlg::kTitle), L"PPP Connection");
                  EXPECT_EQ(d.ValueText(Dlg::kType), L"PPP");
                  EXPECT_EQ(d.ValueText(Dlg::kSpeed), L"-");
                  EXPECT_EQ(d.ValueText(Dlg::kSent), L"8.9 KB");  // 9,120 bytes
                  EXPECT_EQ(d.ValueText(Dlg::kReceived), L"51.1 KB");
                }));
}

TEST_F(NetworkPageTest, DetailsWithoutAConnectionOrItsRow) {
  {
    // The dialogs in this test are built but not shown, so the values seen are those the
    // constructor leaves. A null adapter gives the same placeholder in all five fields.
    Dlg none(m_frame, nullptr, &Image().GetNetwork());
    for (int id : {Dlg::kSpeed, Dlg::kSent, Dlg::kReceived, Dlg::kType, Dlg::kTitle})
      EXPECT_EQ(none.ValueText(id), L"(n/a)") << id;
  }
  // A row that cannot be read leaves the values as they start.
  Image().GetFaults().Replace({{"GetIfEntry", {ce::ERROR_ACCESS_DENIED, 0}}});
  // Just the index is set, enough to find the row; the title expected below is therefore built
  // from the type. The fault has to be in place before the dialog is constructed, as that is when
  // the row is first read.
  NetAdapter adapter;
  adapter.index = 2;
  Dlg unread(m_frame, &adapter, &Image().GetNetwork());
  EXPECT_EQ(unread.ValueText(Dlg::kSpeed), L"0Mbs");
  EXPECT_EQ(unread.ValueText(Dlg::kSent), L"0Mbs");
  EXPECT_EQ(unread.ValueText(Dlg::kTitle), L"");
  // Once the row can be read the first look fills everything.
  Image().GetFaults().Replace({});
  unread.OnTimer();
  EXPECT_EQ(unread.ValueText(Dlg::kSpeed), L"11 Mbps");
  EXPECT_EQ(unread.ValueText(Dlg::kTitle), L"Ethernet Connection");
  // The first successful read has no earlier counts to compare with, so it fills the values
  // without lighting the icon.
  EXPECT_EQ(unread.TrafficIcon()->State(), 0);
}

// The colours of the two screens in the painted frame of `state`.
std::pair<wxColour, wxColour> Screens(CTrafficIcon& icon, int state) {
  // Paints into a bitmap in memory, so the result does not depend on the window being visible, and
  // samples one pixel inside each screen.
  icon.SetState(state);
  wxBitmap bmp(CTrafficIcon::kFrameWidth, CTrafficIcon::kFrameHeight);
  wxMemoryDC dc(bmp);
  icon.PaintTo(dc);
  wxColour back, front;
  dc.GetPixel(CTrafficIcon::kBackScreenX, CTrafficIcon::kBackScreenY, &back);
  dc.GetPixel(CTrafficIcon::kFrontScreenX, CTrafficIcon::kFrontScreenY, &front);
  return {back, front};
}

// The dark and lit colours are taken from states 0 and 3 and then serve as the reference for the
// mixed states: 1 lights the front screen and 2 the back one.
TEST_F(NetworkPageTest, TrafficIconPaintsTheFrameOfItsState) {
  auto* icon = new CTrafficIcon(m_frame, wxID_ANY, wxPoint(0, 0));
  const auto [darkBack, darkFront] = Screens(*icon, 0);
  const auto [litBack, litFront] = Screens(*icon, 3);
  EXPECT_NE(darkBack, litBack);
  EXPECT_NE(darkFront, litFront);
  EXPECT_EQ(Screens(*icon, 1), std::make_pair(darkBack, litFront));
  EXPECT_EQ(Screens(*icon, 2), std::make_pair(litBack, darkFront));
  // A state out of range counts as 0 and is not masked to its low bits; 9 would otherwise light
  // the front screen as 1 does.
  EXPECT_EQ(Screens(*icon, 9), std::make_pair(darkBack, darkFront));
  EXPECT_EQ(icon->State(), 0);
  icon->Destroy();
}

}  // namespace
}  // namespace korvane::test
