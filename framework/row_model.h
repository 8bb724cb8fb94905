// The rows behind a list: one record and the cell texts of every field per
// row, the columns in display order (a column map over the fields), the
// row images, the selection and the sorting. A virtual list shows it, and
// reports read it in the same order, so the list control never holds data
// of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "report/report_table.h"

namespace korvane {

class RowModel : public ReportTable {
 public:
  // What a row carries for its page: usually the address of its record.
  using ItemData = std::uintptr_t;
  // Three-way comparison of two rows' item data: negative, zero, positive.
  using Compare = std::function<int(ItemData a, ItemData b)>;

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

  // Appends a row; `cells` are indexed by field (missing ones are empty).
  // Returns its position.
  std::size_t AddRow(std::vector<std::wstring> cells, ItemData data = 0, int image = -1);
  // A row that owns its record; the record goes with the row.
  template <class Record>
  std::size_t AddRecord(std::unique_ptr<Record> record, std::vector<std::wstring> cells,
                        int image = -1) {
    const auto data = reinterpret_cast<ItemData>(record.get());
    const std::size_t row = AddRow(std::move(cells), data, image);
    m_rows[row].owned = std::shared_ptr<const void>(std::move(record));
    return row;
  }
  template <class Record>
  const Record* RecordAt(std::size_t row) const {
    return row < m_rows.size() ? reinterpret_cast<const Record*>(m_rows[row].data) : nullptr;
  }
  void DeleteRow(std::size_t row);
  void Clear();

  const std::wstring& FieldText(std::size_t row, std::size_t field) const;
  void SetFieldText(std::size_t row, std::size_t field, std::wstring text);
  ItemData GetItemData(std::size_t row) const { return m_rows[row].data; }
  int RowImage(std::size_t row) const { return m_rows[row].image; }
  void SetRowImage(std::size_t row, int image) { m_rows[row].image = image; }
  // The position of the row carrying `data`, or -1.
  int FindItemData(ItemData data) const;

  // -1 when no row is selected.
  int Selection() const { return m_nSelected; }
  void Select(int row);
  int Focus() const { return m_nFocus; }
  void SetFocusRow(int row);

  // Sorts the rows with a comparator in the suite's convention (row a
  // follows row b exactly when compare(a, b) * direction is negative, so
  // -1 sorts ascending); rows that compare equal keep their order. The
  // selected and focused rows move with their records.
  void Sort(const Compare& compare, int direction);
  // The cells of `field` compared without regard to case.
  void SortByText(std::size_t field, int direction);

  // Changes that a list showing the model must follow (row count, order).
  std::function<void()> m_fnChanged;

 private:
  struct Row {
    std::vector<std::wstring> cells;
    ItemData data = 0;
    int image = -1;
    std::shared_ptr<const void> owned;
  };
  void SortRows(const std::function<int(std::size_t, std::size_t)>& compare, int direction);
  void Changed() const {
    if (m_fnChanged) m_fnChanged();
  }

  std::vector<std::wstring> m_fieldTitles;
  std::vector<int> m_fieldWidths;
  std::vector<int> m_columnMap;
  std::vector<Row> m_rows;
  int m_nSelected = -1;
  int m_nFocus = -1;
};

}  // namespace korvane
