/*
 * Drives small controls directly and checks what they leave behind. The gauge tests paint into a
 * bitmap and count pixels by colour, and the link test feeds mouse events by hand and counts the
 * button events that reach the parent. The option dialog runs modally with its OK queued
 * beforehand, and the registry is read afterwards. The list test compares column widths with the
 * client width. The controls hang on the fixture's frame.
 */
#include <stdlib.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/listctrl.h>

#include <atomic>

#include "common/settings_store.h"
#include "common/suite_services.h"
#include "framework/gauge_bar_ctrl.h"
#include "framework/gauge_geometry.h"
#include "framework/link_label_ctrl.h"
#include "framework/option_dialog.h"
#include "gui_support.h"
#include "platform/registry.h"
#include "resources/command_ids.h"
#include "ui/id_map.h"
#include "ui/list_helpers.h"
#include "ui/shared_resources.h"

namespace korvane::test {
namespace {

// The gap between the two limits leaves out mid tones: the fill colour 87, 136, 191 is neither
// dark nor light, so only caption pixels close to black or white are counted.
bool IsDark(const wxColour& c) { return c.Red() < 70 && c.Green() < 70 && c.Blue() < 70; }
bool IsLight(const wxColour& c) { return c.Red() > 200 && c.Green() > 200 && c.Blue() > 200; }

TEST_F(FrameTest, GaugeCaptionIsWhiteOverTheFillAndBlackElsewhere) {
  auto* gauge = new CGaugeBar(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(160, 24), true, false);
  gauge->m_strCaption = L"MMMMMMMMMMMMMMMMMM";
  gauge->SetPos(50);
  wxBitmap bmp(160, 24);
  wxImage image;
  {
    // The inner block ends the DC before the bitmap is converted, because a bitmap should not be
    // read while it is still selected into a DC.
    wxMemoryDC dc(bmp);
    gauge->PaintTo(dc);
  }
  image = bmp.ConvertToImage();
  int darkInFill = 0, lightInFill = 0, darkOutside = 0;
  for (int y = 2; y < 22; ++y) {
    for (int x = 2; x < 158; ++x) {
      const wxColour c(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
      // At 50 % of 160 pixels the fill ends near x = 80. Columns 80 and 81 count for neither side,
      // so a blended edge cannot upset the totals.
      if (x < 80) {
        darkInFill += IsDark(c);
        lightInFill += IsLight(c);
      } else if (x > 81) {
        darkOutside += IsDark(c);
      }
    }
  }
  EXPECT_EQ(darkInFill, 0);
  EXPECT_GT(lightInFill, 0);  // the caption's part over the fill
  EXPECT_GT(darkOutside, 0);  // and the rest in black
  // The fill colour and the frame where the rules put them.
  EXPECT_EQ(wxColour(image.GetRed(3, 3), image.GetGreen(3, 3), image.GetBlue(3, 3)),
            wxColour(87, 136, 191));
  EXPECT_EQ(wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0)),
            wxColour(102, 102, 102));
  gauge->Destroy();
}

// Segments are rounded up, so at 45 % they reach past the filled rectangle:
// the caption over that overhang is black on the fill colour, not white.
TEST_F(FrameTest, GaugeCaptionFollowsTheFilledRectangleNotTheSegments) {
  auto* gauge = new CGaugeBar(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(200, 24), false, false);
  gauge->m_strCaption = L"MMMMMMMMMMMMMMMMMMMMMM";
  gauge->SetPos(45);
  // Same size, position and flags as the control above, so these rectangles are the ones its
  // pixels are checked against.
  const GaugeGeometry g = ComputeGaugeGeometry(200, 24, 0.45, false, false);
  const Rect& lastSegment = g.fillRects.back();
  // Without an overhang of more than 8 pixels the counts below would have too few columns to find
  // any caption in.
  ASSERT_GT(lastSegment.right, g.filled.right + 8);
  wxBitmap bmp(200, 24);
  {
    wxMemoryDC dc(bmp);
    gauge->PaintTo(dc);
  }
  const wxImage image = bmp.ConvertToImage();
  const wxColour fill(87, 136, 191);
  auto lighterThanFill = [&](const wxColour& c) {
    // Relative to the fill, so smoothed edges of white letters count too: red above 107, green
    // above 156, blue above 191.
    return c.Red() > fill.Red() + 20 && c.Green() > fill.Green() + 20 && c.Blue() > fill.Blue();
  };
  int lightOverhang = 0, darkOverhang = 0, lightInF = 0;
  for (const Rect& seg : g.fillRects) {
    for (int y = seg.top + 1; y < seg.bottom - 1; ++y) {
      for (int x = seg.left; x < seg.right; ++x) {
        const wxColour c(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
        if (x >= g.filled.right) {
          lightOverhang += lighterThanFill(c);
          darkOverhang += c.Red() < fill.Red() - 20;
        } else {
          lightInF += lighterThanFill(c);
        }
      }
    }
  }
  EXPECT_EQ(lightOverhang, 0);
  EXPECT_GT(darkOverhang, 0);
  EXPECT_GT(lightInF, 0);
  gauge->Destroy();
}

TEST_F(FrameTest, LinkLabelFiresOnceInsideAndNeverAfterLeaving) {
  auto* panel = new wxPanel(m_frame);
  auto* link =
      new CLinkLabel(panel, ui::WxId(ctl::kOk), "OK", wxPoint(10, 10), wxSize(60, 20), true);
  int taps = 0;
  panel->Bind(
      wxEVT_BUTTON, [&](wxCommandEvent&) { ++taps; }, ui::WxId(ctl::kOk));
  // Positions are relative to the link, which is 60 by 20, so x = 200 lies outside it. The
  // handlers run before the call returns, so the colour can be checked at once.
  auto mouse = [&](wxEventType type, int x, int y) {
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(x, y));
    e.SetEventObject(link);
    link->ProcessWindowEvent(e);
  };
  mouse(wxEVT_LEFT_DOWN, 5, 5);
  EXPECT_EQ(link->TextColour(), *wxRED);
  mouse(wxEVT_LEFT_UP, 6, 6);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(link->TextColour(), *wxBLUE);

  mouse(wxEVT_LEFT_DOWN, 5, 5);
  // Leaving cancels the press for good: the colour goes back to blue, and a release inside
  // afterwards adds no tap.
  mouse(wxEVT_MOTION, 200, 5);
  EXPECT_EQ(link->TextColour(), *wxBLUE);
  mouse(wxEVT_LEFT_UP, 5, 5);
  EXPECT_EQ(taps, 1);

  // Shares the first link's id, so a button event from it would reach the same handler and raise
  // the count.
  auto* quiet = new CLinkLabelQuiet(panel, ui::WxId(ctl::kOk), "Quiet", wxPoint(10, 40),
                                    wxSize(60, 20), true);
  quiet->SimulateTap();
  EXPECT_EQ(taps, 1);
  EXPECT_FALSE(link->HasCapture());
  panel->Destroy();
}

TEST_F(FrameTest, OptionDialogWritesOnlyAChange) {
  auto run = [&](bool toggle) {
    ++g_allowDialogs;
    COptionDialog dialog(m_frame, kDlls);
    // Queued before ShowModal, so it runs inside the modal loop. The reference to the dialog stays
    // valid because ShowModal returns only after the dialog has ended.
    dialog.CallAfter([&dialog, toggle] {
      auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(ui::WxId(1049)));
      if (box && toggle) box->SetValue(!box->GetValue());
      dialog.OnOk();
    });
    const int result = dialog.ShowModal();
    --g_allowDialogs;
    return result;
  };
  EXPECT_EQ(run(false), wxID_CANCEL);
  ce::RegKey key;
  ASSERT_EQ(m_device->Registry().OpenKey(ce::RootKey::CurrentUser, kSettingsKeyPath, key),
            ce::ERROR_SUCCESS);
  // The key itself opens, so it is the value that must be missing after an OK without a change.
  EXPECT_FALSE(m_device->Registry().QueryDword(key, L"hr4"));
  EXPECT_EQ(run(true), wxID_OK);
  EXPECT_EQ(m_device->Registry().QueryDword(key, L"hr4"), 1u);
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

TEST_F(FrameTest, StretchLastColumnFillsTheListOnlyWhenNarrower) {
  auto* list = new wxListCtrl(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(240, 100), wxLC_REPORT);
  list->AppendColumn("Name", wxLIST_FORMAT_LEFT, 60);
  list->AppendColumn("Size", wxLIST_FORMAT_LEFT, 50);
  Pump();
  // Measured rather than taken as 240, since borders reduce the client width.
  const int client = list->GetClientSize().x;
  StretchLastColumn(list);
  EXPECT_EQ(list->GetColumnWidth(1), client - 60);
  // The columns now total client + 100, wider than the list, so the stretch must leave the last
  // one alone.
  list->SetColumnWidth(1, client + 40);
  StretchLastColumn(list);
  EXPECT_EQ(list->GetColumnWidth(1), client + 40);
  StretchLastColumn(nullptr);
  list->Destroy();
}

}  // namespace
}  // namespace korvane::test
