// The tree that repaints after a rebuild only when its rows on screen
// changed: rebuilds that leave the screen as it was paint nothing, every
// change a row on screen shows (or a line through it) paints.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <functional>
#include <string>

#include "framework/steady_tree_ctrl.h"
#include "hardware_gui.h"
#include "wait_until.h"

namespace korvane::test {
namespace {

// Far more rows than the window shows.
constexpr int kRows = 60;

class SteadyTreeTest : public ::testing::Test {
 public:
  void SetUp() override {
    m_frame = new wxFrame(nullptr, wxID_ANY, "tree", wxDefaultPosition, wxSize(240, 200));
    // Placed as the pages place theirs, in a panel at a size of its own.
    auto* panel = new wxPanel(m_frame);
    m_tree =
        new CSteadyTreeCtrl(panel, wxID_ANY, wxPoint(0, 0), wxSize(220, 180),
                            wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN);
    Fill(kRows);
    m_tree->SelectItem(m_tree->GetRootItem());
    m_tree->Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
      ++m_paints;
      e.Skip();
    });
    m_frame->Show();
    ASSERT_TRUE(kvtest::WaitUntil([this] {
      Settle();
      return m_paints > 0;
    }));
    ASSERT_TRUE(WithScrollbars());
  }

  // The toolkit shows a tree's scrollbars some frames after its rows
  // need them; until then the tree's client area is still to change.
  bool WithScrollbars() {
    return kvtest::WaitUntil([this] {
      Settle();
      return m_tree->HasScrollbar(wxVERTICAL) && m_tree->HasScrollbar(wxHORIZONTAL);
    });
  }
  void TearDown() override { delete m_frame; }

  void Settle() {
    Pump();
    m_tree->Update();
  }

  // Rows wider than the tree: a tree whose rows just fit may gain and lose
  // its horizontal scrollbar from one layout to the next.
  static wxString RowText(int index) {
    return "Row " + std::to_string(index) + " with a text wider than the tree";
  }

  void Fill(int rows) {
    const wxTreeItemId root = m_tree->AddRoot("Device");
    for (int i = 0; i < rows; ++i) m_tree->AppendItem(root, RowText(i));
    m_tree->Expand(root);
  }

  wxTreeItemId Row(int index) const {
    wxTreeItemIdValue cookie;
    wxTreeItemId item = m_tree->GetFirstChild(m_tree->GetRootItem(), cookie);
    while (index-- > 0 && item.IsOk()) item = m_tree->GetNextChild(m_tree->GetRootItem(), cookie);
    return item;
  }

  // The paints after `rebuild` runs as a rebuild of the frozen tree.
  int PaintsAfter(const std::function<void()>& rebuild) {
    Settle();
    m_paints = 0;
    {
      CSteadyTreeCtrl::RebuildScope scope(*m_tree);
      m_tree->Freeze();
      rebuild();
      m_tree->Thaw();
      m_tree->Refresh();
    }
    Settle();
    return m_paints;
  }

  wxFrame* m_frame = nullptr;
  CSteadyTreeCtrl* m_tree = nullptr;
  int m_paints = 0;
};

TEST_F(SteadyTreeTest, RebuildsThatLeaveTheScreenAsItWasPaintNothing) {
  const int rowsShown = static_cast<int>(m_tree->Shown().rows.size());
  ASSERT_GT(rowsShown, 3);
  ASSERT_LT(rowsShown, kRows - 2);
  // Each row renewed as a page renews its kept items: its closed folder
  // emptied and filled again.
  const auto renew = [&] {
    for (int i = 0; i < kRows; ++i) {
      const wxTreeItemId row = Row(i);
      m_tree->DeleteChildren(row);
      m_tree->AppendItem(row, "Folder");
    }
  };
  PaintsAfter(renew);
  EXPECT_EQ(PaintsAfter(renew), 0);
  EXPECT_EQ(PaintsAfter([&] { m_tree->SetItemText(Row(kRows - 5), "Renamed"); }), 0);
  EXPECT_EQ(PaintsAfter([&] { m_tree->SetItemBold(Row(kRows - 4)); }), 0);
}

// Rows below the window move from the open group to the root: the tree
// is as high and as wide as before, but the group's line now ends on
// screen.
TEST_F(SteadyTreeTest, ALineThatNowEndsOnScreenPaints) {
  m_tree->DeleteAllItems();
  const wxTreeItemId root = m_tree->AddRoot("Device");
  const wxTreeItemId group = m_tree->AppendItem(root, "Group");
  // The widest row stays on screen, so the tree is as wide as before too.
  m_tree->AppendItem(group, RowText(0) + ", the widest of all by far");
  for (int i = 1; i < kRows; ++i) m_tree->AppendItem(group, RowText(i));
  m_tree->AppendItem(root, "Other");
  m_tree->Expand(root);
  m_tree->Expand(group);
  m_tree->SelectItem(root);
  ASSERT_TRUE(WithScrollbars());
  const int shownChildren = static_cast<int>(m_tree->Shown().rows.size()) - 2;
  EXPECT_EQ(PaintsAfter([&] {
              for (int i = kRows - 1; i >= shownChildren; --i) {
                wxTreeItemIdValue cookie;
                wxTreeItemId item = m_tree->GetFirstChild(group, cookie);
                for (int at = 0; at < i; ++at) item = m_tree->GetNextChild(group, cookie);
                m_tree->Delete(item);
                m_tree->InsertItem(root, 2, RowText(i));
              }
            }),
            1);
}

// At least once: the toolkit may paint again on its own, a scrollbar
// fading out, say.
TEST_F(SteadyTreeTest, EveryChangeOnScreenPaints) {
  const struct {
    const char* what;
    std::function<void(SteadyTreeTest&)> change;
  } cases[] = {
      {"a text", [](SteadyTreeTest& t) { t.m_tree->SetItemText(t.Row(1), "Renamed"); }},
      {"an image", [](SteadyTreeTest& t) { t.m_tree->SetItemImage(t.Row(1), 3); }},
      {"bold", [](SteadyTreeTest& t) { t.m_tree->SetItemBold(t.Row(2)); }},
      {"a colour",
       [](SteadyTreeTest& t) { t.m_tree->SetItemTextColour(t.Row(2), wxColour(255, 0, 0)); }},
      {"the selection", [](SteadyTreeTest& t) { t.m_tree->SelectItem(t.Row(0)); }},
      {"a button", [](SteadyTreeTest& t) { t.m_tree->SetItemHasChildren(t.Row(0)); }},
      {"a row more", [](SteadyTreeTest& t) { t.m_tree->AppendItem(t.Row(0), "Child"); }},
      {"the scroll", [](SteadyTreeTest& t) { t.m_tree->ScrollTo(t.Row(kRows - 1)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_GE(PaintsAfter([&] { c.change(*this); }), 1);
    m_tree->DeleteAllItems();
    Fill(kRows);
    m_tree->SelectItem(m_tree->GetRootItem());
    m_tree->ScrollTo(m_tree->GetRootItem());
  }
}

TEST_F(SteadyTreeTest, OutsideARebuildItRepaintsAsAnyTree) {
  Settle();
  m_paints = 0;
  m_tree->SetItemText(Row(kRows - 5), "Renamed");
  m_tree->Refresh();
  Settle();
  EXPECT_EQ(m_paints, 1);
}

}  // namespace
}  // namespace korvane::test
