// List-control conveniences shared by the pages.
#pragma once

class wxListCtrl;

namespace korvane {

// In a column layout, widens the last column so the columns fill the
// list's client width; columns already wider are left alone.
void StretchLastColumn(wxListCtrl* list);

// Whole rows are selected in a column layout: the toolkit's report lists
// always select full rows, so there is nothing to switch on; a missing list
// is ignored.
void SetFullRowSelect(wxListCtrl* list);

}  // namespace korvane
