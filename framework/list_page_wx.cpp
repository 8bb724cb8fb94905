/*
 * Gives list pages their event wiring, layout, and label and selection helpers. Handlers are bound
 * on the page's window, which the list's events reach by travelling up from the child, and are
 * matched by the list's id. The size handler keeps references to page and list, so both must live
 * as long as it can run.
 */
#include "framework/list_page_wx.h"

#include <wx/stattext.h>
#include <wx/wx.h>

#include <algorithm>

#include "framework/control_rows_wx.h"
#include "framework/dialog_builder.h"
#include "framework/module_page.h"
#include "framework/virtual_list_ctrl.h"
#include "ui/shared_resources.h"

namespace korvane {

void BindListPageEvents(CModulePage& page, CVirtualListCtrl& list, const ListPageEvents& events) {
  wxWindow* wnd = page.GetWindow();
  const int listId = list.GetId();
  if (auto changed = events.selectionChanged) {
    // Moving the selection from one row to another can send both events, so the callback may run
    // twice for one tap. The lambda holds its own copy of the callback, so `events` need not
    // outlive this call.
    for (auto type : {wxEVT_LIST_ITEM_SELECTED, wxEVT_LIST_ITEM_DESELECTED})
      wnd->Bind(
          type,
          [changed](wxListEvent& e) {
            changed();
            e.Skip();
          },
          listId);
  }
  if (auto activated = events.activated)
    wnd->Bind(
        wxEVT_LIST_ITEM_ACTIVATED,
        [activated](wxListEvent& e) { activated(static_cast<int>(e.GetIndex())); }, listId);
  if (auto menu = events.contextMenu) {
    // The list sends a tap-and-hold as a right click.
    wnd->Bind(
        wxEVT_LIST_ITEM_RIGHT_CLICK, [menu](wxListEvent& e) { menu(e.GetPoint()); }, listId);
  }
}

void LayOutListAboveLabels(CModulePage& page, CVirtualListCtrl& list, int leftLabelId,
                           int rightLabelId, int labelRowUnits) {
  auto layOut = [&page, &list, leftLabelId, rightLabelId, labelRowUnits] {
    const wxSize size = page.GetWindow()->GetClientSize();
    const int labels =
        ControlRowHeight(labelRowUnits, {page.Control(leftLabelId), page.Control(rightLabelId)}, 2);
    // On a page 240 by 300 with a label row of 20, the list gets a height of 280 and the labels
    // 18, from y 282. A page shorter than the row leaves the list at height 0, not below.
    const int listHeight = std::max(0, size.y - labels);
    list.SetSize(0, 0, size.x, listHeight);
    const int margin = ui::Scaled(3);
    if (wxWindow* left = page.Control(leftLabelId))
      left->SetSize(margin, listHeight + 2, size.x / 2 - margin, labels - 2);
    if (wxWindow* right = page.Control(rightLabelId))
      right->SetSize(size.x / 2, listHeight + 2, size.x / 2 - margin, labels - 2);
    for (int id : {leftLabelId, rightLabelId})
      if (wxWindow* label = page.Control(id)) ui::FitTextToWidth(label, label->GetSize().x);
  };
  page.GetWindow()->Bind(wxEVT_SIZE, [layOut](wxSizeEvent& e) {
    layOut();
    e.Skip();
  });
  // The page may already have its size, and then no size event would come to place the controls.
  layOut();
}

std::wstring PageLabelText(const CModulePage& page, int id) {
  auto* label = page.ControlAs<wxStaticText>(id);
  return label ? label->GetLabelText().ToStdWstring() : std::wstring();
}

void SetPageLabel(CModulePage& page, int id, const std::wstring& text) {
  auto* label = page.ControlAs<wxStaticText>(id);
  // The same text again: nothing to lay out or paint.
  if (!label || label->GetLabelText() == text) return;
  // SetLabelText shows an ampersand as it stands and GetLabelText gives it back, so the comparison
  // above holds for such texts too.
  label->SetLabelText(text);
  // The page's layout gave the label its width; the text fits into it.
  ui::FitTextToWidth(label, label->GetSize().x);
}

bool SelectListRow(CVirtualListCtrl* list, int row) {
  // A list without a model is refused as well. With 5 rows, 4 is the last row accepted.
  if (!list || !list->Model() || row < 0 ||
      static_cast<std::size_t>(row) >= list->Model()->RowCount())
    return false;
  list->SelectRow(row);
  return true;
}

}  // namespace korvane
