/*
 * Watches the mouse events of a tree and turns a long, still press into an item-menu event. A
 * press records its place and starts a one-shot timer; release, double click, lost capture or too
 * much movement cancels it, and otherwise Notify sends the event. The handlers skip their events
 * so the tree still handles them.
 */
#include "devviewer/tap_and_hold.h"

#include <wx/settings.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <cstdlib>

namespace quorra {
namespace {

// Falls back to 4 pixels when the system gives no positive distance.
int DragDistance(wxSystemMetric metric, wxWindow* window) {
  const int distance = wxSystemSettings::GetMetric(metric, window);
  return distance > 0 ? distance : 4;
}

// The press under way on one tree and the timer that ends it.
class CTreeHoldTimer : public wxTimer {
 public:
  explicit CTreeHoldTimer(wxTreeCtrl* tree) : m_pTree(tree) {
    tree->Bind(wxEVT_LEFT_DOWN, &CTreeHoldTimer::OnDown, this);
    tree->Bind(wxEVT_LEFT_UP, &CTreeHoldTimer::OnEnd, this);
    tree->Bind(wxEVT_LEFT_DCLICK, &CTreeHoldTimer::OnEnd, this);
    tree->Bind(wxEVT_MOTION, &CTreeHoldTimer::OnMotion, this);
    tree->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent& e) {
      Cancel();
      e.Skip();
    });
    tree->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
      // The timer owns itself and ends with its tree. Destroy events of child windows can arrive
      // here too, hence the check.
      if (e.GetEventObject() == m_pTree) delete this;
      e.Skip();
    });
  }

  void Notify() override {
    if (!m_bPressed) return;
    m_bPressed = false;
    int flags = 0;
    // Tests the place of the press, not where the pen has drifted since.
    const wxTreeItemId item = m_pTree->HitTest(m_at, flags);
    if (!item.IsOk()) return;  // as a right click beside the items
    wxTreeEvent event(wxEVT_TREE_ITEM_MENU, m_pTree, item);
    event.SetPoint(m_at);
    m_pTree->GetEventHandler()->ProcessEvent(event);
  }

 private:
  void OnDown(wxMouseEvent& e) {
    m_at = e.GetPosition();
    m_bPressed = true;
    StartOnce(kTapAndHoldMs);
    e.Skip();
  }
  void OnEnd(wxMouseEvent& e) {
    Cancel();
    e.Skip();
  }
  // A pen that moves away is dragging or scrolling, not holding.
  void OnMotion(wxMouseEvent& e) {
    // With a distance of 4, a move of 4 pixels still holds and 5 cancels.
    if (m_bPressed && (std::abs(e.GetX() - m_at.x) > DragDistance(wxSYS_DRAG_X, m_pTree) ||
                       std::abs(e.GetY() - m_at.y) > DragDistance(wxSYS_DRAG_Y, m_pTree)))
      Cancel();
    e.Skip();
  }
  void Cancel() {
    m_bPressed = false;
    Stop();
  }

  wxTreeCtrl* m_pTree;
  wxPoint m_at;
  bool m_bPressed = false;
};

}  // namespace

void EnableTapAndHold(wxTreeCtrl* tree) {
  if (tree) new CTreeHoldTimer(tree);
}

}  // namespace quorra
