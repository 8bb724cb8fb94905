/*
 * Turns a press held in place for kTapAndHoldMs into a callback, which lists and trees use to
 * raise their own right-click events. Each detector is a one-shot timer bound to its target's
 * mouse events: a press starts it, while release, double click, lost capture or movement stops it.
 * The handlers skip their events, so the control's normal handling still runs.
 */
#include "ui/tap_and_hold.h"

#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <cstdlib>
#include <utility>

namespace korvane::ui {
namespace {

int DragDistance(wxSystemMetric metric, wxWindow* window) {
  const int distance = wxSystemSettings::GetMetric(metric, window);
  // The metric is -1 where the platform does not supply it; 4 pixels then serve.
  return distance > 0 ? distance : 4;
}

// One per target window: the press under way and the timer that ends it.
class CHoldTimer : public wxTimer {
 public:
  CHoldTimer(wxWindow* target, std::function<void(const wxPoint&)> held)
      : m_pTarget(target), m_fnHeld(std::move(held)) {
    target->Bind(wxEVT_LEFT_DOWN, &CHoldTimer::OnDown, this);
    target->Bind(wxEVT_LEFT_UP, &CHoldTimer::OnEnd, this);
    target->Bind(wxEVT_LEFT_DCLICK, &CHoldTimer::OnEnd, this);
    target->Bind(wxEVT_MOTION, &CHoldTimer::OnMotion, this);
    target->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent& e) {
      Cancel();
      e.Skip();
    });
    target->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
      // Destroy events also travel up from child windows, so only the target's own may delete the
      // timer. Nothing after the delete may touch a member.
      if (e.GetEventObject() == m_pTarget) delete this;
      e.Skip();
    });
  }

  void Notify() override {
    if (!m_bPressed) return;
    // Cleared before the callback, which may open a menu with an event loop of its own.
    m_bPressed = false;
    m_fnHeld(m_at);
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
    // Either axis alone is enough: with a distance of 4, moving 4 pixels keeps the hold and 5 ends
    // it.
    if (m_bPressed && (std::abs(e.GetX() - m_at.x) > DragDistance(wxSYS_DRAG_X, m_pTarget) ||
                       std::abs(e.GetY() - m_at.y) > DragDistance(wxSYS_DRAG_Y, m_pTarget)))
      Cancel();
    e.Skip();
  }
  void Cancel() {
    m_bPressed = false;
    Stop();
  }

  wxWindow* m_pTarget;
  std::function<void(const wxPoint&)> m_fnHeld;
  wxPoint m_at;
  bool m_bPressed = false;
};

}  // namespace

void DetectTapAndHold(wxWindow* target, std::function<void(const wxPoint&)> held) {
  // The timer owns itself until the target is destroyed. A second call for the same window adds a
  // second detector, and both would fire.
  if (target && held) new CHoldTimer(target, std::move(held));
}

void EnableTapAndHold(wxListCtrl* list, wxWindow* rows) {
  if (!list || !rows) return;
  // The generic list reports a right click in its rows' coordinates too.
  DetectTapAndHold(rows, [list](const wxPoint& at) {
    int flags = 0;
    wxListEvent event(wxEVT_LIST_ITEM_RIGHT_CLICK, list->GetId());
    event.SetEventObject(list);
    // Beside the rows this is wxNOT_FOUND, and the event is still sent, unlike the tree's.
    event.SetIndex(list->HitTest(at, flags));
    event.SetPoint(at);
    list->GetEventHandler()->ProcessEvent(event);
  });
}

void EnableTapAndHold(wxTreeCtrl* tree) {
  if (!tree) return;
  DetectTapAndHold(tree, [tree](const wxPoint& at) {
    int flags = 0;
    const wxTreeItemId item = tree->HitTest(at, flags);
    if (!item.IsOk()) return;  // as a right click beside the items
    wxTreeEvent event(wxEVT_TREE_ITEM_MENU, tree, item);
    event.SetPoint(at);
    tree->GetEventHandler()->ProcessEvent(event);
  });
}

}  // namespace korvane::ui
