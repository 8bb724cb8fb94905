/*
 * Checks how list columns are described, ordered and sized, and how the user's choices survive in
 * the registry. An order is a text of digits, each the index of a field in the module's table; it
 * is read with a default, turned into a column map, and edited by moving rows. Widths are a
 * separate text of numbers, each followed by a semicolon. Each test works on its own registry
 * object, so stored values do not carry over from one test to the next.
 */
#include "framework/column_set.h"

#include <gtest/gtest.h>

#include "common/module_ids.h"
#include "common/settings_store.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "shell/module_list.h"

namespace korvane {
namespace {

// The id must be one that FindModule knows, as its result is used unchecked. The columns
// themselves may be null.
const ColumnSet* Columns(int moduleId) { return FindModule(moduleId)->columns; }

std::optional<std::wstring> SettingsValue(ce::Registry& registry, const wchar_t* name) {
  ce::RegKey key;
  if (registry.OpenKey(ce::RootKey::CurrentUser, kSettingsKeyPath, key) != ce::ERROR_SUCCESS)
    return std::nullopt;
  return registry.QueryString(key, name);
}

// Returns void because the ASSERT macros need it. A failure here leaves only this helper, and the
// calling test goes on.
void SetSettingsValue(ce::Registry& registry, const wchar_t* name, const wchar_t* text) {
  ce::RegKey key;
  ASSERT_EQ(registry.CreateKey(ce::RootKey::CurrentUser, kSettingsKeyPath, key), ce::ERROR_SUCCESS);
  ASSERT_EQ(registry.SetString(key, name, text), ce::ERROR_SUCCESS);
}

TEST(ColumnSet, FieldTablesOfTheFourLists) {
  struct Case {
    int module;
    const wchar_t* code;
    std::vector<std::wstring> titles;
    std::vector<int> widths;
  };
  const Case cases[] = {
      {kDlls,
       L"dc",
       {L"Name", L"Location", L"Description", L"Version", L"Vendor", L"Size"},
       {150, 150, 150, 150, 150, 80}},
      {kActiveX,
       L"ac",
       {L"Name", L"ProgID", L"ClassID", L"Location", L"Version", L"Size"},
       {200, 200, 200, 200, 200, 200}},
      {kMediaFiles,
       L"mc",
       {L"Name", L"Location", L"Type", L"Size", L"Modified"},
       {100, 100, 100, 100, 100}},
      {kStorageCard,
       L"fc",
       {L"Name", L"Total", L"Free", L"Used", L"Used (%)"},
       {93, 54, 54, 54, 75}},
  };
  for (const auto& c : cases) {
    const ColumnSet* set = Columns(c.module);
    ASSERT_NE(set, nullptr) << c.module;
    EXPECT_EQ(std::wstring(set->orderCode), c.code);
    ASSERT_EQ(set->fields.size(), c.titles.size());
    for (std::size_t i = 0; i < c.titles.size(); ++i) {
      // The index equals the position in the table, which lets a digit of an order text pick its
      // field directly.
      EXPECT_EQ(set->fields[i].index, static_cast<int>(i));
      EXPECT_EQ(set->fields[i].title, c.titles[i]);
      EXPECT_EQ(set->fields[i].width, c.widths[i]);
    }
  }
  // Null is an ordinary answer for a module without configurable columns.
  for (int other : {0, 1, 2, 3, 6, 8, 9, 11, 12, 13, 14}) EXPECT_EQ(Columns(other), nullptr);
}

TEST(ColumnOrder, StoredTextOrDefault) {
  ce::Registry registry;
  // Starts with other text to show that the default replaces it and is not merely left in place.
  std::wstring order = L"junk";
  ReadColumnOrder(&registry, Columns(kDlls), order);
  // The default has eleven digits, more than the lists have fields, and ends in a second 0. It is
  // stored nowhere by this read and is cut to size when the column map is built.
  EXPECT_EQ(order, L"01234567890");
  // Reading creates the settings key.
  ce::RegKey key;
  EXPECT_EQ(registry.OpenKey(ce::RootKey::CurrentUser, kSettingsKeyPath, key), ce::ERROR_SUCCESS);

  SetSettingsValue(registry, L"dc", L"501234");
  SetSettingsValue(registry, L"ac", L"");  // an empty text counts as missing
  SetSettingsValue(registry, L"fc", L"43210");
  ReadColumnOrder(&registry, Columns(kDlls), order);
  EXPECT_EQ(order, L"501234");
  ReadColumnOrder(&registry, Columns(kActiveX), order);
  EXPECT_EQ(order, L"01234567890");
  ReadColumnOrder(&registry, Columns(kStorageCard), order);
  EXPECT_EQ(order, L"43210");
  // Other modules never read a value, even one that happens to exist.
  SetSettingsValue(registry, L"dbc", L"10");
  ReadColumnOrder(&registry, Columns(kDatabases), order);
  EXPECT_EQ(order, L"01234567890");
  // Without a registry the stored 501234 cannot be seen, so the default comes back.
  ReadColumnOrder(nullptr, Columns(kDlls), order);
  EXPECT_EQ(order, L"01234567890");

  EXPECT_TRUE(WriteColumnOrder(&registry, Columns(kMediaFiles), L"40123"));
  EXPECT_EQ(SettingsValue(registry, L"mc"), L"40123");
  EXPECT_FALSE(WriteColumnOrder(&registry, Columns(kDatabases), L"0"));
}

// The second argument is the highest field index, not a count, and it limits the text twice: a
// digit above it is skipped, and only that many positions plus one are read. With 5, the default
// text stops after its sixth digit, so the 0 at its end does not add the first column again.
TEST(ColumnOrder, ColumnMapFromOrderText) {
  struct Case {
    const wchar_t* order;
    int highest;
    std::vector<int> map;
  };
  const Case cases[] = {
      {L"01234567890", 5, {0, 1, 2, 3, 4, 5}},  // default: six fields in table order
      {L"01234567890", 4, {0, 1, 2, 3, 4}},
      {L"501234", 5, {5, 0, 1, 2, 3, 4}},
      {L"43210", 4, {4, 3, 2, 1, 0}},
      {L"50", 5, {5, 0}},                   // shorter text: fewer columns
      {L"0712", 5, {0, 1, 2}},              // 7 is no field: the next column moves up
      {L"0x1", 5, {0, 1}},                  // a letter is skipped too
      {L"0123456", 5, {0, 1, 2, 3, 4, 5}},  // only the first six positions count
      {L"", 5, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BuildColumnMap(c.order, c.highest), c.map) << ce::WideToUtf8(c.order);
  // Takes a count, unlike BuildColumnMap: 3 gives the indexes 0 to 2.
  EXPECT_EQ(IdentityColumnMap(3), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(IdentityColumnMap(0).empty());
}

TEST(ColumnWidths, TextFormatAndApply) {
  // The last width is followed by a semicolon too, which matters when the text is read back into a
  // longer list.
  EXPECT_EQ(FormatColumnWidths({120, 80, 60}), L"120;80;60;");
  EXPECT_EQ(FormatColumnWidths({}), L"");

  // Widths are changed in place, so the starting values matter. A token counts up to its first
  // non-digit, so 70px gives 70, while abc and -5 give 0. An empty text has no token at all and
  // changes nothing, unlike the empty rest after a closing semicolon.
  struct Case {
    const wchar_t* text;
    std::vector<int> before;
    std::vector<int> after;
  };
  const Case cases[] = {
      {L"120;80;60;", {1, 2, 3}, {120, 80, 60}},
      // fewer tokens than columns: the others stay as they are
      {L"120;80", {1, 2, 3, 4}, {120, 80, 3, 4}},
      // a trailing ";" gives the next column width 0, the one after stays
      {L"120;80;", {1, 2, 3, 4}, {120, 80, 0, 4}},
      {L"120;;80", {1, 2, 3}, {120, 80, 3}},  // runs of ";" are one cut
      {L"abc;-5;70px", {1, 2, 3}, {0, 0, 70}},
      {L"", {1, 2}, {1, 2}},
  };
  for (const auto& c : cases) {
    std::vector<int> widths = c.before;
    ApplyColumnWidths(c.text, widths);
    EXPECT_EQ(widths, c.after) << ce::WideToUtf8(c.text);
  }
}

TEST(ColumnWidths, SavedAsPathNamedValue) {
  ce::Registry registry;
  ASSERT_TRUE(SaveColumnWidths(&registry, L"dcw", {120, 80, 60}));
  // The whole path is the name of one value directly under the user root, backslashes included. It
  // is not a value called dcw inside the settings key, so opening that key would not find it.
  const auto stored = registry.QueryString(registry.Root(ce::RootKey::CurrentUser),
                                           L"Software\\Brellwick\\Korvane\\Settings\\dcw");
  EXPECT_EQ(stored, L"120;80;60;");

  std::vector<int> widths = {1, 2, 3, 4};
  ASSERT_TRUE(LoadColumnWidths(&registry, L"dcw", widths));
  // Three widths were saved but four columns are loaded: the closing semicolon of 120;80;60;
  // leaves an empty fourth token, which sets the last width from 4 to 0.
  EXPECT_EQ(widths, (std::vector<int>{120, 80, 60, 0}));

  // A list without columns writes nothing; a missing value changes nothing.
  EXPECT_FALSE(SaveColumnWidths(&registry, L"acw", {}));
  widths = {7, 8};
  EXPECT_FALSE(LoadColumnWidths(&registry, L"acw", widths));
  EXPECT_EQ(widths, (std::vector<int>{7, 8}));

  // Longer than the 100-character buffer reads as missing.
  SettingsStore store(registry);
  // Exactly 100 characters is already too long, so a readable text has at most 99.
  store.WriteString({}, SettingsStore::PathValueName(L"mcw"), std::wstring(100, L'9'));
  EXPECT_FALSE(LoadColumnWidths(&registry, L"mcw", widths));
  EXPECT_EQ(widths, (std::vector<int>{7, 8}));

  // How many columns a load would set: a trailing ";" counts one more.
  EXPECT_EQ(StoredColumnWidthCount(&registry, L"dcw", 3), 3u);
  EXPECT_EQ(StoredColumnWidthCount(&registry, L"dcw", 5), 4u);
  EXPECT_EQ(StoredColumnWidthCount(&registry, L"acw", 2), 0u);
  EXPECT_EQ(StoredColumnWidthCount(&registry, L"mcw", 2), 0u);
  EXPECT_EQ(StoredColumnWidthCount(nullptr, L"dcw", 2), 0u);
}

TEST(ColumnOrderEditor, MovingSizeToTheTopStores501234) {
  ce::Registry registry;
  ColumnOrderEditor editor(Columns(kDlls));
  editor.Load(&registry);
  ASSERT_EQ(editor.Rows().size(), 6u);
  EXPECT_EQ(editor.Rows()[5].title, L"Size");

  editor.Select(5);
  // Each move swaps the row with the one above and the selection follows it, so repeated calls
  // carry the same field: 012345, 012354, 012534, 015234, 051234, 501234.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(editor.MoveUp());
  EXPECT_EQ(editor.Selected(), 0);
  EXPECT_EQ(editor.OrderText(), L"501234");
  ASSERT_TRUE(editor.Save(&registry));
  EXPECT_EQ(SettingsValue(registry, L"dc"), L"501234");

  // The page then builds "Size" first, 80 pixels wide.
  std::wstring order;
  ReadColumnOrder(&registry, Columns(kDlls), order);
  // The map turns a screen position into a table index: position 0 holds 5, which is the "Size"
  // field with its own width.
  const auto map = BuildColumnMap(order, 5);
  const ColumnField* first = Columns(kDlls)->Field(map[0]);
  EXPECT_EQ(std::wstring(first->title), L"Size");
  EXPECT_EQ(first->width, 80);

  // Loading again shows the stored order.
  editor.Load(&registry);
  EXPECT_EQ(editor.Rows()[0].title, L"Size");
  EXPECT_FALSE(editor.Changed());
}

TEST(ColumnOrderEditor, EdgesChangeNothing) {
  ce::Registry registry;
  SetSettingsValue(registry, L"fc", L"43210");
  ColumnOrderEditor editor(Columns(kStorageCard));
  editor.Load(&registry);
  ASSERT_EQ(editor.OrderText(), L"43210");

  EXPECT_FALSE(editor.MoveUp());  // no selection
  editor.Select(0);
  EXPECT_FALSE(editor.MoveUp());
  editor.Select(4);
  EXPECT_FALSE(editor.MoveDown());
  // A refused move keeps the selection as well as the order.
  EXPECT_EQ(editor.Selected(), 4);
  EXPECT_EQ(editor.OrderText(), L"43210");
  EXPECT_FALSE(editor.Changed());
  // Save without a move is Cancel and writes nothing.
  SetSettingsValue(registry, L"fc", L"sentinel");
  EXPECT_FALSE(editor.Save(&registry));
  EXPECT_EQ(SettingsValue(registry, L"fc"), L"sentinel");

  // Row 1 holds field 3 and row 2 holds field 2; swapping them turns 43210 into 42310, and the
  // selection moves on to row 2.
  editor.Select(1);
  EXPECT_TRUE(editor.MoveDown());
  EXPECT_EQ(editor.OrderText(), L"42310");
  EXPECT_EQ(editor.Selected(), 2);

  // A module without columns can still be loaded and simply yields no rows.
  ColumnOrderEditor none(Columns(kDatabases));
  none.Load(&registry);
  EXPECT_TRUE(none.Rows().empty());
}

}  // namespace
}  // namespace korvane
