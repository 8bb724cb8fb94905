// The steady tree's own paint and layout against the toolkit's tree: the
// rows lie where the toolkit's layout puts them, a tree made later laid out
// alike and one in a larger font measured in its own font, its drawing
// context paints the pixels the toolkit's context paints, and the picture it
// keeps of its rows is drawn again whenever what they show changes.
#include <gtest/gtest.h>
#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/panel.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/steady_tree_ctrl.h"
#include "hardware_gui.h"
#include "wait_until.h"

namespace korvane::test {
namespace {

constexpr long kStyle = wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE;
const wxSize kTreeSize(220, 240);

// The tree's paint into a bitmap, once through its own context and once as
// the toolkit paints, every row counted as exposed.
class PaintedTree : public CSteadyTreeCtrl {
 public:
  PaintedTree(wxWindow* parent, wxPoint at)
      : CSteadyTreeCtrl(parent, wxID_ANY, at, kTreeSize, kStyle) {}

  wxImage Lean() {
    return Painted([this](wxMemoryDC& dc) { PaintRows(dc); });
  }
  wxImage AsTheToolkitPaints() {
    return Painted([this](wxMemoryDC& dc) {
      PrepareDC(dc);
      dc.SetFont(m_normalFont);
      dc.SetPen(m_dottedPen);
      int y = 2;
      PaintLevel(m_anchor, dc, 0, y);
    });
  }

 private:
  template <typename Paint>
  wxImage Painted(Paint&& paint) {
    const wxSize size = GetClientSize();
    wxBitmap bitmap(size);
    m_updateRegion = wxRegion(0, 0, size.x, size.y);
    {
      wxMemoryDC dc(bitmap);
      dc.SetBackground(*wxWHITE_BRUSH);
      dc.Clear();
      paint(dc);
    }
    m_updateRegion.Clear();
    return bitmap.ConvertToImage();
  }
};

class SteadyTreePaintTest : public ::testing::Test {
 public:
  void SetUp() override {
    m_frame = new wxFrame(nullptr, wxID_ANY, "trees", wxDefaultPosition, wxSize(700, 300));
    m_panel = new wxPanel(m_frame);
    const int icon = 16;
    m_images = std::make_unique<wxImageList>(icon, icon, true, 2);
    m_images->Add(wxArtProvider::GetBitmap(wxART_FOLDER, wxART_OTHER, wxSize(icon, icon)));
    m_images->Add(wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_OTHER, wxSize(icon, icon)));
    m_plain = new wxTreeCtrl(m_panel, wxID_ANY, wxPoint(0, 0), kTreeSize, kStyle);
    m_steady = new PaintedTree(m_panel, wxPoint(230, 0));
    Fill(*m_plain);
    Fill(*m_steady);
    m_frame->Show();
    Settle();
  }
  void TearDown() override { delete m_frame; }

  void Settle() {
    Pump();
    for (wxWindow* child : m_panel->GetChildren()) child->Update();
  }

  // Rows as a page fills them, frozen: names repeated many times, a folder
  // left open, one row selected.
  void Fill(wxTreeCtrl& tree) {
    tree.Freeze();
    tree.SetImageList(m_images.get());
    const wxTreeItemId root = tree.AddRoot("Handheld", 0, 0);
    const wxTreeItemId selected = tree.AppendItem(root, "Selected", 0, 0);
    for (int i = 0; i < 12; ++i) {
      const wxTreeItemId folder =
          tree.AppendItem(root, i % 2 ? "device.exe" : "A name wider than the tree is", 1, 1);
      tree.AppendItem(folder, "Details", 1, 1);
      if (i == 3) tree.Expand(folder);
    }
    tree.Expand(root);
    tree.SelectItem(selected);
    tree.Thaw();
  }

  // The text boxes of the rows an open tree shows, top to bottom.
  static std::vector<wxRect> TextRects(const wxTreeCtrl& tree) {
    std::vector<wxRect> rects;
    AddTextRects(tree, tree.GetRootItem(), rects);
    return rects;
  }
  static void AddTextRects(const wxTreeCtrl& tree, const wxTreeItemId& item,
                           std::vector<wxRect>& rects) {
    wxRect rect;
    if (tree.GetBoundingRect(item, rect, true)) rects.push_back(rect);
    if (!tree.IsExpanded(item)) return;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
         child = tree.GetNextChild(item, cookie))
      AddTextRects(tree, child, rects);
  }

  // Pixels other than the white the bitmap was cleared to.
  static int InkIn(const wxImage& image) {
    int ink = 0;
    const unsigned char* rgb = image.GetData();
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, rgb += 3)
      ink += rgb[0] != 255 || rgb[1] != 255 || rgb[2] != 255;
    return ink;
  }

  wxFrame* m_frame = nullptr;
  wxPanel* m_panel = nullptr;
  std::unique_ptr<wxImageList> m_images;
  wxTreeCtrl* m_plain = nullptr;
  PaintedTree* m_steady = nullptr;
};

TEST_F(SteadyTreePaintTest, RowsLieWhereTheToolkitsLayoutPutsThem) {
  const std::vector<wxRect> expected = TextRects(*m_plain);
  ASSERT_EQ(expected.size(), 15u);
  EXPECT_EQ(TextRects(*m_steady), expected);
  // A tree made later finds the texts measured and lays out alike.
  auto* later = new PaintedTree(m_panel, wxPoint(460, 0));
  Fill(*later);
  Settle();
  EXPECT_EQ(TextRects(*later), expected);
  // The same texts in a larger font are measured again, in that font.
  const wxFont larger = m_plain->GetFont().Scaled(1.5f);
  auto* plainLarger = new wxTreeCtrl(m_panel, wxID_ANY, wxPoint(0, 0), kTreeSize, kStyle);
  auto* steadyLarger = new PaintedTree(m_panel, wxPoint(230, 0));
  for (wxTreeCtrl* tree : {plainLarger, static_cast<wxTreeCtrl*>(steadyLarger)}) {
    tree->SetFont(larger);
    Fill(*tree);
  }
  Settle();
  const std::vector<wxRect> largerRects = TextRects(*plainLarger);
  ASSERT_GT(largerRects[1].width, expected[1].width);
  EXPECT_EQ(TextRects(*steadyLarger), largerRects);
}

TEST_F(SteadyTreePaintTest, ItsContextPaintsWhatTheToolkitsPaints) {
  const auto same = [this](const char* state) {
    Settle();
    const wxImage lean = m_steady->Lean(), toolkit = m_steady->AsTheToolkitPaints();
    ASSERT_TRUE(lean.IsOk() && toolkit.IsOk()) << state;
    ASSERT_EQ(lean.GetSize(), toolkit.GetSize()) << state;
    // Every row paints, not the first alone.
    ASSERT_GT(InkIn(toolkit), 2000) << state;
    const std::size_t bytes =
        static_cast<std::size_t>(lean.GetWidth()) * static_cast<std::size_t>(lean.GetHeight()) * 3;
    EXPECT_TRUE(std::equal(lean.GetData(), lean.GetData() + bytes, toolkit.GetData())) << state;
  };
  same("as filled");
  // Scrolled, the rows, lines and buttons move with the origin.
  m_steady->ScrollTo(m_steady->GetLastChild(m_steady->GetRootItem()));
  same("scrolled");
  m_steady->SetFocus();
  same("focused");
}

TEST_F(SteadyTreePaintTest, TheKeptPictureIsDrawnAgainForEveryChangeOnScreen) {
  const auto repaint = [this] {
    m_steady->Refresh();
    Settle();
    return m_steady->PicturesDrawn();
  };
  const wxTreeItemId root = m_steady->GetRootItem();
  wxTreeItemIdValue cookie;
  const wxTreeItemId first = m_steady->GetFirstChild(root, cookie);
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"a row's text", [&] { m_steady->SetItemText(first, "Renamed"); }},
      {"the selection", [&] { m_steady->SelectItem(root); }},
      {"the focus",
       [&] {
         m_steady->SetFocus();
         // The toolkit reports the focus a moment later.
         EXPECT_TRUE(kvtest::WaitUntil([&] {
           Pump();
           return m_steady->Shown().focused;
         }));
       }},
      {"a row's colour", [&] { m_steady->SetItemTextColour(first, *wxRED); }},
      {"the scroll", [&] { m_steady->ScrollTo(m_steady->GetLastChild(root)); }},
      {"the background", [&] { m_steady->SetBackgroundColour(wxColour(250, 250, 200)); }},
      {"the font", [&] { m_steady->SetFont(m_steady->GetFont().Scaled(1.2f)); }},
      {"the indent", [&] { m_steady->SetIndent(m_steady->GetIndent() + 4); }},
      {"a folder closed", [&] { m_steady->Collapse(root); }},
  };
  int drawn = repaint();
  ASSERT_GT(drawn, 0);
  for (const auto& [what, change] : changes) {
    change();
    const int after = repaint();
    EXPECT_GT(after, drawn) << what;
    // Painted again unchanged, the kept picture is shown.
    EXPECT_EQ(repaint(), after) << what;
    drawn = after;
  }
}

}  // namespace
}  // namespace korvane::test
