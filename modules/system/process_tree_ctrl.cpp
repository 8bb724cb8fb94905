/*
 * Draws the process tree into an off-screen bitmap, lays the control's own icons over it and
 * copies the result to the screen in one step. Paint keeps the buffer at the client size, PaintTo
 * draws the rows, and PaintIcons then walks the shown items downwards. The icon of a row follows
 * from the node in its item data, or from its parent's node when it has none.
 */
#include "modules/system/process_tree_ctrl.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/settings.h>

#include "ui/tap_and_hold.h"
#include "ui/tree_buttons.h"

namespace korvane {
namespace {

// What the tree keeps between an item's image and its text.
constexpr int kImageTextGap = 4;

CProcessTreeCtrl::TreeIcon IconOfKind(TaskNodeKind kind) {
  switch (kind) {
    case TaskNodeKind::Details:
      return CProcessTreeCtrl::kDetailsIcon;
    case TaskNodeKind::Modules:
      return CProcessTreeCtrl::kModulesIcon;
    case TaskNodeKind::Window:
      return CProcessTreeCtrl::kWindowIcon;
    // Other kinds, process items among them, get no overlay and keep the image the tree drew.
    default:
      return CProcessTreeCtrl::kNoIcon;
  }
}

}  // namespace

CProcessTreeCtrl::CProcessTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                   const wxSize& size)
    : CSteadyTreeCtrl(parent, id, pos, size,
                      wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN) {
  // Stops the system from erasing the background before a paint; the buffer covers the whole
  // client area, so erasing would only add flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  ui::ScaleTreeButtons(this);
  ui::EnableTapAndHold(this);
}

void CProcessTreeCtrl::SetIcons(const wxBitmap& modules, const wxBitmap& window,
                                const wxBitmap& root, const wxBitmap& details) {
  // The slots follow the TreeIcon values, not the parameter order; PaintIcons uses the enum value
  // as the index.
  m_icons[kRootIcon] = root;
  m_icons[kDetailsIcon] = details;
  m_icons[kModulesIcon] = modules;
  m_icons[kWindowIcon] = window;
  Refresh();
}

CTaskItemData* CProcessTreeCtrl::DataOf(const wxTreeItemId& item) const {
  return item.IsOk() ? dynamic_cast<CTaskItemData*>(GetItemData(item)) : nullptr;
}

CTaskNode* CProcessTreeCtrl::NodeOf(const wxTreeItemId& item) const {
  const CTaskItemData* data = DataOf(item);
  return data ? data->m_pNode : nullptr;
}

TaskItemView CProcessTreeCtrl::ViewOf(const wxTreeItemId& item) const {
  TaskItemView view;
  if (!item.IsOk()) return view;
  view.text = GetItemText(item).ToStdWstring();
  view.node = NodeOf(item);
  const wxTreeItemId parent = GetItemParent(item);
  // The root has no valid parent, so its view keeps the default `parentNode`.
  if (parent.IsOk()) view.parentNode = NodeOf(parent);
  if (const CTaskItemData* data = DataOf(item)) view.moduleLine = data->m_pLine;
  view.hasChildren = ItemHasChildren(item);
  return view;
}

CProcessTreeCtrl::TreeIcon CProcessTreeCtrl::OverlayIconOf(const wxTreeItemId& item) const {
  if (!item.IsOk()) return kNoIcon;
  // Tested before the node, so the root gets its icon whatever its item data holds.
  if (item == GetRootItem()) return kRootIcon;
  const CTaskNode* node = NodeOf(item);
  // A line without a node takes its folder's icon: a line under Modules shows the Modules icon.
  if (!node) {
    const wxTreeItemId parent = GetItemParent(item);
    node = parent.IsOk() ? NodeOf(parent) : nullptr;
  }
  return node ? IconOfKind(node->kind()) : kNoIcon;
}

wxRect CProcessTreeCtrl::IconBoxOf(const wxTreeItemId& item) const {
  wxRect text;
  if (!item.IsOk() || !GetBoundingRect(item, text, true)) return {};
  int imageWidth = 16;
  if (wxImageList* images = GetImageList()) {
    int height = 0;
    images->GetSize(0, imageWidth, height);
  }
  const int width = imageWidth + kImageTextGap;
  // Clips the box at the left edge. With 16-pixel images the width is 20: text at x 50 gives a box
  // from 30 to 50, text at 12 one from 0 to 12. Text scrolled past the edge gives an empty box.
  return wxRect(std::max(0, text.x - width), text.y, std::min(width, text.x), text.height);
}

wxTreeItemId CProcessTreeCtrl::NextShown(const wxTreeItemId& item) const {
  wxTreeItemIdValue cookie;
  if (IsExpanded(item)) {
    const wxTreeItemId child = GetFirstChild(item, cookie);
    if (child.IsOk()) return child;
  }
  // With no shown child, climbs until the item or an ancestor has a next sibling; running out of
  // parents means the last row was reached.
  for (wxTreeItemId at = item; at.IsOk(); at = GetItemParent(at)) {
    const wxTreeItemId next = GetNextSibling(at);
    if (next.IsOk()) return next;
  }
  return {};
}

void CProcessTreeCtrl::PaintTo(wxMemoryDC& dc) {
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  LayOutRows();
  if (!m_anchor) return;
  // The tree draws itself as it would on the screen, then the icons go over.
  PaintRows(dc);
  PaintIcons(dc);
}

void CProcessTreeCtrl::PaintIcons(wxDC& dc) {
  const int bottom = GetClientSize().y;
  const wxColour window = GetBackgroundColour();
  // Pen and brush both take the background colour, so the rectangle wipes out the tree's image
  // before the icon is drawn, even where the icon is transparent.
  dc.SetPen(wxPen(window));
  dc.SetBrush(wxBrush(window));
  for (wxTreeItemId item = GetFirstVisibleItem(); item.IsOk(); item = NextShown(item)) {
    const wxRect box = IconBoxOf(item);
    // Rows come in top-to-bottom order, so the first one below the client area ends the walk. An
    // item without a box has y 0 and is skipped below instead.
    if (box.y > bottom) break;
    const TreeIcon icon = OverlayIconOf(item);
    if (icon == kNoIcon || box.IsEmpty()) continue;
    dc.DrawRectangle(box);
    // kNoIcon is -1 and was ruled out above, so the index stays within 0..3.
    const wxBitmap& bitmap = m_icons[static_cast<std::size_t>(icon)];
    if (bitmap.IsOk())
      dc.DrawBitmap(bitmap, box.x, box.y + (box.height - bitmap.GetHeight()) / 2, true);
  }
}

void CProcessTreeCtrl::Paint(wxPaintDC& screen) {
  const wxSize size = GetClientSize();
  // A bitmap cannot be created with an empty size, as when the control is collapsed to nothing.
  if (size.x <= 0 || size.y <= 0) return;
  // Replaced only when the client size changes, and before the memory DC selects it.
  if (!m_buffer.IsOk() || m_buffer.GetSize() != size) m_buffer = wxBitmap(size);
  wxMemoryDC dc(m_buffer);
  PaintTo(dc);
  screen.Blit(0, 0, size.x, size.y, &dc, 0, 0);
}

}  // namespace korvane
