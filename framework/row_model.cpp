/*
 * Keeps rows of cell texts indexed by field and presents them through a column map, so reordering
 * columns leaves the cells untouched. Adding, deleting, clearing, sorting and remapping end in
 * Changed(), which lets an attached list follow. Selection and focus are row positions or -1, and
 * are adjusted whenever rows move.
 */
#include "framework/row_model.h"

#include <algorithm>
#include <numeric>

#include "framework/sort_header.h"
#include "platform/text.h"

namespace korvane {
namespace {

// FieldText returns a reference, so the text for a missing cell needs an object that outlives the
// call.
const std::wstring kEmpty;

}  // namespace

void RowModel::SetFields(std::vector<std::wstring> titles, std::vector<int> widths) {
  m_fieldTitles = std::move(titles);
  m_fieldWidths = std::move(widths);
  // Filters the present map again, as the new fields may be fewer; the entries dropped do not
  // return if fields are added later.
  SetColumnMap(m_columnMap);
}

int RowModel::FieldWidth(std::size_t field) const {
  return field < m_fieldWidths.size() ? m_fieldWidths[field] : 100;
}

void RowModel::SetColumnMap(std::vector<int> map) {
  // With three fields, {2, 0, 5, -1} becomes {2, 0}. ColumnTitle relies on this when it indexes
  // the titles unchecked.
  std::erase_if(map, [this](int f) { return f < 0 || std::size_t(f) >= m_fieldTitles.size(); });
  m_columnMap = std::move(map);
  Changed();
}

int RowModel::ColumnField(std::size_t column) const {
  return column < m_columnMap.size() ? m_columnMap[column] : -1;
}

std::wstring RowModel::ColumnTitle(std::size_t column) const {
  const int field = ColumnField(column);
  return field < 0 ? std::wstring() : m_fieldTitles[std::size_t(field)];
}

std::wstring RowModel::CellText(std::size_t row, std::size_t column) const {
  const int field = ColumnField(column);
  if (row >= m_rows.size() || field < 0) return {};
  return FieldText(row, std::size_t(field));
}

std::size_t RowModel::AddRow(std::vector<std::wstring> cells, int image) {
  return AddRowWithRecord(std::move(cells), nullptr, image);
}

std::size_t RowModel::AddRowWithRecord(std::vector<std::wstring> cells,
                                       std::shared_ptr<const void> record, int image) {
  Row row;
  row.cells = std::move(cells);
  row.image = image;
  row.record = std::move(record);
  m_rows.push_back(std::move(row));
  // The new row stands at the end, wherever sorting would put it. DeleteRow leaves the flag alone
  // because removal keeps the others in order.
  m_bSortedOrder = false;
  Changed();
  return m_rows.size() - 1;
}

void RowModel::DeleteRow(std::size_t row) {
  if (row >= m_rows.size()) return;
  m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(row));
  const int r = static_cast<int>(row);
  // The rows below move up one; a deleted selection is gone.
  auto follow = [r](int& index) {
    // With row 5 selected, deleting row 2 makes the selection 4, and deleting row 5 makes it -1.
    if (index == r)
      index = -1;
    else if (index > r)
      --index;
  };
  follow(m_nSelected);
  follow(m_nFocus);
  Changed();
}

void RowModel::Clear() {
  m_rows.clear();
  m_nSelected = -1;
  m_nFocus = -1;
  m_bSortedOrder = false;
  Changed();
}

const std::wstring& RowModel::FieldText(std::size_t row, std::size_t field) const {
  if (row >= m_rows.size()) return kEmpty;
  const auto& cells = m_rows[row].cells;
  return field < cells.size() ? cells[field] : kEmpty;
}

void RowModel::SetFieldText(std::size_t row, std::size_t field, std::wstring text) {
  if (row >= m_rows.size()) return;
  auto& cells = m_rows[row].cells;
  // Rows may hold fewer cells than there are fields; the gap up to `field` is filled with empty
  // texts.
  if (cells.size() <= field) cells.resize(field + 1);
  cells[field] = std::move(text);
}

void RowModel::Select(int row) {
  m_nSelected = row >= 0 && std::size_t(row) < m_rows.size() ? row : -1;
}

void RowModel::SetFocusRow(int row) {
  m_nFocus = row >= 0 && std::size_t(row) < m_rows.size() ? row : -1;
}

void RowModel::SortByText(std::size_t field, int direction) {
  SortRows(
      [&](std::size_t a, std::size_t b) {
        return ce::CompareNoCase(FieldText(a, field), FieldText(b, field));
      },
      direction);
}

void RowModel::SortRows(const std::function<int(std::size_t, std::size_t)>& compare,
                        int direction) {
  // Positions are sorted instead of rows because `compare` reads m_rows by position, so the rows
  // must stay put until the order is settled.
  std::vector<std::size_t> order(m_rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // b goes before a exactly when a must follow b.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    // With direction -1, "apple" as a and "pear" as b, compare(b, a) is positive, the product is
    // negative and a goes first: ascending. Equal rows give 0 both ways, so the stable sort keeps
    // their order.
    return SortFollows(compare(b, a), direction) != 0;
  });
  std::vector<Row> sorted;
  sorted.reserve(m_rows.size());
  int selected = -1;
  int focus = -1;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // order[i] is the old position and i the new one: with order {2, 0, 1}, a selection of 0
    // becomes 1.
    if (static_cast<int>(order[i]) == m_nSelected) selected = static_cast<int>(i);
    if (static_cast<int>(order[i]) == m_nFocus) focus = static_cast<int>(i);
    sorted.push_back(std::move(m_rows[order[i]]));
  }
  m_rows = std::move(sorted);
  m_nSelected = selected;
  m_nFocus = focus;
  m_bSortedOrder = true;
  Changed();
}

void SetUpColumnsFrom(RowModel& model, const ColumnSet& set, std::wstring_view order) {
  std::vector<std::wstring> titles;
  std::vector<int> widths;
  for (const ColumnField& f : set.fields) {
    titles.emplace_back(f.title);
    widths.push_back(f.width);
  }
  // Fields go first, because SetColumnMap drops entries that have no title yet.
  model.SetFields(std::move(titles), std::move(widths));
  model.SetColumnMap(BuildColumnMap(order, set.HighestFieldIndex()));
}

}  // namespace korvane
