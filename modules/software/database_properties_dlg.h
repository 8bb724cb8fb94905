// CDatabasePropertiesDlg: "Properties" of one database of the object
// store: its name, object id, type, record count, last change and size,
// and its sort orders (the indexed columns with their value types and sort
// flags). The facts are read again when the dialog opens.
#pragma once

#include <wx/dialog.h>
#include <wx/listctrl.h>

#include <map>
#include <string>

#include "modules/software/database_scan.h"

namespace korvane {

class CDatabasePropertiesDlg : public wxDialog {
 public:
  static constexpr int kTemplate = 177;
  static constexpr int kNameId = 1015;
  static constexpr int kOidId = 1045;
  static constexpr int kTypeId = 1041;
  static constexpr int kRecordsId = 1042;
  static constexpr int kModifiedId = 1044;
  static constexpr int kSizeId = 1043;
  static constexpr int kListId = 1017;
  static constexpr int kCloseId = 1048;

  // `store` and `locale` are where the facts of `record` are read.
  CDatabasePropertiesDlg(wxWindow* parent, const DatabaseRecord& record, ce::DatabaseStore* store,
                         const ce::LocaleInfo& locale);

  // The text a label of the template shows, on one line.
  std::wstring FieldText(int id) const;
  wxListView* SortOrderList() const { return m_pList; }
  // "Close" and the dialog's OK.
  void OnClose();

 private:
  void Fill(const DatabaseFacts& facts);
  void FillSortOrders(const DatabaseFacts& facts);
  // As wide as the wider of the column's texts and its title.
  void FitColumn(int column);
  void SetFieldText(int id, const std::wstring& text);

  std::map<int, wxWindow*> m_controls;
  wxListView* m_pList = nullptr;
};

}  // namespace korvane
