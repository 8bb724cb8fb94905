// What the suite's list pages share: the list's selection, activation and
// tap-and-hold events wired to the page, and the layout of a list filling
// the page above one row of two labels (a total at the left, a count at
// the right).
#pragma once

#include <wx/gdicmn.h>

#include <functional>
#include <string>

class wxWindow;

namespace korvane {

class CModulePage;
class CVirtualListCtrl;

struct ListPageEvents {
  std::function<void()> selectionChanged;           // a row selected or deselected
  std::function<void(int row)> activated;           // double tap or Enter
  std::function<void(const wxPoint&)> contextMenu;  // right click or a long press
};

// Binds the list's events on `page`'s window; an empty handler is skipped.
void BindListPageEvents(CModulePage& page, CVirtualListCtrl& list, const ListPageEvents& events);

// The list fills the page but for a label row of `labelRowUnits` dialog
// units at the bottom, where `leftLabelId` and `rightLabelId` share the
// width (either may be missing). Re-laid whenever the page is sized.
void LayOutListAboveLabels(CModulePage& page, CVirtualListCtrl& list, int leftLabelId,
                           int rightLabelId, int labelRowUnits);

// The text of a static label of the page, and setting it ("" / nothing
// when the control is missing).
std::wstring PageLabelText(const CModulePage& page, int id);
void SetPageLabel(CModulePage& page, int id, const std::wstring& text);

// Selects `row` of `list` and scrolls it into view; false for no list or
// a row that is not there (-1 included).
bool SelectListRow(CVirtualListCtrl* list, int row);

}  // namespace korvane
