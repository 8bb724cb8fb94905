// The rows behind a list: the cell texts of every field per row, the
// columns in display order (a column map over the fields), the row images,
// the selection and the sorting; RecordRowModel adds one typed record per
// row. A virtual list shows it, and
// reports read it in the same order, so the list control never holds data
// of its own.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/report_table.h"
#include "framework/column_set.h"

namespace korvane {

class RowModel : public ReportTable {
 public:
  // The page's fields (titles, in table order) and their default widths.
  void SetFields(std::vector<std::wstring> titles, std::vector<int> widths = {});
  std::size_t FieldCount() const { return m_fieldTitles.size(); }
  const std::wstring& FieldTitle(std::size_t field) const { return m_fieldTitles[field]; }
  int FieldWidth(std::size_t field) const;

  // Display position -> field index; entries that are no field are dropped.
  void SetColumnMap(std::vector<int> map);
  const std::vector<int>& ColumnMap() const { return m_columnMap; }
  // The field shown in `column`, or -1.
  int ColumnField(std::size_t column) const;

  // ReportTable: columns and cells in display order.
  std::size_t ColumnCount() const override { return m_columnMap.size(); }
  std::wstring ColumnTitle(std::size_t column) const override;
  std::size_t RowCount() const override { return m_rows.size(); }
  std::wstring CellText(std::size_t row, std::size_t column) const override;

  // Appends a row without a record; `cells` are indexed by field (missing
  // ones are empty). Returns its position.
  std::size_t AddRow(std::vector<std::wstring> cells, int image = -1);
  void DeleteRow(std::size_t row);
  void Clear();

  const std::wstring& FieldText(std::size_t row, std::size_t field) const;
  void SetFieldText(std::size_t row, std::size_t field, std::wstring text);
  int RowImage(std::size_t row) const { return m_rows[row].image; }
  void SetRowImage(std::size_t row, int image) { m_rows[row].image = image; }

  // -1 when no row is selected.
  int Selection() const { return m_nSelected; }
  void Select(int row);
  int Focus() const { return m_nFocus; }
  void SetFocusRow(int row);

  // The cells of `field` compared without regard to case, in the suite's
  // convention (row a follows row b exactly when compare(a, b) * direction
  // is negative, so -1 sorts ascending); rows that compare equal keep their
  // order. The selected and focused rows move with their rows.
  void SortByText(std::size_t field, int direction);
  // Whether the rows are still in the order the last sort gave them: rows
  // added or cleared since come in their collection order.
  bool InSortedOrder() const { return m_bSortedOrder; }

  // Changes that a list showing the model must follow (row count, order).
  std::function<void()> m_fnChanged;

 protected:
  // For RecordRowModel, which alone knows the records' type.
  std::size_t AddRowWithRecord(std::vector<std::wstring> cells, std::shared_ptr<const void> record,
                               int image);
  const void* RowRecord(std::size_t row) const {
    return row < m_rows.size() ? m_rows[row].record.get() : nullptr;
  }
  // Sorts by a three-way comparison of row positions (see SortByText).
  void SortRows(const std::function<int(std::size_t, std::size_t)>& compare, int direction);

 private:
  struct Row {
    std::vector<std::wstring> cells;
    int image = -1;
    std::shared_ptr<const void> record;
  };
  void Changed() const {
    if (m_fnChanged) m_fnChanged();
  }

  std::vector<std::wstring> m_fieldTitles;
  std::vector<int> m_fieldWidths;
  std::vector<int> m_columnMap;
  std::vector<Row> m_rows;
  int m_nSelected = -1;
  int m_nFocus = -1;
  bool m_bSortedOrder = false;
};

// A row model whose rows each own one record of type `Record`; a record
// goes with its row when rows are sorted or deleted.
template <class Record>
class RecordRowModel : public RowModel {
 public:
  // Three-way comparison of two rows' records: negative, zero, positive.
  using Compare = std::function<int(const Record& a, const Record& b)>;

  std::size_t AddRecord(std::unique_ptr<Record> record, std::vector<std::wstring> cells,
                        int image = -1) {
    return AddRowWithRecord(std::move(cells), std::shared_ptr<const Record>(std::move(record)),
                            image);
  }
  // The record of `row`; nullptr past the end or for a row added without one.
  const Record* RecordAt(std::size_t row) const {
    return static_cast<const Record*>(RowRecord(row));
  }
  // The position of the row holding `record`, or -1.
  int FindRecord(const Record* record) const {
    for (std::size_t i = 0; i < RowCount(); ++i)
      if (RecordAt(i) == record) return static_cast<int>(i);
    return -1;
  }
  // Sorts by the records in the convention of SortByText.
  void Sort(const Compare& compare, int direction) {
    SortRows(
        [&](std::size_t a, std::size_t b) {
          const Record* ra = RecordAt(a);
          const Record* rb = RecordAt(b);
          if (!ra || !rb) return ra ? 1 : rb ? -1 : 0;
          return compare(*ra, *rb);
        },
        direction);
  }
};

// Gives `model` the fields of `set` (titles and default widths) and the
// column order stored as `order`.
void SetUpColumnsFrom(RowModel& model, const ColumnSet& set, std::wstring_view order);

}  // namespace korvane
