#include "framework/row_model.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "framework/sort_header.h"

namespace korvane {
namespace {

struct Lib {
  std::wstring name;
  unsigned size;
  std::shared_ptr<int> keep;  // lets a test see when the record is freed
};

// A row's record comes back only as the model's own record type: there is
// no RecordAt<Other> to ask for a different one.
template <class Model, class Other>
concept RecordAsOther = requires(const Model& m) {
  m.template RecordAt<Other>(0);
};
static_assert(!RecordAsOther<RecordRowModel<Lib>, int>);
static_assert(
    std::is_same_v<decltype(std::declval<const RecordRowModel<Lib>&>().RecordAt(0)), const Lib*>);

// Three libraries over the DLL's fields, shown as Size, Name, Location.
class RowModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model.SetFields({L"Name", L"Location", L"Description", L"Version", L"Vendor", L"Size"},
                    {150, 150, 150, 150, 150, 80});
    model.SetColumnMap({5, 0, 1});
    Add(L"b.dll", L"\\Windows", 300);
    Add(L"A.dll", L"\\", 100);
    Add(L"c.dll", L"\\Windows", 100);
  }
  void Add(const wchar_t* name, const wchar_t* folder, unsigned size) {
    model.AddRecord(std::make_unique<Lib>(Lib{name, size, nullptr}),
                    {name, folder, L"", L"", L"", std::to_wstring(size)});
  }
  std::vector<std::wstring> Names() const {
    std::vector<std::wstring> names;
    for (std::size_t r = 0; r < model.RowCount(); ++r) names.push_back(model.FieldText(r, 0));
    return names;
  }
  static int BySize(const Lib& x, const Lib& y) {
    return x.size < y.size ? -1 : x.size > y.size ? 1 : 0;
  }
  RecordRowModel<Lib> model;
};

TEST_F(RowModelTest, ReportsColumnsAndCellsInDisplayOrder) {
  const ReportTable& table = model;
  ASSERT_EQ(table.ColumnCount(), 3u);
  EXPECT_EQ(table.ColumnTitle(0), L"Size");
  EXPECT_EQ(table.ColumnTitle(2), L"Location");
  EXPECT_EQ(table.RowCount(), 3u);
  EXPECT_EQ(table.CellText(1, 0), L"100");
  EXPECT_EQ(table.CellText(1, 1), L"A.dll");
  EXPECT_EQ(table.CellText(1, 2), L"\\");
  EXPECT_EQ(table.CellText(1, 3), L"");  // past the columns
  EXPECT_EQ(table.CellText(9, 0), L"");  // past the rows
  EXPECT_EQ(model.FieldWidth(5), 80);

  // Entries that are no field are dropped from the map.
  model.SetColumnMap({3, 9, -1, 0});
  EXPECT_EQ(model.ColumnCount(), 2u);
  EXPECT_EQ(model.ColumnTitle(1), L"Name");
}

TEST_F(RowModelTest, SortsBothWaysKeepingTiesAndSelection) {
  model.Select(2);       // c.dll
  model.SetFocusRow(0);  // b.dll
  model.Sort(BySize, -1);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"A.dll", L"c.dll", L"b.dll"}));  // ties keep order
  EXPECT_EQ(model.FieldText(model.Selection(), 0), L"c.dll");
  EXPECT_EQ(model.FieldText(model.Focus(), 0), L"b.dll");
  model.Sort(BySize, 1);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"b.dll", L"A.dll", L"c.dll"}));
  EXPECT_EQ(model.FieldText(model.Selection(), 0), L"c.dll");
  // Records travel with their rows.
  for (std::size_t r = 0; r < model.RowCount(); ++r) {
    const Lib* lib = model.RecordAt(r);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->name, model.FieldText(r, 0));
  }

  model.SortByText(0, -1);  // without regard to case
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"A.dll", L"b.dll", L"c.dll"}));
  model.SortByText(0, 1);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"c.dll", L"b.dll", L"A.dll"}));
}

// What the list's sort arrow relies on: sorted rows stay sorted through a
// delete; rows collected again (cleared, added) are in no sorted order.
TEST_F(RowModelTest, KnowsWhetherItsRowsAreInTheLastSortsOrder) {
  EXPECT_FALSE(model.InSortedOrder());  // as collected
  model.SortByText(0, -1);
  EXPECT_TRUE(model.InSortedOrder());
  model.DeleteRow(0);
  EXPECT_TRUE(model.InSortedOrder());
  Add(L"0.dll", L"\\", 1);
  EXPECT_FALSE(model.InSortedOrder());
  model.Sort(BySize, 1);
  model.Clear();
  EXPECT_FALSE(model.InSortedOrder());
}

TEST_F(RowModelTest, DeletingRowsMovesSelectionAndFreesRecords) {
  auto record = std::make_shared<int>(0);
  std::weak_ptr<int> watch = record;
  model.AddRecord(std::make_unique<Lib>(Lib{L"d.dll", 0, std::move(record)}), {L"d.dll"});
  EXPECT_FALSE(watch.expired());

  model.Select(2);
  model.DeleteRow(0);
  EXPECT_EQ(model.Selection(), 1);
  EXPECT_EQ(model.FieldText(1, 0), L"c.dll");
  model.DeleteRow(1);
  EXPECT_EQ(model.Selection(), -1);
  EXPECT_EQ(model.FindRecord(model.RecordAt(1)), 1);
  EXPECT_EQ(model.FindRecord(nullptr), -1);
  model.DeleteRow(1);
  EXPECT_TRUE(watch.expired());
  model.DeleteRow(7);  // nothing there
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"A.dll"}));

  int changes = 0;
  model.m_fnChanged = [&] { ++changes; };
  model.Clear();
  EXPECT_EQ(model.RowCount(), 0u);
  EXPECT_EQ(changes, 1);
  model.Select(0);
  EXPECT_EQ(model.Selection(), -1);
}

}  // namespace
}  // namespace korvane
