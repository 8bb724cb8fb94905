// The frame, its band, its pages and their controls at the scales a desktop
// uses: one scale for every size, measured on the windows themselves.
#include <dlfcn.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include "common/settings_store.h"
#include "framework/gauge_bar_ctrl.h"
#include "framework/gauge_geometry.h"
#include "framework/option_dialog.h"
#include "framework/virtual_list_ctrl.h"
#include "gui_support.h"
#include "modules/hardware/devmanager_page.h"
#include "modules/software/dll_page.h"
#include "modules/system/process_tree_ctrl.h"
#include "modules/system/taskman_page.h"
#include "pixels.h"
#include "platform/registry.h"
#include "resources/command_ids.h"
#include "resources/menus.h"
#include "shell/tool_buttons_ctrl.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"
#include "ui/tree_buttons.h"
#include "wait_until.h"

namespace korvane::test {
namespace {

class ScaledFrame : public FrameTest, public ::testing::WithParamInterface<double> {
 protected:
  ScaledFrame() { m_scale = GetParam(); }
  int Px(int handheld) const { return static_cast<int>(std::lround(handheld * GetParam())); }
};

INSTANTIATE_TEST_SUITE_P(Scales, ScaledFrame, ::testing::Values(1.0, 1.5, 2.0));

// The height of a line of text in `font` as the toolkit lays it out now.
int LineHeight(const wxFont& font) {
  wxBitmap bmp(1, 1);
  wxMemoryDC dc(bmp);
  dc.SetFont(font);
  return dc.GetTextExtent("Hg").y;
}

// What a window shows on the screen (the test's X server has no compositor).
wxImage Screen(wxWindow* window) {
  window->Update();
  wxClientDC source(window);
  const wxSize size = window->GetClientSize();
  wxBitmap bmp(size.x, size.y);
  {
    wxMemoryDC dc(bmp);
    dc.Blit(0, 0, size.x, size.y, &source, 0, 0);
  }
  return bmp.ConvertToImage();
}

// The screen once `shows` holds for it, or as it is when that never comes:
// the X server draws a little after the toolkit asks.
template <class Condition>
wxImage ScreenOnce(wxWindow* window, Condition shows) {
  wxImage image;
  kvtest::WaitUntil(
      [&] {
        Pump();
        image = Screen(window);
        return shows(image);
      },
      std::chrono::seconds(3));
  return image;
}

// The rows or columns of `area` that hold a pixel other than `background`.
struct InkSpan {
  int first = -1, last = -1;
  double Centre() const { return (first + last) / 2.0; }
};
InkSpan Ink(const wxImage& image, const wxRect& area, const wxColour& background, bool rows) {
  InkSpan span;
  const wxRect r = area.Intersect(wxRect(image.GetSize()));
  const int count = rows ? r.height : r.width;
  for (int i = 0; i < count; ++i) {
    const wxRect line = rows ? wxRect(r.x, r.y + i, r.width, 1) : wxRect(r.x + i, r.y, 1, r.height);
    if (InkedPixels(image, line, background) == 0) continue;
    if (span.first < 0) span.first = i;
    span.last = i;
  }
  return span;
}

TEST_P(ScaledFrame, ClientIsThePortraitScreenAndTheBandHoldsEveryTool) {
  EXPECT_EQ(m_frame->GetClientSize(), wxSize(Px(240), Px(320)));
  for (const ToolbarButton& tool : MainToolbar()) m_frame->ShowCommand(tool.command, true, true);
  m_frame->SyncToolbar();
  Pump();
  EXPECT_EQ(m_frame->GetClientSize(), wxSize(Px(240), Px(320)));

  // Every menu button and tool lies inside the band, clear of the others.
  const wxRect band(m_frame->Band()->GetSize());
  EXPECT_EQ(band.width, Px(240));
  std::vector<wxRect> parts;
  for (wxWindow* child : m_frame->Band()->GetChildren())
    if (child->IsShown()) parts.push_back(child->GetRect());
  ASSERT_GE(parts.size(), MainToolbar().size() + 4);  // File, View, Tools, Window and the tools
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_TRUE(band.Contains(parts[i])) << i;
    for (std::size_t j = i + 1; j < parts.size(); ++j)
      EXPECT_FALSE(parts[i].Intersects(parts[j])) << i << "/" << j;
  }
  for (const ToolbarButton& tool : MainToolbar())
    EXPECT_TRUE(m_frame->Tools().IsEnabled(tool.command)) << tool.command;

  // The host fills the rest, and a page the host's width.
  const wxRect host = m_host->GetRect();
  EXPECT_EQ(host.width, Px(240));
  EXPECT_EQ(host.GetBottom() + 1, m_frame->Band()->GetPosition().y);
  Command(cmd::kDlls);
  ASSERT_NE(m_host->CurrentPage(), nullptr);
  EXPECT_EQ(m_host->CurrentPage()->GetWindow()->GetSize().x, Px(240));
}

TEST_P(ScaledFrame, TheBandsToolsSendTheirCommandsAndViewsDropsItsMenu) {
  Command(cmd::kDlls);
  ASSERT_EQ(CurrentModuleId(), kDlls);
  wxButton* back = m_frame->Tools().ButtonOf(cmd::kGoBack);
  ASSERT_NE(back, nullptr);
  wxCommandEvent press(wxEVT_BUTTON, back->GetId());
  press.SetEventObject(back);
  back->ProcessWindowEvent(press);
  Pump();
  EXPECT_EQ(CurrentModuleId(), kNoModule);
  EXPECT_TRUE(m_frame->Tools().ViewsArrow()->IsShown());  // the launcher shows Views
}

// Every text of the frame and its pages is as tall as the page text, which
// is the template's 8 points at the scale.
TEST_P(ScaledFrame, EveryTextIsTheDialogFontOfTheScale) {
  Command(cmd::kDlls);
  auto* dll = dynamic_cast<CDllPage*>(m_host->CurrentPage());
  ASSERT_NE(dll, nullptr);
  auto* label = dll->ControlAs<wxStaticText>(CDllPage::kCountId);
  ASSERT_NE(label, nullptr);
  const int page = LineHeight(label->GetFont());

  std::vector<std::pair<std::string, wxWindow*>> texts = {
      {"launcher", m_host->LauncherList()}, {"tabs", m_host->TabStrip()}, {"list", dll->List()}};
  for (wxWindow* child : m_frame->Band()->GetChildren())
    if (auto* button = dynamic_cast<wxButton*>(child); button && !button->GetLabel().empty())
      texts.emplace_back("band " + button->GetLabel().ToStdString(), button);
  ++g_allowDialogs;
  COptionDialog options(m_frame, kDlls);
  --g_allowDialogs;
  auto* box = dynamic_cast<wxCheckBox*>(options.FindWindow(ui::WxId(1049)));
  ASSERT_NE(box, nullptr);
  texts.emplace_back("check box", box);
  for (const auto& [name, window] : texts)
    EXPECT_NEAR(LineHeight(window->GetFont()), page, 1) << name;
}

std::vector<unsigned char> PixelsOf(const wxImage& image, const wxRect& area) {
  const wxImage part = image.GetSubImage(area.Intersect(wxRect(image.GetSize())));
  const unsigned char* data = part.GetData();
  const std::size_t bytes = std::size_t{3} * static_cast<std::size_t>(part.GetWidth()) *
                            static_cast<std::size_t>(part.GetHeight());
  return {data, data + bytes};
}

// A check box's mark, ticked and not, is the handheld's 13 pixels at the scale inside its frame.
TEST_P(ScaledFrame, CheckMarksGrowWithTheScale) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "marks", wxDefaultPosition, wxSize(Px(60), Px(40)));
  auto* panel = new wxPanel(frame);
  auto* box = new wxCheckBox(panel, wxID_ANY, "", wxPoint(Px(4), Px(4)));
  frame->Show();
  frame->Raise();
  std::vector<unsigned char> before;  // the tick shows once the box's pixels have changed
  for (bool ticked : {false, true}) {
    SCOPED_TRACE(ticked ? "ticked" : "clear");
    box->SetValue(ticked);
    const wxRect area = box->GetRect();
    wxColour background;
    const wxImage image = ScreenOnce(panel, [&](const wxImage& shown) {
      const wxPoint clear(shown.GetWidth() - 1, shown.GetHeight() - 1);
      background = wxColour(shown.GetRed(clear.x, clear.y), shown.GetGreen(clear.x, clear.y),
                            shown.GetBlue(clear.x, clear.y));
      // The panel is up once all of it but the box is its plain background.
      const wxRect beside(area.GetRight() + 1, 0, shown.GetWidth() - area.GetRight() - 1,
                          shown.GetHeight());
      return InkedPixels(shown, beside, background) == 0 &&
             InkedPixels(shown, area, background) > 0 && PixelsOf(shown, area) != before;
    });
    before = PixelsOf(image, area);
    const InkSpan rows = Ink(image, area, background, true);
    const InkSpan columns = Ink(image, area, background, false);
    // 13 pixels inside a frame of 1 on each side.
    EXPECT_NEAR(rows.last - rows.first + 1, Px(13) + 2, 1);
    EXPECT_NEAR(columns.last - columns.first + 1, Px(13) + 2, 1);
  }
  frame->Destroy();
}

// The handheld's list labels sit level with their icons, and icon labels
// centred under theirs.
TEST_P(ScaledFrame, LauncherLabelsAreCentredOnTheirIcons) {
  wxListCtrl* list = m_host->LauncherList();
  const wxColour background = list->GetBackgroundColour();
  const double tolerance = Px(3);
  for (int view : {cmd::kViewAsList, cmd::kViewAsIcon}) {
    Command(view);
    m_frame->Raise();
    Pump();
    ASSERT_FALSE(list->GetChildren().empty());
    const int icon = view == cmd::kViewAsList ? Px(16) : Px(32);
    const wxRect last = [&] {
      wxRect r;
      list->GetItemRect(4, r);
      return r;
    }();
    const wxImage image = ScreenOnce(list->GetChildren().front(), [&](const wxImage& i) {
      return InkedPixels(i, last, background) > 0;
    });
    for (long item : {0L, 4L}) {
      wxRect r;
      ASSERT_TRUE(list->GetItemRect(item, r));
      if (view == cmd::kViewAsList) {
        const wxRect iconPart(r.x, r.y, icon + 2, r.height);
        const wxRect labelPart(r.x + icon + 4, r.y, r.width - icon - 4, r.height);
        const InkSpan a = Ink(image, iconPart, background, true);
        const InkSpan b = Ink(image, labelPart, background, true);
        ASSERT_GE(b.first, 0) << "no label drawn, item " << item;
        EXPECT_NEAR(a.Centre(), b.Centre(), tolerance) << "list item " << item;
      } else {
        // Icon art is seldom symmetric: the label is held to the centre of
        // the cell its icon is centred in.
        const wxRect labelPart(r.x, r.y + icon + 4, r.width, r.height - icon - 4);
        const InkSpan b = Ink(image, labelPart, background, false);
        ASSERT_GE(b.first, 0) << "no label drawn, item " << item;
        EXPECT_NEAR(r.width / 2.0, b.Centre(), tolerance) << "icon item " << item;
      }
    }
  }
}

// Stored widths are handheld pixels: shown scaled, written back unscaled.
TEST_P(ScaledFrame, StoredColumnWidthsAreHandheldPixels) {
  SettingsStore store(m_device->Registry());
  const std::wstring name = SettingsStore::PathValueName(L"dcw");
  ASSERT_TRUE(store.WriteString({}, name, L"100;50;"));
  Command(cmd::kDlls);
  auto* dll = dynamic_cast<CDllPage*>(m_host->CurrentPage());
  ASSERT_NE(dll, nullptr);
  EXPECT_EQ(dll->List()->GetColumnWidth(0), Px(100));
  EXPECT_EQ(dll->List()->GetColumnWidth(1), Px(50));
  Command(cmd::kMainMenu);
  std::wstring text;
  ASSERT_TRUE(store.ReadString({}, name, text, 100));
  EXPECT_EQ(text.substr(0, 7), L"100;50;");
}

TEST_P(ScaledFrame, TreesDrawTheirExpandersAndIndentsAtTheScale) {
  for (int module : {cmd::kDeviceManager, cmd::kTaskManager}) {
    Command(module);
    wxTreeCtrl* tree = nullptr;
    if (auto* devices = dynamic_cast<CDeviceManagerPage*>(m_host->CurrentPage()))
      tree = devices->Tree();
    if (auto* tasks = dynamic_cast<CTaskManagerPage*>(m_host->CurrentPage())) tree = tasks->Tree();
    ASSERT_NE(tree, nullptr) << module;
    ASSERT_NE(tree->GetButtonsImageList(), nullptr) << module;
    EXPECT_EQ(tree->GetButtonsImageList()->GetSize(),
              wxSize(Px(ui::kTreeButtonSize), Px(ui::kTreeButtonSize)));
    EXPECT_EQ(static_cast<int>(tree->GetIndent()), Px(ui::kTreeIndent));
    // The root's expander is drawn at that size: its box's grey frame.
    m_frame->Raise();
    Pump();
    wxRect root;
    ASSERT_TRUE(tree->GetBoundingRect(tree->GetRootItem(), root, true));
    const wxRect left(0, root.y, std::max(root.x, 1), root.height);
    auto frame = [&](const wxImage& image) {
      return left.GetWidth() * left.GetHeight() - InkedPixels(image, left, wxColour(128, 128, 128));
    };
    const int wanted = 3 * Px(ui::kTreeButtonSize);
    EXPECT_GE(frame(ScreenOnce(tree, [&](const wxImage& i) { return frame(i) >= wanted; })), wanted)
        << module;
    Command(cmd::kMainMenu);
  }
}

// The caption's letters are not cut by the gaps between segments, and the
// page's pictures show on its white background.
TEST_P(ScaledFrame, MemoryGaugeCaptionsAreWholeAndItsPicturesVisible) {
  Command(cmd::kMemory);
  CModulePage* page = m_host->CurrentPage();
  ASSERT_NE(page, nullptr);
  auto* gauge = page->ControlAs<CGaugeBar>(1006);  // storage: 50 % of 16 MB used
  ASSERT_NE(gauge, nullptr);
  const wxSize size = gauge->GetClientSize();
  wxBitmap bmp(size.x, size.y);
  {
    wxMemoryDC dc(bmp);
    gauge->PaintTo(dc);
  }
  const wxImage image = bmp.ConvertToImage();
  const GaugeGeometry g = ComputeGaugeGeometry(size.x, size.y, 0.5, false, false);
  ASSERT_GT(g.fillRects.size(), 3u);
  wxBitmap probe(1, 1);
  wxMemoryDC measure(probe);
  measure.SetFont(ui::SmallFont());
  const wxSize text = measure.GetTextExtent(wxString(gauge->m_strCaption));
  const int left = g.work.left + (g.work.Width() - text.x) / 2;
  const int top = g.work.top + (g.work.Height() - text.y) / 2;
  // Inside the filled part under the caption, no column is blank white.
  int blank = 0;
  for (int x = std::max(left, g.filled.left); x < std::min(left + text.x, g.filled.right); ++x)
    blank += InkedPixels(image, wxRect(x, top, 1, text.y), *wxWHITE) == 0;
  EXPECT_EQ(blank, 0);

  // Each picture as the page shows it: a tenth of it at least is ink.
  std::vector<wxRect> pictures;
  for (wxWindow* child : page->GetWindow()->GetChildren())
    if (dynamic_cast<wxStaticBitmap*>(child)) pictures.push_back(child->GetRect());
  ASSERT_EQ(pictures.size(), 3u);
  auto inked = [&](const wxImage& shown, const wxRect& r) {
    return PixelsDarkerThan(shown, r, 160) * 10 >= r.width * r.height;
  };
  m_frame->Raise();
  const wxImage shown = ScreenOnce(page->GetWindow(), [&](const wxImage& i) {
    return std::all_of(pictures.begin(), pictures.end(),
                       [&](const wxRect& r) { return inked(i, r); });
  });
  for (const wxRect& r : pictures)
    EXPECT_TRUE(inked(shown, r)) << "too pale at " << r.x << "," << r.y;
}

// Text follows the scale through the toolkit, its own menus' font as well
// as the suite's fonts.
TEST(DisplayScale, TextGrowsWithTheScale) {
  std::optional<int> dialog, toolkit;
  for (double scale : {1.0, 1.5, 2.0}) {
    ui::SetDisplayScale(scale);
    ui::CreateSharedFonts();
    const int d = LineHeight(ui::DialogFont());
    const int t = LineHeight(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    if (!dialog) {
      dialog = d;
      toolkit = t;
    }
    EXPECT_NEAR(d, *dialog * scale, 1 + 0.05 * d) << scale;
    EXPECT_NEAR(t, *toolkit * scale, 1 + 0.05 * t) << scale;
  }
  ui::ReleaseSharedFonts();
  ui::SetDisplayScale(1.0);
}

}  // namespace
}  // namespace korvane::test
