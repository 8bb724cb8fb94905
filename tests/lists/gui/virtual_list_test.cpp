#include <gtest/gtest.h>

#include "framework/virtual_list_ctrl.h"
#include "lists_fixture.h"

namespace korvane {
namespace {

struct Lib {
  int id;
  unsigned size;
};

// DLL's-like model: Name, Location, Size; shown as Size, Name, Location.
void FillLibraries(RecordRowModel<Lib>& model, int rows) {
  model.SetFields({L"Name", L"Location", L"Size"}, {150, 150, 80});
  model.SetColumnMap({2, 0, 1});
  for (int i = 0; i < rows; ++i) {
    // Sizes repeat, names do not, so ties show whether the order is stable.
    const unsigned size = static_cast<unsigned>((i * 7919) % 1000);
    model.AddRecord(std::make_unique<Lib>(Lib{i, size}),
                    {L"lib" + std::to_wstring(i) + L".dll", L"\\Windows", std::to_wstring(size)});
  }
}

int ColumnImage(wxListCtrl& list, int column) {
  wxListItem item;
  item.SetMask(wxLIST_MASK_IMAGE | wxLIST_MASK_TEXT);
  list.GetColumn(column, item);
  return item.GetImage();
}

wxString ColumnText(wxListCtrl& list, int column) {
  wxListItem item;
  item.SetMask(wxLIST_MASK_TEXT);
  list.GetColumn(column, item);
  return item.GetText();
}

TEST_F(ListsGui, VirtualListShowsTheModelAndSortsItTwice) {
  RecordRowModel<Lib> model;
  FillLibraries(model, 20000);
  auto* list = new CVirtualListCtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(460, 300));
  list->SetModel(&model);
  list->BuildColumns();
  list->SetSortHandler([&](int field, int direction) {
    ASSERT_EQ(field, 2);  // column 0 shows Size
    model.Sort(
        [](const Lib& x, const Lib& y) { return x.size < y.size   ? -1
                                                : x.size > y.size ? 1
                                                                  : 0; },
        direction);
  });

  ASSERT_EQ(list->GetItemCount(), 20000);
  // Sized to contents, the columns fill the list and none is narrower than
  // its title or its widest text.
  list->AutoSizeColumns();
  int total = 0;
  for (int c = 0; c < list->GetColumnCount(); ++c) {
    EXPECT_GT(list->GetColumnWidth(c), list->GetTextExtent(ColumnText(*list, c)).x) << c;
    total += list->GetColumnWidth(c);
  }
  EXPECT_GT(list->GetColumnWidth(1), list->GetTextExtent("lib19999.dll").x);
  EXPECT_GE(total, list->GetClientSize().x);
  list->BuildColumns();
  ASSERT_EQ(list->GetColumnCount(), 3);
  EXPECT_EQ(list->GetColumnWidth(0), 80);
  EXPECT_EQ(ColumnText(*list, 1), "Name");
  EXPECT_EQ(list->OnGetItemText(5, 1), wxString(model.CellText(5, 1)));
  EXPECT_EQ(list->OnGetItemText(5, 0), wxString(model.FieldText(5, 2)));

  list->SelectRow(3);
  const Lib* chosen = model.RecordAt(3);
  EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 3);

  auto sizeAt = [&](int row) { return model.RecordAt(static_cast<std::size_t>(row))->size; };
  list->SortByColumn(0);
  EXPECT_EQ(sizeAt(0), 0u);
  EXPECT_EQ(sizeAt(19999), 999u);
  EXPECT_EQ(ColumnImage(*list, 0), list->ArrowImage(SortArrow::Up));
  // The selection stayed with its record, in the model and on screen.
  ASSERT_GE(list->SelectedRow(), 0);
  EXPECT_EQ(model.RecordAt(static_cast<std::size_t>(list->SelectedRow())), chosen);
  EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), list->SelectedRow());
  EXPECT_EQ(list->GetNextItem(list->SelectedRow(), wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), -1);

  list->SortByColumn(0);
  EXPECT_EQ(sizeAt(0), 999u);
  EXPECT_EQ(ColumnImage(*list, 0), list->ArrowImage(SortArrow::Down));
  EXPECT_EQ(model.RecordAt(static_cast<std::size_t>(list->SelectedRow())), chosen);

  // Another column: ascending by its text, the first column's arrow goes.
  list->SetSortHandler(nullptr);
  list->SortByColumn(1);
  EXPECT_EQ(list->OnGetItemText(0, 1), "lib0.dll");
  EXPECT_EQ(list->OnGetItemText(1, 1), "lib1.dll");
  EXPECT_EQ(list->OnGetItemText(2, 1), "lib10.dll");
  EXPECT_EQ(ColumnImage(*list, 1), list->ArrowImage(SortArrow::Up));
  EXPECT_EQ(ColumnImage(*list, 0), -1);

  // A tap on the title arrives as a column click: the list sorts, and the
  // page does not see the click a second time.
  int seenByParent = 0;
  frame->Bind(wxEVT_LIST_COL_CLICK, [&](wxListEvent&) { ++seenByParent; });
  wxListEvent click(wxEVT_LIST_COL_CLICK, list->GetId());
  click.SetEventObject(list);
  click.m_col = 1;
  list->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(list->OnGetItemText(0, 1), "lib9999.dll");
  EXPECT_EQ(ColumnImage(*list, 1), list->ArrowImage(SortArrow::Down));
  EXPECT_EQ(seenByParent, 0);

  // Deleting a row in the model and reloading shows one row fewer.
  model.DeleteRow(0);
  list->Reload();
  EXPECT_EQ(list->GetItemCount(), 19999);
}

TEST_F(ListsGui, TitlesFitTheirColumnsButTheModelKeepsThem) {
  RecordRowModel<Lib> model;
  FillLibraries(model, 3);
  model.SetFields({L"A rather long column title", L"Location", L"Size"}, {30, 150, 80});
  model.SetColumnMap({0, 1});
  auto* list = new CVirtualListCtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(460, 300));
  list->SetModel(&model);
  list->BuildColumns();
  EXPECT_TRUE(ColumnText(*list, 0).EndsWith("...")) << ColumnText(*list, 0);
  EXPECT_EQ(ColumnText(*list, 1), "Location");
  EXPECT_EQ(model.ColumnTitle(0), L"A rather long column title");
  list->SetColumnWidths({2000, 150});
  EXPECT_EQ(ColumnText(*list, 0), "A rather long column title");
}

TEST_F(ListsGui, WidthsSavedAndLoadedThroughTheSettings) {
  RecordRowModel<Lib> model;
  FillLibraries(model, 0);
  auto* list = new CVirtualListCtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(460, 300));
  list->SetModel(&model);
  list->BuildColumns();
  list->SetColumnWidths({120, 80, 60});
  list->SaveWidths(L"dcw");  // written even without rows
  EXPECT_EQ(registry.QueryString(registry.Root(ce::RootKey::CurrentUser),
                                 L"Software\\Brellwick\\Korvane\\Settings\\dcw"),
            L"120;80;60;");

  registry.SetString(registry.Root(ce::RootKey::CurrentUser),
                     L"Software\\Brellwick\\Korvane\\Settings\\dcw", L"90;");
  list->LoadWidths(L"dcw");
  EXPECT_EQ(list->ColumnWidths(), (std::vector<int>{90, 0, 60}));
}

TEST_F(ListsGui, ReplaceTakesThePlaceholdersPlaceAndId) {
  auto* placeholder = new wxListView(frame, 1000, wxPoint(10, 20), wxSize(200, 100));
  CVirtualListCtrl* list = CVirtualListCtrl::Replace(placeholder);
  EXPECT_EQ(frame->FindWindow(1000), list);
  EXPECT_EQ(list->GetId(), 1000);
  EXPECT_EQ(list->GetRect(), placeholder->GetRect());
  EXPECT_FALSE(placeholder->IsShown());
  EXPECT_NE(placeholder->GetId(), 1000);  // still alive for whoever kept it
}

}  // namespace
}  // namespace korvane
