/*
 * Turns column orders and widths into settings text and back. An order is a run of digits, one per
 * field, which BuildColumnMap makes into field indices; the editor loads its rows through that
 * map, swaps them and writes them out again with OrderText. Widths are numbers separated by
 * semicolons, and ApplyColumnWidths parses them for both loading and counting. Without a registry,
 * reads fall back to the default order or report nothing, and writes return false.
 */
#include "framework/column_set.h"

#include <algorithm>
#include <cwchar>
#include <numeric>

#include "common/settings_store.h"
#include "common/suite_services.h"

namespace korvane {

// Looks up by the index member, not by position. HighestFieldIndex comes from the field count, so
// indices must run from 0 without gaps for every field to be shown.
const ColumnField* ColumnSet::Field(int index) const {
  for (const auto& f : fields)
    if (f.index == index) return &f;
  return nullptr;
}

void ReadColumnOrder(ce::Registry* registry, const ColumnSet* set, std::wstring& order) {
  order = kDefaultColumnOrder;
  if (!set || !registry) return;
  SettingsStore store(*registry);
  ce::RegKey key = store.OpenSettingsKey(true);
  if (!key.IsOpen()) return;
  std::wstring text;
  if (store.ReadString(key, set->orderCode, text) && !text.empty()) order = std::move(text);
  store.CloseKey(key);
}

void ReadColumnOrder(const ColumnSet* set, std::wstring& order) {
  ReadColumnOrder(SuiteRegistry(), set, order);
}

std::wstring StoredColumnOrder(ce::Registry* registry, const ColumnSet& set) {
  std::wstring order = kDefaultColumnOrder;
  if (!registry) return order;
  SettingsStore store(*registry);
  ce::RegKey key = store.OpenSettingsKey(false);
  std::wstring text;
  if (key && store.ReadString(key, set.orderCode, text) && !text.empty()) order = std::move(text);
  return order;
}

bool WriteColumnOrder(ce::Registry* registry, const ColumnSet* set, std::wstring_view order) {
  if (!set || !registry) return false;
  SettingsStore store(*registry);
  ce::RegKey key = store.OpenSettingsKey(true);
  if (!key.IsOpen()) return false;
  const bool written = store.WriteString(key, set->orderCode, order);
  store.CloseKey(key);
  return written;
}

std::vector<int> BuildColumnMap(std::wstring_view order, int highestFieldIndex) {
  std::vector<int> map;
  // At most one character per field is read, and an empty table (highest index -1) reads none.
  // With highest index 3, 01234567890 gives 0, 1, 2, 3 and 2910 gives 2, 1, 0, the 9 being
  // skipped.
  const std::size_t positions =
      std::min(order.size(), static_cast<std::size_t>(std::max(highestFieldIndex + 1, 0)));
  for (std::size_t i = 0; i < positions; ++i) {
    const wchar_t c = order[i];
    if (c < L'0' || c > L'9') continue;
    const int field = c - L'0';
    if (field <= highestFieldIndex && std::find(map.begin(), map.end(), field) == map.end())
      map.push_back(field);
  }
  return map;
}

std::vector<int> IdentityColumnMap(int fieldCount) {
  std::vector<int> map(static_cast<std::size_t>(std::max(fieldCount, 0)));
  std::iota(map.begin(), map.end(), 0);
  return map;
}

std::wstring FormatColumnWidths(const std::vector<int>& widths) {
  std::wstring text;
  for (int w : widths) text += std::to_wstring(w) + L";";
  return text;
}

namespace {

// The token's leading decimal number as _wtoi reads it; 0 when there is
// none. A negative width would ask the list to size itself, so it is 0.
int WidthValue(const std::wstring& token) {
  // wcstol stops at the first character that is no digit, so 80px gives 80; a number too large for
  // long comes back as its limit and is capped below.
  const long value = std::wcstol(token.c_str(), nullptr, 10);
  if (value < 0) return 0;
  return value > 0xFFFF ? 0xFFFF : static_cast<int>(value);
}

// The stored widths value of `code`, at most kWidthsTextChars long.
bool ReadStoredWidths(ce::Registry* registry, std::wstring_view code, std::wstring& text) {
  if (!registry) return false;
  SettingsStore store(*registry);
  return store.ReadString({}, SettingsStore::PathValueName(code), text, kWidthsTextChars);
}

}  // namespace

std::size_t ApplyColumnWidths(std::wstring_view text, std::vector<int>& widths) {
  std::size_t set = 0;
  std::wstring token;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    // Widths past the last token keep what the caller put there, so defaults may be passed in.
    if (!SettingsStore::GetToken(text, token, static_cast<int>(i), L";", true)) break;
    widths[i] = WidthValue(token);
    ++set;
  }
  return set;
}

bool SaveColumnWidths(ce::Registry* registry, std::wstring_view code,
                      const std::vector<int>& widths) {
  if (!registry || widths.empty()) return false;
  SettingsStore store(*registry);
  return store.WriteString({}, SettingsStore::PathValueName(code), FormatColumnWidths(widths));
}

bool LoadColumnWidths(ce::Registry* registry, std::wstring_view code, std::vector<int>& widths) {
  std::wstring text;
  if (!ReadStoredWidths(registry, code, text)) return false;
  ApplyColumnWidths(text, widths);
  return true;
}

std::size_t StoredColumnWidthCount(ce::Registry* registry, std::wstring_view code,
                                   std::size_t columns) {
  std::wstring text;
  if (!ReadStoredWidths(registry, code, text)) return 0;
  // Parsed into a scratch vector by the same function as a real load, so both agree on the count.
  std::vector<int> widths(columns);
  return ApplyColumnWidths(text, widths);
}

ColumnOrderEditor::ColumnOrderEditor(const ColumnSet* set) : m_pSet(set) {}

void ColumnOrderEditor::Load(ce::Registry* registry) {
  m_rows.clear();
  m_nSelected = -1;
  m_bChanged = false;
  if (!m_pSet) return;
  std::wstring order;
  ReadColumnOrder(registry, m_pSet, order);
  for (int field : BuildColumnMap(order, m_pSet->HighestFieldIndex()))
    if (const ColumnField* f = m_pSet->Field(field)) m_rows.push_back({f->title, field});
}

bool ColumnOrderEditor::Move(int delta) {
  const int target = m_nSelected + delta;
  // With 3 rows and row 2 selected, moving down gives target 3, which is refused.
  if (m_nSelected < 0 || target < 0 || target >= static_cast<int>(m_rows.size())) return false;
  std::swap(m_rows[m_nSelected], m_rows[target]);
  m_nSelected = target;
  // Stays set even when a later move restores the old order, so Save then still writes.
  m_bChanged = true;
  return true;
}

std::wstring ColumnOrderEditor::OrderText() const {
  std::wstring text;
  // Fields follow each other without a separator, so only indices 0 to 9 can be read back.
  for (const auto& row : m_rows) text += std::to_wstring(row.field);
  return text;
}

bool ColumnOrderEditor::Save(ce::Registry* registry) const {
  if (!m_bChanged) return false;
  return WriteColumnOrder(registry, m_pSet, OrderText());
}

}  // namespace korvane
