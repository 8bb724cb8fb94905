/*
 * Computes where the tree, divider and list lie as the divider moves, the view changes or the page
 * is resized. It touches no windows: the caller reads the rectangles and the shown flags after a
 * change and places its controls. The list's bottom edge stays fixed while the divider moves, so
 * what one pane gains the other loses.
 */
#include "modules/system/sysinfo_layout.h"

#include <algorithm>

namespace korvane {

SysInfoPanes::SysInfoPanes(const PaneRect& tree, const PaneRect& divider, const PaneRect& list,
                           const PaneMetrics& metrics)
    : m_tree(tree), m_divider(divider), m_list(list), m_metrics(metrics) {
  m_divider.h = metrics.dividerHeight;
}

bool SysInfoPanes::Drag(int y) {
  if (y < m_divider.y && m_tree.h < m_metrics.minTreeHeight) return false;
  if (y > m_divider.y && m_list.h < m_metrics.minListHeight) return false;
  MoveDivider(y);
  return true;
}

void SysInfoPanes::MoveDivider(int y) {
  const int bottom = m_list.Bottom();
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow, when the panes are shorter than the divider.
  y = std::clamp(y, m_tree.y, std::max(m_tree.y, bottom - m_divider.h));
  m_divider = {m_tree.x, y, m_tree.w, m_divider.h};
  m_tree.h = y - m_tree.y;
  m_list.y = m_divider.Bottom();
  m_list.h = std::max(0, bottom - m_list.y);
}

void SysInfoPanes::SetView(int view) {
  // Views 1 and 2 step to 2 and 3; view 3 and the unset -1 go to 1.
  if (view == 0) view = m_nView >= 1 && m_nView < 3 ? m_nView + 1 : 1;
  const int bottom = std::max(m_list.Bottom(), m_tree.Bottom());
  switch (view) {
    case 1:
      m_bTreeShown = false;
      // The height must be taken before the top moves, because Bottom() depends on both.
      m_list.h = m_list.Bottom() - m_tree.y;
      m_list.y = m_tree.y;
      m_bListShown = true;
      break;
    case 3:
      m_bListShown = false;
      m_tree.h = bottom - m_tree.y;
      m_bTreeShown = true;
      break;
    case 2: {
      const int treeBottom = std::min(m_divider.y, m_metrics.screenHeight - m_metrics.screenMargin);
      m_tree.h = std::max(0, treeBottom - m_tree.y);
      const int listBottom = m_list.Bottom();
      m_list.y = m_divider.Bottom();
      m_list.h = std::max(0, listBottom - m_list.y);
      m_bTreeShown = m_bListShown = true;
      break;
    }
    default:
      return;
  }
  m_nView = view;
}

void SysInfoPanes::Restore(int dividerTop, int clientHeight, int view) {
  const int height = std::min(dividerTop, clientHeight - m_metrics.restoreMargin);
  if (height > 0) MoveDivider(m_tree.y + height);
  if (view < 1 || view > 3) view = 2;
  if (view == 2)
    m_nView = 2;
  else
    SetView(view);
}

void SysInfoPanes::Resize(int width, int height) {
  m_tree.w = m_divider.w = m_list.w = width;
  m_list.h = std::max(0, height - m_list.y);
  if (m_nView == 3) m_tree.h = std::max(0, height - m_tree.y);
}

bool SysInfoPanes::OnDivider(int x, int y) const {
  return m_bTreeShown && m_bListShown && m_divider.Contains(x, y);
}

PaneRect SysInfoPanes::Band() const {
  if (!m_bTreeShown || !m_bListShown) return {};
  const int top = m_tree.Bottom() + 1;
  // With the tree ending at 100 and the list starting at 106, the band starts at 101 and is 4
  // high.
  return {m_tree.x, top, m_tree.w, std::max(0, m_list.y - 1 - top)};
}

}  // namespace korvane
