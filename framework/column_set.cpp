#include "framework/column_set.h"

#include <algorithm>
#include <cwchar>
#include <numeric>

#include "framework/module_table.h"
#include "framework/suite_services.h"
#include "shell/settings_store.h"

namespace korvane {

const ColumnField* ColumnSet::Field(int index) const {
  for (const auto& f : fields)
    if (f.index == index) return &f;
  return nullptr;
}

const ColumnSet* ColumnSet::ForModule(int moduleId) {
  static const ColumnSet kSets[] = {
      {kDlls,
       L"dc",
       {{0, L"Name", 150},
        {1, L"Location", 150},
        {2, L"Description", 150},
        {3, L"Version", 150},
        {4, L"Vendor", 150},
        {5, L"Size", 80}}},
      {kActiveX,
       L"ac",
       {{0, L"Name", 200},
        {1, L"ProgID", 200},
        {2, L"ClassID", 200},
        {3, L"Location", 200},
        {4, L"Version", 200},
        {5, L"Size", 200}}},
      {kMediaFiles,
       L"mc",
       {{0, L"Name", 100},
        {1, L"Location", 100},
        {2, L"Type", 100},
        {3, L"Size", 100},
        {4, L"Modified", 100}}},
      {kStorageCard,
       L"fc",
       {{0, L"Name", 93},
        {1, L"Total", 54},
        {2, L"Free", 54},
        {3, L"Used", 54},
        {4, L"Used (%)", 75}}},
  };
  for (const auto& set : kSets)
    if (set.moduleId == moduleId) return &set;
  return nullptr;
}

void ReadColumnOrder(ce::Registry* registry, int moduleId, std::wstring& order) {
  order = kDefaultColumnOrder;
  const ColumnSet* set = ColumnSet::ForModule(moduleId);
  if (!set || !registry) return;
  SettingsStore store(*registry);
  ce::RegKey key = store.OpenSettingsKey(true);
  if (!key.IsOpen()) return;
  std::wstring text;
  if (store.ReadString(key, set->orderCode, text) && !text.empty()) order = std::move(text);
  store.CloseKey(key);
}

void ReadColumnOrder(int moduleId, std::wstring& order) {
  ReadColumnOrder(SuiteRegistry(), moduleId, order);
}

bool WriteColumnOrder(ce::Registry* registry, int moduleId, std::wstring_view order) {
  const ColumnSet* set = ColumnSet::ForModule(moduleId);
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
  const std::size_t positions =
      std::min(order.size(), static_cast<std::size_t>(std::max(highestFieldIndex + 1, 0)));
  for (std::size_t i = 0; i < positions; ++i) {
    const wchar_t c = order[i];
    if (c < L'0' || c > L'9') continue;
    const int field = c - L'0';
    if (field <= highestFieldIndex) map.push_back(field);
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
  const long value = std::wcstol(token.c_str(), nullptr, 10);
  if (value < 0) return 0;
  return value > 0xFFFF ? 0xFFFF : static_cast<int>(value);
}

}  // namespace

std::size_t ApplyColumnWidths(std::wstring_view text, std::vector<int>& widths) {
  std::size_t set = 0;
  std::wstring token;
  for (std::size_t i = 0; i < widths.size(); ++i) {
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
  if (!registry) return false;
  SettingsStore store(*registry);
  std::wstring text;
  if (!store.ReadString({}, SettingsStore::PathValueName(code), text, kWidthsTextChars))
    return false;
  ApplyColumnWidths(text, widths);
  return true;
}

ColumnOrderEditor::ColumnOrderEditor(int moduleId) : m_nModule(moduleId) {}

void ColumnOrderEditor::Load(ce::Registry* registry) {
  m_rows.clear();
  m_nSelected = -1;
  m_bChanged = false;
  const ColumnSet* set = ColumnSet::ForModule(m_nModule);
  if (!set) return;
  std::wstring order;
  ReadColumnOrder(registry, m_nModule, order);
  for (int field : BuildColumnMap(order, set->HighestFieldIndex()))
    m_rows.push_back({set->Field(field)->title, field});
}

bool ColumnOrderEditor::Move(int delta) {
  const int target = m_nSelected + delta;
  if (m_nSelected < 0 || target < 0 || target >= static_cast<int>(m_rows.size())) return false;
  std::swap(m_rows[m_nSelected], m_rows[target]);
  m_nSelected = target;
  m_bChanged = true;
  return true;
}

std::wstring ColumnOrderEditor::OrderText() const {
  std::wstring text;
  for (const auto& row : m_rows) text += std::to_wstring(row.field);
  return text;
}

bool ColumnOrderEditor::Save(ce::Registry* registry) const {
  if (!m_bChanged) return false;
  return WriteColumnOrder(registry, m_nModule, OrderText());
}

}  // namespace korvane
