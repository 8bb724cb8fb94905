// Tap-and-hold on the suite's lists and trees: a left press held still
// becomes the control's right-click event, the one every page's menu
// answers; a press released or dragged away is no tap-and-hold.
#include "ui/tap_and_hold.h"

#include <gtest/gtest.h>
#include <wx/timer.h>

#include <chrono>
#include <vector>

#include "framework/color_tree_ctrl.h"
#include "framework/row_model.h"
#include "framework/virtual_list_ctrl.h"
#include "lists_fixture.h"
#include "wait_until.h"

namespace korvane {
namespace {

using Clock = std::chrono::steady_clock;

void Press(wxWindow* window, wxEventType type, const wxPoint& at) {
  wxMouseEvent event(type);
  event.SetPosition(at);
  event.SetEventObject(window);
  if (type != wxEVT_LEFT_UP) event.SetLeftDown(true);
  window->GetEventHandler()->ProcessEvent(event);
}

// Runs the event loop until `done` or the patience runs out.
template <class Condition>
bool PumpUntil(Condition done) {
  return kvtest::WaitUntil([&] {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    return done();
  });
}

// Long enough that a tap-and-hold a cancelled press would have become has
// surely fired: timed by a timer, as the hold is.
void OutwaitAHold() {
  wxTimer reference;
  bool fired = false;
  reference.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { fired = true; });
  reference.StartOnce(2 * ui::kTapAndHoldMs);
  ASSERT_TRUE(PumpUntil([&] { return fired; }));
}

class TapAndHoldList : public ListsGui {
 protected:
  void SetUp() override {
    ListsGui::SetUp();
    model.SetFields({L"Name"}, {150});
    model.SetColumnMap({0});
    for (const wchar_t* name : {L"a.dll", L"b.dll", L"c.dll"}) model.AddRow({name});
    list = new CVirtualListCtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
    list->SetModel(&model);
    list->BuildColumns();
    frame->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent& e) {
      menus.push_back(e.GetIndex());
      points.push_back(e.GetPoint());
    });
    wxTheApp->Yield(true);
    wxRect rect;
    ASSERT_TRUE(list->GetItemRect(1, rect));
    ASSERT_NE(list->RowsWindow(), nullptr);
    // The pen lands on the rows' window, below the title bar: the second
    // row of an unscrolled list.
    row1 = wxPoint(10, rect.height + rect.height / 2);
    int flags = 0;
    ASSERT_EQ(list->HitTest(row1, flags), 1);
  }
  RowModel model;
  CVirtualListCtrl* list = nullptr;
  wxPoint row1;
  std::vector<long> menus;
  std::vector<wxPoint> points;
};

TEST_F(TapAndHoldList, AHeldPressIsARightClickOnTheRowUnderIt) {
  wxWindow* rows = list->RowsWindow();
  ASSERT_NE(rows, nullptr);
  const auto start = Clock::now();
  Press(rows, wxEVT_LEFT_DOWN, row1);
  ASSERT_TRUE(PumpUntil([&] { return !menus.empty(); }));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(ui::kTapAndHoldMs));
  EXPECT_EQ(menus, std::vector<long>{1});
  EXPECT_EQ(points.front(), row1);
  // The press was a tap first: the row is selected before its menu opens.
  EXPECT_EQ(model.Selection(), 1);
  Press(rows, wxEVT_LEFT_UP, row1);
  OutwaitAHold();
  EXPECT_EQ(menus.size(), 1u);  // one hold, one menu
}

TEST_F(TapAndHoldList, ATapOrADragIsNoTapAndHold) {
  wxWindow* rows = list->RowsWindow();
  ASSERT_NE(rows, nullptr);
  struct Case {
    const char* what;
    wxEventType end;
    wxPoint offset;
  };
  const Case cases[] = {
      {"released", wxEVT_LEFT_UP, {0, 0}},
      {"dragged away", wxEVT_MOTION, {40, 0}},
      {"double tap", wxEVT_LEFT_DCLICK, {0, 0}},
  };
  for (const Case& c : cases) {
    Press(rows, wxEVT_LEFT_DOWN, row1);
    Press(rows, c.end, row1 + c.offset);
    OutwaitAHold();
    EXPECT_TRUE(menus.empty()) << c.what;
    Press(rows, wxEVT_LEFT_UP, row1 + c.offset);
  }
  // A pen that trembles a pixel is still holding.
  Press(rows, wxEVT_LEFT_DOWN, row1);
  Press(rows, wxEVT_MOTION, row1 + wxPoint(1, 1));
  EXPECT_TRUE(PumpUntil([&] { return !menus.empty(); }));
}

TEST_F(ListsGui, AHeldPressOnATreeItemIsItsContextMenuEvent) {
  auto* tree = new CColorTreeCtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(300, 200),
                                  wxTR_HAS_BUTTONS | wxTR_SINGLE);
  const wxTreeItemId root = tree->AddRoot("Pocket_PC");
  const wxTreeItemId child = tree->AppendItem(root, "Storage Card");
  tree->Expand(root);
  std::vector<wxTreeItemId> menus;
  tree->Bind(wxEVT_TREE_ITEM_MENU, [&](wxTreeEvent& e) { menus.push_back(e.GetItem()); });
  wxTheApp->Yield(true);
  wxRect rect;
  ASSERT_TRUE(tree->GetBoundingRect(child, rect, true));
  const wxPoint onChild = rect.GetPosition() + wxPoint(2, rect.height / 2);

  Press(tree, wxEVT_LEFT_DOWN, onChild);
  ASSERT_TRUE(PumpUntil([&] { return !menus.empty(); }));
  EXPECT_EQ(menus.front(), child);
  EXPECT_EQ(tree->GetSelection(), child);
  Press(tree, wxEVT_LEFT_UP, onChild);

  // Held beside every item: nothing to open a menu on.
  menus.clear();
  Press(tree, wxEVT_LEFT_DOWN, wxPoint(5, 190));
  OutwaitAHold();
  EXPECT_TRUE(menus.empty());
  Press(tree, wxEVT_LEFT_UP, wxPoint(5, 190));
}

}  // namespace
}  // namespace korvane
