/*
 * Measures a report list's columns and gives the last one the width that StretchedLastColumnWidth
 * works out.
 */
#include "ui/list_helpers.h"

#include <wx/listctrl.h>

#include <vector>

#include "common/format_helpers.h"

namespace korvane {

void StretchLastColumn(wxListCtrl* list) {
  // Leaving when there are no columns keeps widths.back() below valid.
  if (!list || !list->InReportView() || list->GetColumnCount() == 0) return;
  std::vector<int> widths;
  widths.reserve(list->GetColumnCount());
  for (int i = 0; i < list->GetColumnCount(); ++i) widths.push_back(list->GetColumnWidth(i));
  const int last = StretchedLastColumnWidth(widths, list->GetClientSize().x);
  if (last != widths.back()) list->SetColumnWidth(list->GetColumnCount() - 1, last);
}

void SetFullRowSelect(wxListCtrl*) {}

}  // namespace korvane
