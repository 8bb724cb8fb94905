#include "framework/steady_tree_ctrl.h"

namespace korvane {
namespace {

// The toolkit's tree lays its first row out two pixels down.
constexpr int kFirstRowTop = 2;

}  // namespace

CSteadyTreeCtrl::CSteadyTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, long style)
    : wxTreeCtrl(parent, id, pos, size, style) {}

void CSteadyTreeCtrl::BeginRebuild() {
  if (m_rebuilds++ > 0) return;
  m_refreshHeld = false;
  // A tree not laid out yet may not show what its items say; it repaints
  // after the rebuild whatever the rows are.
  m_beforeKnown = !m_dirty;
  if (m_beforeKnown) m_before = Shown();
}

void CSteadyTreeCtrl::EndRebuild() {
  if (m_rebuilds == 0) return;
  if (m_rebuilds > 1) {
    --m_rebuilds;
    return;
  }
  // The layout's own repaint is held back with the others.
  if (m_dirty && !IsFrozen()) DoDirtyProcessing();
  m_rebuilds = 0;
  if (!m_refreshHeld) return;
  m_refreshHeld = false;
  if (m_dirty || !m_beforeKnown || Shown() != m_before) wxTreeCtrl::Refresh();
}

void CSteadyTreeCtrl::DoThaw() {
  if (m_dirty)
    DoDirtyProcessing();
  else
    Refresh();
}

void CSteadyTreeCtrl::Refresh(bool eraseBackground, const wxRect* rect) {
  if (m_rebuilds > 0) {
    m_refreshHeld = true;
    return;
  }
  wxTreeCtrl::Refresh(eraseBackground, rect);
}

CSteadyTreeCtrl::ShownRow CSteadyTreeCtrl::RowOf(const wxTreeItemId& item, int depth) const {
  ShownRow row;
  row.depth = depth;
  row.text = GetItemText(item).ToStdWstring();
  for (int which = 0; which < wxTreeItemIcon_Max; ++which)
    row.images[which] = GetItemImage(item, static_cast<wxTreeItemIcon>(which));
  row.selected = IsSelected(item);
  row.expanded = IsExpanded(item);
  row.hasChildren = ItemHasChildren(item);
  row.bold = IsBold(item);
  row.current = item.GetID() == m_current;
  row.textColour = GetItemTextColour(item);
  row.backgroundColour = GetItemBackgroundColour(item);
  row.font = GetItemFont(item);
  row.decoration = RowDecoration(item);
  return row;
}

std::vector<bool> CSteadyTreeCtrl::AncestorsContinue(const wxTreeItemId& item) const {
  std::vector<bool> continues;
  for (wxTreeItemId at = GetItemParent(item); at.IsOk(); at = GetItemParent(at))
    continues.push_back(GetNextSibling(at).IsOk());
  return continues;
}

namespace {

// The rows of the tree in the order it lays them out, from the first one
// that reaches the client area to the last one that starts in it.
class RowWalker {
 public:
  RowWalker(const wxTreeCtrl& tree, int top, int bottom, int lineHeight)
      : m_tree(tree), m_top(top), m_bottom(bottom), m_lineHeight(lineHeight) {}

  // Calls `take(item, depth, hasNextSibling)` for each row on screen.
  // Returns false once past the bottom.
  template <typename Take>
  bool Walk(const wxTreeItemId& item, int depth, bool hasNext, Take&& take) {
    if (m_y >= m_bottom) return false;
    if (m_y + m_lineHeight > m_top) take(item, depth, hasNext);
    m_y += m_lineHeight;
    return !m_tree.IsExpanded(item) || WalkChildren(item, depth + 1, take);
  }

  template <typename Take>
  bool WalkChildren(const wxTreeItemId& parent, int depth, Take&& take) {
    wxTreeItemIdValue cookie;
    wxTreeItemId child = m_tree.GetFirstChild(parent, cookie);
    while (child.IsOk()) {
      const wxTreeItemId next = m_tree.GetNextChild(parent, cookie);
      if (!Walk(child, depth, next.IsOk(), take)) return false;
      child = next;
    }
    return true;
  }

 private:
  const wxTreeCtrl& m_tree;
  const int m_top, m_bottom, m_lineHeight;
  int m_y = kFirstRowTop;
};

}  // namespace

CSteadyTreeCtrl::ShownView CSteadyTreeCtrl::Shown() const {
  ShownView view;
  view.origin = CalcUnscrolledPosition(wxPoint(0, 0));
  view.client = GetClientSize();
  view.lineHeight = m_lineHeight;
  view.focused = m_hasFocus;
  const wxTreeItemId root = GetRootItem();
  if (!root.IsOk() || m_lineHeight <= 0) return view;
  RowWalker walker(*this, view.origin.y, view.origin.y + view.client.y, m_lineHeight);
  const auto take = [&](const wxTreeItemId& item, int depth, bool hasNext) {
    if (view.rows.empty()) view.ancestorsContinue = AncestorsContinue(item);
    view.rows.push_back(RowOf(item, depth));
    view.rows.back().hasNextSibling = hasNext;
  };
  if (HasFlag(wxTR_HIDE_ROOT))
    walker.WalkChildren(root, 0, take);
  else
    walker.Walk(root, 0, false, take);
  return view;
}

}  // namespace korvane
