// The columns of the suite's lists: the field tables of the four lists whose
// columns the user may reorder, the stored column order ("01234567890" when
// none is kept), the column map built from it, and the column widths text
// ("120;80;60;") kept as a path-named setting.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ce {
class Registry;
}

namespace korvane {

inline constexpr const wchar_t* kDefaultColumnOrder = L"01234567890";

struct ColumnField {
  int index;
  const wchar_t* title;
  int width;  // pixels when the column is built
};

// One customizable list (its module's descriptor holds it): its setting
// code ("dc") and its fields in table order.
struct ColumnSet {
  const wchar_t* orderCode;
  std::vector<ColumnField> fields;

  int HighestFieldIndex() const { return static_cast<int>(fields.size()) - 1; }
  const ColumnField* Field(int index) const;
};

// The stored order of a customizable list (opening, and creating, the
// settings key); the default order when the key, the value or a non-empty
// text is missing, and for a list without a set.
void ReadColumnOrder(ce::Registry* registry, const ColumnSet* set, std::wstring& order);
// The same on the suite's registry.
void ReadColumnOrder(const ColumnSet* set, std::wstring& order);
// The same order without creating anything: what a batch report reads, so
// that it leaves the image's registry untouched.
std::wstring StoredColumnOrder(ce::Registry* registry, const ColumnSet& set);
// Writes the order of a list; false when the key cannot be opened or the
// value not written, or without a set.
bool WriteColumnOrder(ce::Registry* registry, const ColumnSet* set, std::wstring_view order);

// Display position -> field index. Digits that are not a field index are
// skipped and the columns after them move up, so position i of the map is
// always the i-th column the list really has. A field named twice is shown
// once, at its first place.
std::vector<int> BuildColumnMap(std::wstring_view order, int highestFieldIndex);
// The map of a list that shows its fields in table order.
std::vector<int> IdentityColumnMap(int fieldCount);

// "w0;w1;...;" (each width followed by ";"); empty for no columns.
std::wstring FormatColumnWidths(const std::vector<int>& widths);
// Sets widths[i] from token i of `text` (";"-separated, runs collapsed),
// stopping at the first missing token; an empty token sets 0. Returns the
// number of widths set.
std::size_t ApplyColumnWidths(std::wstring_view text, std::vector<int>& widths);

// The path-named widths value "<settings path>\<code>" ("dcw", "acw" ...).
bool SaveColumnWidths(ce::Registry* registry, std::wstring_view code,
                      const std::vector<int>& widths);
// Reads at most 100 characters; false (widths untouched) when the value is
// missing or longer.
bool LoadColumnWidths(ce::Registry* registry, std::wstring_view code, std::vector<int>& widths);
// How many of `columns` widths LoadColumnWidths would set from the stored
// value: 0 when the value is missing or longer.
std::size_t StoredColumnWidthCount(ce::Registry* registry, std::wstring_view code,
                                   std::size_t columns);

// What the "Advance" dialog edits: the fields of one list in their shown
// order, a selected row that Move Up / Move Down carry, and whether
// anything moved.
class ColumnOrderEditor {
 public:
  struct Row {
    std::wstring title;
    int field;
  };

  // `set` may be null: a list without a field table has no rows.
  explicit ColumnOrderEditor(const ColumnSet* set);

  // The module's stored order; no rows for a module without a field table.
  void Load(ce::Registry* registry);

  const std::vector<Row>& Rows() const { return m_rows; }
  int Selected() const { return m_nSelected; }
  void Select(int row) { m_nSelected = row; }
  // Exchange the selected row with the one above / below; false (nothing
  // changed) without a selection or at the first / last row.
  bool MoveUp() { return Move(-1); }
  bool MoveDown() { return Move(+1); }
  bool Changed() const { return m_bChanged; }
  // The field of every row from top to bottom, in decimal ("501234").
  std::wstring OrderText() const;
  // True (the dialog ends with OK) when something moved and the order was
  // written; false ends it with Cancel.
  bool Save(ce::Registry* registry) const;

 private:
  bool Move(int delta);

  const ColumnSet* m_pSet;
  std::vector<Row> m_rows;
  int m_nSelected = -1;
  bool m_bChanged = false;
};

}  // namespace korvane
