#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "framework/virtual_list_ctrl.h"
#include "lists_fixture.h"
#include "pixels.h"
#include "wait_until.h"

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

// Notes the columns whose texts a list asks for.
class AskedColumnsModel : public RecordRowModel<Lib> {
 public:
  std::wstring CellText(std::size_t row, std::size_t column) const override {
    asked.insert(static_cast<int>(column));
    return RecordRowModel<Lib>::CellText(row, column);
  }
  mutable std::set<int> asked;
};

// Paints the rows of `list` once more and waits until they were (a paint
// asks for the texts of the rows it shows); the model's asked columns are
// then those of that paint.
bool Repaint(CVirtualListCtrl& list, AskedColumnsModel& model) {
  model.asked.clear();
  list.Refresh();
  list.Update();
  return kvtest::WaitUntil([&] {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    return !model.asked.empty();
  });
}

// A list whose rows the toolkit may paint in place of the list's own paint.
class SwitchedPaintList : public CVirtualListCtrl {
 public:
  using CVirtualListCtrl::CVirtualListCtrl;
  void PaintByToolkit(bool byToolkit) {
    m_bDrawsRowsAsToolkit = !byToolkit;
    RowsWindow()->Refresh();
  }
};

// The rows' window as the screen shows it once painting has settled.
wxImage RowsOnScreen(CVirtualListCtrl& list) {
  wxWindow* rows = list.RowsWindow();
  auto grab = [rows] {
    for (int i = 0; i < 3; ++i) {
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
      wxTheApp->Yield(true);
    }
    rows->Update();
    wxClientDC source(rows);
    const wxSize size = rows->GetClientSize();
    wxBitmap bmp(size.x, size.y);
    {
      wxMemoryDC dc(bmp);
      dc.Blit(0, 0, size.x, size.y, &source, 0, 0);
    }
    return bmp;
  };
  wxBitmap last = grab(), now;
  kvtest::WaitUntil([&] {
    now = grab();
    const bool settled = test::SamePixels(last, now);
    last = now;
    return settled;
  });
  return last.ConvertToImage();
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
  EXPECT_EQ(list->Header().ArrowFor(0), SortArrow::Up);
  // The selection stayed with its record, in the model and on screen.
  ASSERT_GE(list->SelectedRow(), 0);
  EXPECT_EQ(model.RecordAt(static_cast<std::size_t>(list->SelectedRow())), chosen);
  EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), list->SelectedRow());
  EXPECT_EQ(list->GetNextItem(list->SelectedRow(), wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), -1);

  list->SortByColumn(0);
  EXPECT_EQ(sizeAt(0), 999u);
  EXPECT_EQ(list->Header().ArrowFor(0), SortArrow::Down);
  EXPECT_EQ(model.RecordAt(static_cast<std::size_t>(list->SelectedRow())), chosen);

  // Another column: ascending by its text, the first column's arrow goes.
  list->SetSortHandler(nullptr);
  list->SortByColumn(1);
  EXPECT_EQ(list->OnGetItemText(0, 1), "lib0.dll");
  EXPECT_EQ(list->OnGetItemText(1, 1), "lib1.dll");
  EXPECT_EQ(list->OnGetItemText(2, 1), "lib10.dll");
  EXPECT_EQ(list->Header().ArrowFor(1), SortArrow::Up);
  EXPECT_EQ(list->Header().ArrowFor(0), SortArrow::None);
  EXPECT_EQ(ColumnImage(*list, 1), -1);  // the arrow is drawn, not a column image

  // A tap on the title arrives as a column click: the list sorts, and the
  // page does not see the click a second time.
  int seenByParent = 0;
  frame->Bind(wxEVT_LIST_COL_CLICK, [&](wxListEvent&) { ++seenByParent; });
  wxListEvent click(wxEVT_LIST_COL_CLICK, list->GetId());
  click.SetEventObject(list);
  click.m_col = 1;
  list->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(list->OnGetItemText(0, 1), "lib9999.dll");
  EXPECT_EQ(list->Header().ArrowFor(1), SortArrow::Down);
  EXPECT_EQ(seenByParent, 0);

  // Deleting a row in the model and reloading shows one row fewer.
  model.DeleteRow(0);
  list->Reload();
  EXPECT_EQ(list->GetItemCount(), 19999);
}

// The bar as painted: no masked arrow image anywhere, the triangle in the
// space kept at the sorted column's right edge, drawn in the highlight and
// shadow colours, pointing the way the column sorts.
TEST_F(ListsGui, SortArrowIsDrawnInTheSpaceKeptAtTheRightEdge) {
  RecordRowModel<Lib> model;
  FillLibraries(model, 3);
  auto* list = new CVirtualListCtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(460, 300));
  list->SetModel(&model);
  list->BuildColumns();  // Size 80, Name 150, Location 150
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
  const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
  ASSERT_NE(shadow, face);
  const wxSize bar(460, 24);
  auto paint = [&] {
    wxBitmap bmp(bar.x, bar.y);
    {
      wxMemoryDC dc(bmp);
      list->PaintHeader(dc, bar);
    }
    return bmp.ConvertToImage();
  };
  // Pixels of `colour` in column x range [from, to).
  auto count = [](const wxImage& image, int from, int to, const wxColour& colour) {
    int n = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = from; x < to; ++x) n += test::PixelAt(image, x, y) == colour;
    return n;
  };
  const int m = CSortHeaderCtrl::kMargin;
  const int nameLeft = 80, nameRight = 230;
  const wxImage unsorted = paint();
  EXPECT_EQ(count(unsorted, nameRight - 4 * m, nameRight - m, shadow), 0);

  for (bool ascending : {true, false}) {
    list->SortByColumn(1);  // the first tap sorts ascending, the next one descending
    ASSERT_EQ(list->Header().ArrowFor(1), ascending ? SortArrow::Up : SortArrow::Down);
    const wxImage image = paint();
    EXPECT_EQ(count(image, 0, bar.x, wxColour(0, 255, 0)), 0);
    // The arrow lies in the kept space and nowhere in the title's text area.
    EXPECT_GT(count(image, nameRight - 4 * m, nameRight - m, shadow), 2);
    EXPECT_GT(count(image, nameRight - 4 * m, nameRight - m, light), 2);
    EXPECT_EQ(count(image, nameLeft + 2, nameRight - 4 * m, shadow), 0);
    EXPECT_EQ(count(image, nameRight - m, nameRight - 2, shadow), 0);
    // Its widest row, the base, at the bottom for an up arrow.
    int widestRow = -1, widest = 0, firstRow = -1;
    for (int y = 0; y < bar.y; ++y) {
      int n = 0;
      for (int x = nameRight - 4 * m; x < nameRight - m; ++x) {
        const wxColour c = test::PixelAt(image, x, y);
        n += c == shadow || c == light;
      }
      if (n > 0 && firstRow < 0) firstRow = y;
      if (n > widest) widest = n, widestRow = y;
    }
    ASSERT_GE(firstRow, 0);
    if (ascending)
      EXPECT_GT(widestRow, firstRow);
    else
      EXPECT_EQ(widestRow, firstRow);
  }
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

// Columns right of the window are not laid out while the rows paint; the
// texts are all there outside the paint, and scrolling brings them back.
TEST_F(ListsGui, RowsPaintTheTextsOfTheColumnsThatShowOnly) {
  AskedColumnsModel model;
  // Wider than the frame the list fills: the last two columns are out of sight.
  model.SetFields({L"Name", L"Location", L"Size", L"Vendor"}, {300, 300, 300, 300});
  model.SetColumnMap({0, 1, 2, 3});
  for (int i = 0; i < 5; ++i)
    model.AddRecord(std::make_unique<Lib>(Lib{i, 1}),
                    {L"lib" + std::to_wstring(i), L"\\Windows", L"1 KB", L"Nobody"});
  auto* list = new CVirtualListCtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(460, 300));
  list->SetModel(&model);
  list->BuildColumns();

  ASSERT_TRUE(Repaint(*list, model));
  EXPECT_EQ(model.asked, (std::set<int>{0, 1}));
  EXPECT_EQ(list->OnGetItemText(2, 3), "Nobody");
  EXPECT_EQ(list->OnGetItemText(2, 2), "1 KB");

  // Scrolled to the right end (once the list knows how wide it is), the
  // first column is out of sight.
  ASSERT_TRUE(kvtest::WaitUntil([&] {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    return list->GetScrollRange(wxHORIZONTAL) > 0;
  }));
  list->Scroll(80, -1);
  ASSERT_TRUE(Repaint(*list, model));
  EXPECT_TRUE(model.asked.count(3));
  EXPECT_FALSE(model.asked.count(0));
  EXPECT_EQ(list->OnGetItemText(1, 0), "lib1");
}

constexpr int kScrollBarStrip = 16;

// The list's own paint of the rows gives the toolkit's pixels, in every
// state whose drawing differs: images, the selection with and without the
// focus, cut texts (down to a column too narrow for the dots), texts with
// line breaks, right and centred columns, and a list scrolled both ways.
TEST_F(ListsGui, RowsPaintAsTheToolkitPaintsThem) {
  RecordRowModel<Lib> model;
  model.SetFields({L"Name", L"Location", L"Size", L"Vendor"}, {120, 60, 50, 9});
  model.SetColumnMap({0, 1, 2, 3});
  for (int i = 0; i < 40; ++i)
    model.AddRecord(
        std::make_unique<Lib>(Lib{i, 1}),
        {L"library number " + std::to_wstring(i) + L".dll", i % 3 ? L"\\Windows\\System" : L"\\W",
         L"1\n" + std::to_wstring(i) + L" KB", L"Nobody"});
  for (std::size_t r = 0; r < model.RowCount(); r += 2) model.SetRowImage(r, int(r % 4) / 2);
  auto* list = new SwitchedPaintList(frame, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
  wxImageList images(16, 16, true, 2);
  for (const wxColour& colour : {*wxRED, *wxBLUE}) {
    wxBitmap bmp(16, 16);
    {
      wxMemoryDC dc(bmp);
      dc.SetBackground(wxBrush(colour));
      dc.Clear();
    }
    images.Add(bmp);
  }
  list->SetRowImages(&images);
  list->SetModel(&model);
  list->BuildColumns();
  wxListItem right;
  right.SetMask(wxLIST_MASK_FORMAT);
  right.SetAlign(wxLIST_FORMAT_RIGHT);
  list->SetColumn(1, right);
  right.SetAlign(wxLIST_FORMAT_CENTRE);
  list->SetColumn(2, right);

  const std::vector<std::pair<const char*, std::function<void()>>> states = {
      {"cut texts", [] {}},
      {"selected", [&] { list->SelectRow(2); }},
      {"focused", [&] { list->SetFocus(); }},
      {"wide columns",
       [&] {
         list->SetColumnWidths({260, 150, 90, 40});
       }},
      {"scrolled down", [&] { list->EnsureVisible(39); }},
      {"scrolled right", [&] { list->ScrollList(90, 0); }},
      {"unfocused", [&] { frame->SetFocus(); }},
  };
  for (const auto& [name, enter] : states) {
    SCOPED_TRACE(name);
    enter();
    list->PaintByToolkit(true);
    const wxImage toolkit = RowsOnScreen(*list);
    list->PaintByToolkit(false);
    const wxImage own = RowsOnScreen(*list);
    // Less the strips the scroll bars fade in and out over.
    const wxRect rows(0, 0, own.GetWidth() - kScrollBarStrip, own.GetHeight() - kScrollBarStrip);
    EXPECT_TRUE(
        test::SamePixels(wxBitmap(toolkit.GetSubImage(rows)), wxBitmap(own.GetSubImage(rows))));
    // Something was drawn: not an empty window on both sides.
    EXPECT_GT(test::InkedPixels(own, wxRect(own.GetSize()), list->GetBackgroundColour()), 100);
  }
}

}  // namespace
}  // namespace korvane
