// What a list report reads: the columns and rows of a list in the order the
// list shows them. Pages hand their row model to the report writer through
// this interface, so a report written from a window and one written in
// batch from the same model are the same bytes.
#pragma once

#include <cstddef>
#include <string>

namespace korvane {

class ReportTable {
 public:
  virtual ~ReportTable() = default;
  virtual std::size_t ColumnCount() const = 0;
  // The column's title as its header shows it (display order).
  virtual std::wstring ColumnTitle(std::size_t column) const = 0;
  virtual std::size_t RowCount() const = 0;
  // The text shown in row `row` (display order) and column `column`.
  virtual std::wstring CellText(std::size_t row, std::size_t column) const = 0;
};

}  // namespace korvane
