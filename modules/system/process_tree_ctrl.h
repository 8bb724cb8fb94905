// CProcessTreeCtrl: the Task Manager's tree. Process items show the icon of
// their executable from the system list; the root and the Details, Modules
// and Window folders with their lines get the control's own four icons,
// painted over the item's image through an off-screen buffer. A rebuild
// that leaves the rows on screen as they were paints nothing.
#pragma once

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/treectrl.h>

#include <array>

#include "framework/steady_tree_ctrl.h"
#include "modules/system/taskman_tree.h"

namespace korvane {

// What a tree item carries: process items and folders their node (and the
// process they belong to), module lines their line. Detail lines and the
// window's title line carry nothing. The records are the page's; the data
// only points at them.
class CTaskItemData : public wxTreeItemData {
 public:
  CTaskItemData(CTaskNode* node, ProcessItem* process, const ModuleLine* line = nullptr)
      : m_pNode(node), m_pProcess(process), m_pLine(line) {}

  CTaskNode* m_pNode;
  ProcessItem* m_pProcess;
  const ModuleLine* m_pLine;
};

class CProcessTreeCtrl : public CSteadyTreeCtrl {
 public:
  enum TreeIcon { kRootIcon, kDetailsIcon, kModulesIcon, kWindowIcon, kNoIcon = -1 };

  CProcessTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

  void SetIcons(const wxBitmap& modules, const wxBitmap& window, const wxBitmap& root,
                const wxBitmap& details);

  CTaskItemData* DataOf(const wxTreeItemId& item) const;
  // The item's own node, or null.
  CTaskNode* NodeOf(const wxTreeItemId& item) const;
  // What the page's commands look at for `item`.
  TaskItemView ViewOf(const wxTreeItemId& item) const;

  // The icon painted over `item`'s image, or kNoIcon for process items.
  TreeIcon OverlayIconOf(const wxTreeItemId& item) const;
  // The box left of the item's text the icon is painted into (client
  // coordinates); empty when the item is not on screen.
  wxRect IconBoxOf(const wxTreeItemId& item) const;

  // Paints the tree and the icons into `dc`, which covers the client area.
  void PaintTo(wxMemoryDC& dc);

 protected:
  int RowDecoration(const wxTreeItemId& item) const override { return OverlayIconOf(item); }
  void Paint(wxPaintDC& screen) override;

 private:
  void PaintIcons(wxDC& dc);
  wxTreeItemId NextShown(const wxTreeItemId& item) const;

  std::array<wxBitmap, 4> m_icons;
  wxBitmap m_buffer;  // kept from one paint to the next
};

}  // namespace korvane
