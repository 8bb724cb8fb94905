#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "framework/color_list_ctrl.h"
#include "framework/color_tree_ctrl.h"
#include "framework/icon_list_ctrl.h"
#include "lists_fixture.h"
#include "pixels.h"
#include "platform/filesystem.h"
#include "platform/text.h"
#include "sample/pe_writer.h"
#include "temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

void WritePe(const fs::path& file, std::vector<kvgen::IconGroup> icons) {
  kvgen::PeRecipe recipe;
  recipe.icons = std::move(icons);
  const auto bytes = kvgen::BuildPe(recipe);
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

kvgen::IconGroup Group(std::uint16_t id, std::uint32_t colour) {
  kvgen::IconGroup g;
  g.group_id = id;
  g.colour = colour;
  g.bits_per_pixel = 32;
  return g;
}

std::uint32_t CentreColour(const wxImageList& images, int index) {
  const wxImage image = images.GetBitmap(index).ConvertToImage();
  return std::uint32_t(image.GetRed(8, 8)) << 16 | std::uint32_t(image.GetGreen(8, 8)) << 8 |
         image.GetBlue(8, 8);
}

// A device folder with \Windows\bar.dll (icon groups 1 red, 5 green) and
// \Program Files\srv.dll (one blue group).
class IconListTest : public ListsGui {
 protected:
  void SetUp() override {
    ListsGui::SetUp();
    WritePe(root / "Windows" / "bar.dll", {Group(1, 0xFF0000), Group(5, 0x00FF00)});
    WritePe(root / "Program Files" / "srv.dll", {Group(1, 0x0000FF)});
    device = std::make_unique<ce::HostFileSystem>(root);
  }
  void TearDown() override {
    ListsGui::TearDown();
    device.reset();
  }
  kvtest::TempDir temp{"korvane-icons"};
  fs::path root = temp.Path();
  std::unique_ptr<ce::HostFileSystem> device;
};

TEST_F(IconListTest, IconsFromLocations) {
  auto* list = new CIconListCtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
  list->SetFileSystem(device.get());
  const int base = list->RowImages()->GetImageCount();

  // No "," : nothing added, the default icon.
  EXPECT_EQ(list->AddIconFromLocation(L"\\Program Files\\srv.dll", L"srv.dll"), 0);
  EXPECT_EQ(list->RowImages()->GetImageCount(), base);

  // The number is negated and taken as ExtractIconEx takes its index:
  // from 0 the n-th group, below 0 the group with that resource id. A
  // negative number that finds no group by index names a resource id.
  struct Case {
    const wchar_t* server;
    const wchar_t* location;
    std::uint32_t colour;  // 0: none found, the default icon
  };
  const Case cases[] = {
      {L"\\Program Files\\srv.dll", L"other.dll,0", 0x0000FF},  // the server file is used
      {L"srv.dll", L"bar.dll,0", 0xFF0000},  // no folder: "\Windows\" + the location's file
      {L"", L"bar.dll,0", 0xFF0000},
      {L"", L"bar.dll,-1", 0x00FF00},  // index 1: the second group
      {L"", L"bar.dll,5", 0x00FF00},   // index -5: the group with id 5
      {L"", L"bar.dll,-5", 0x00FF00},  // no sixth group: the group with id 5
      {L"", L"bar.dll,-7", 0},         // neither a group at index 7 nor one with id 7
      {L"\\Windows\\gone.dll", L"gone.dll,0", 0},
      {L"", L"a,b,0", 0},  // the last "," counts: \Windows\a,b
  };
  int added = 0;
  for (const auto& c : cases) {
    const int index = list->AddIconFromLocation(c.server, c.location);
    if (c.colour == 0) {
      EXPECT_EQ(index, 0) << ce::WideToUtf8(c.location);
      continue;
    }
    ++added;
    ASSERT_EQ(index, list->RowImages()->GetImageCount() - 1) << ce::WideToUtf8(c.location);
    EXPECT_EQ(CentreColour(*list->RowImages(), index), c.colour) << ce::WideToUtf8(c.location);
  }
  EXPECT_EQ(list->RowImages()->GetImageCount(), base + added);
}

TEST_F(IconListTest, ResetImagesKeepsOnlyTheDefaultIcon) {
  auto* list = new CIconListCtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
  list->SetFileSystem(device.get());
  const int base = list->RowImages()->GetImageCount();
  ASSERT_GT(list->AddIconFromLocation(L"", L"bar.dll,0"), 0);
  list->ResetImages();
  EXPECT_EQ(list->RowImages()->GetImageCount(), base);
  EXPECT_EQ(IconLocationFile(L"", L"bar.dll,0"), L"\\Windows\\bar.dll");
  EXPECT_EQ(IconLocationFile(L"\\x.dll", L"bar.dll,0"), L"\\x.dll");
  EXPECT_EQ(IconLocationFile(L"\\x.dll", L"bar.dll"), L"");
}

// Icons read once are kept for the refreshes after, but a server file
// written since, or another device's file at the same path, is read again.
TEST_F(IconListTest, AChangedServerFileGivesItsNewIcon) {
  auto* list = new CIconListCtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
  list->SetFileSystem(device.get());
  auto iconOf = [&](const wchar_t* location) {
    list->ResetImages();
    const int index = list->AddIconFromLocation(L"", location);
    return index > 0 ? CentreColour(*list->RowImages(), index) : 0u;
  };
  EXPECT_EQ(iconOf(L"bar.dll,0"), 0xFF0000u);
  EXPECT_EQ(iconOf(L"bar.dll,0"), 0xFF0000u);
  EXPECT_EQ(iconOf(L"bar.dll,-7"), 0u);

  // Rewritten, with a later time of writing.
  const fs::path bar = root / "Windows" / "bar.dll";
  const auto written = fs::last_write_time(bar);
  WritePe(bar, {Group(1, 0x00FFFF), Group(7, 0xFFFF00)});
  fs::last_write_time(bar, written + std::chrono::seconds(2));
  EXPECT_EQ(iconOf(L"bar.dll,0"), 0x00FFFFu);
  EXPECT_EQ(iconOf(L"bar.dll,-7"), 0xFFFF00u);
  fs::remove(bar);
  EXPECT_EQ(iconOf(L"bar.dll,0"), 0u);

  // Another folder holding a file of the same path, size and time.
  kvtest::TempDir other{"korvane-icons-other"};
  WritePe(other.Path() / "Windows" / "bar.dll", {Group(1, 0xFF00FF)});
  WritePe(root / "Windows" / "bar.dll", {Group(1, 0x808080)});
  fs::last_write_time(other.Path() / "Windows" / "bar.dll", written);
  fs::last_write_time(root / "Windows" / "bar.dll", written);
  EXPECT_EQ(iconOf(L"bar.dll,0"), 0x808080u);
  device = std::make_unique<ce::HostFileSystem>(other.Path());
  list->SetFileSystem(device.get());
  EXPECT_EQ(iconOf(L"bar.dll,0"), 0xFF00FFu);
}

// A list built anew (as a page shown again is) takes the icons another
// list read, while their files keep their size and time of writing.
TEST_F(IconListTest, IconsReadByOneListServeTheNext) {
  auto iconOf = [&] {
    auto* list = new CIconListCtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
    list->SetFileSystem(device.get());
    const int index = list->AddIconFromLocation(L"", L"bar.dll,0");
    const std::uint32_t colour = index > 0 ? CentreColour(*list->RowImages(), index) : 0u;
    list->Destroy();
    return colour;
  };
  ASSERT_EQ(iconOf(), 0xFF0000u);
  const fs::path file = root / "Windows" / "bar.dll";
  const auto written = fs::last_write_time(file);
  WritePe(file, {Group(1, 0x00FFFF), Group(5, 0x00FF00)});  // the same size
  fs::last_write_time(file, written);
  EXPECT_EQ(iconOf(), 0xFF0000u);
  fs::last_write_time(file, written + std::chrono::seconds(2));
  EXPECT_EQ(iconOf(), 0x00FFFFu);
}

// A lookup handed in for the icon's file is trusted in place of looking
// the file up: the icon kept under its size and time is given again, even
// though the file changed since. One of another file system or another
// path is not taken.
TEST_F(IconListTest, AHandedInLookupOfTheIconFileIsTrusted) {
  auto* list = new CIconListCtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
  list->SetFileSystem(device.get());
  const std::wstring bar = L"\\Windows\\bar.dll";
  const std::vector<FileLookup> before = {{device.get(), bar, device->GetFileData(bar)}};
  auto iconOf = [&](std::span<const FileLookup> known) {
    list->ResetImages();
    const int index = list->AddIconFromLocation(L"", L"bar.dll,0", known);
    return index > 0 ? CentreColour(*list->RowImages(), index) : 0u;
  };
  ASSERT_EQ(iconOf(before), 0xFF0000u);

  const fs::path file = root / "Windows" / "bar.dll";
  const auto written = fs::last_write_time(file);
  WritePe(file, {Group(1, 0x00FFFF)});
  fs::last_write_time(file, written + std::chrono::seconds(2));
  EXPECT_EQ(iconOf(before), 0xFF0000u);
  ce::HostFileSystem other(root);
  EXPECT_EQ(iconOf(std::vector<FileLookup>{{&other, bar, before[0].data}}), 0x00FFFFu);
  EXPECT_EQ(iconOf(std::vector<FileLookup>{{device.get(), L"\\Windows\\x.dll", before[0].data}}),
            0x00FFFFu);
}

// A colour list of three columns (Name 100, Size 80 right-aligned, Note
// 120) and five rows, painted into a bitmap of its rows' window.
class ColorListDrawing : public ListsGui {
 protected:
  void SetUp() override {
    ListsGui::SetUp();
    model.SetFields({L"Name", L"Size", L"Note"}, {100, 80, 120});
    model.SetColumnMap({0, 1, 2});
    model.AddRow({L"alpha", L"12", L"x"});
    model.AddRow({L"beta", L"345", L""});
    model.AddRow({L"gamma", L"", L"a note much longer than its column is wide"});
    model.AddRow({L"delta", L"", L""});
    model.AddRow({L"epsilon", L"", L""});
    list = new CColorListCtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(440, 300));
    list->SetModel(&model);
    list->BuildColumns();
    wxListItem right;
    right.SetMask(wxLIST_MASK_FORMAT);
    right.SetAlign(wxLIST_FORMAT_RIGHT);
    list->SetColumn(1, right);
  }
  wxImage Paint(bool hasFocus) {
    const wxSize size = list->RowsWindow()->GetClientSize();
    wxBitmap bmp(size.x, size.y);
    {
      wxMemoryDC dc(bmp);
      list->PaintRows(dc, hasFocus);
    }
    return bmp.ConvertToImage();
  }
  wxRect Row(long row) {
    wxRect r;
    list->GetItemRect(row, r, wxLIST_RECT_BOUNDS);
    r.Offset(-list->RowsWindow()->GetPosition());
    return r;
  }
  // The leftmost and rightmost x in [from, to) of row `row` whose colour is
  // not `back`; -1 when there is none.
  std::pair<int, int> InkSpan(const wxImage& image, long row, int from, int to,
                              const wxColour& back) {
    const wxRect r = Row(row);
    int first = -1, last = -1;
    for (int y = r.y + 1; y < r.GetBottom(); ++y)
      for (int x = from; x < std::min(to, image.GetWidth()); ++x)
        if (test::PixelAt(image, x, y) != back) {
          if (first < 0 || x < first) first = x;
          last = std::max(last, x);
        }
    return {first, last};
  }
  RowModel model;
  CColorListCtrl* list = nullptr;
};

TEST_F(ColorListDrawing, CellsAreInsetAlignedAndUnclipped) {
  const wxImage image = Paint(false);
  const wxColour back = list->m_clrBack;
  // Right-aligned: the text ends 6 pixels before the column's right edge.
  const auto [sizeFirst, sizeLast] = InkSpan(image, 1, 100, 180, back);
  ASSERT_GE(sizeLast, 0);
  EXPECT_LT(sizeLast, 180 - CColorListCtrl::kCellInset);
  EXPECT_GE(sizeLast, 180 - CColorListCtrl::kCellInset - 3);
  // Left-aligned after the first column: it starts 6 pixels in.
  const auto [noteFirst, noteLast] = InkSpan(image, 0, 180, 300, back);
  ASSERT_GE(noteFirst, 0);
  EXPECT_GE(noteFirst, 180 + CColorListCtrl::kCellInset);
  EXPECT_LE(noteFirst, 180 + CColorListCtrl::kCellInset + 2);
  // Not clipped: a long note runs on past its column.
  EXPECT_GT(InkSpan(image, 2, 180, 440, back).second, 300);
  // Empty cells draw nothing.
  EXPECT_EQ(InkSpan(image, 3, 100, 440, back).first, -1);
}

TEST_F(ColorListDrawing, RowsTakeTheirOwnColourFaceAndIcon) {
  const wxImage plain = Paint(false);
  list->SetItemColor(1, *wxRED);
  list->SetItemFlags(2, CColorListCtrl::kBold);
  wxBitmap green(16, 16);
  {
    wxMemoryDC dc(green);
    dc.SetBackground(*wxGREEN_BRUSH);
    dc.Clear();
  }
  list->SetItemIcon(0, green);
  const wxImage image = Paint(false);
  auto count = [&](const wxImage& img, long row, auto test) {
    const wxRect r = Row(row);
    int n = 0;
    for (int y = r.y; y <= r.GetBottom(); ++y)
      for (int x = r.x; x <= std::min(r.GetRight(), img.GetWidth() - 1); ++x)
        n += test(test::PixelAt(img, x, y));
    return n;
  };
  auto reddish = [](const wxColour& c) { return c.Red() > 150 && c.Green() < 90 && c.Blue() < 90; };
  EXPECT_GT(count(image, 1, reddish), 5);
  EXPECT_EQ(count(image, 0, reddish), 0);
  // Bold: more ink than the same row drawn plainly.
  auto ink = [&](const wxColour& c) { return c != list->m_clrBack; };
  EXPECT_GT(count(image, 2, ink), count(plain, 2, ink));
  // A row without an entry is drawn exactly as before.
  EXPECT_EQ(count(image, 3, ink), count(plain, 3, ink));
  // The stored icon at the icon rectangle's top-left.
  wxRect icon;
  list->GetItemRect(0, icon, wxLIST_RECT_ICON);
  icon.Offset(-list->RowsWindow()->GetPosition());
  EXPECT_EQ(test::PixelAt(image, icon.x + 2, icon.y + 2), *wxGREEN);

  RowAttributes attributes;
  EXPECT_FALSE(list->GetItemAttributes(3, attributes));
  EXPECT_TRUE(list->GetItemAttributes(1, attributes));
  EXPECT_EQ(attributes.text, *wxRED);
  // Without custom drawing the attributes are not used.
  list->m_bCustomDraw = false;
  EXPECT_EQ(count(Paint(false), 1, reddish), 0);
  list->m_bCustomDraw = true;
  list->ClearAttributes();
  EXPECT_EQ(count(Paint(false), 1, reddish), 0);
}

TEST_F(ColorListDrawing, SelectionAndFocusRectangle) {
  const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
  list->SelectRow(4);
  const wxRect r = Row(4);
  const wxPoint blank(r.GetRight() - 3, r.y + r.height / 2);
  // Without the focus: the light 3-D colour; with it: the highlight.
  EXPECT_EQ(test::PixelAt(Paint(false), blank.x, blank.y), light);
  EXPECT_EQ(test::PixelAt(Paint(true), blank.x, blank.y), list->m_clrSelBack);
  EXPECT_EQ(test::PixelAt(Paint(true), blank.x, Row(3).y + 4), list->m_clrBack);

  // The focus rectangle: along the focused row's edges, only with the focus.
  list->SetItemState(4, 0, wxLIST_STATE_SELECTED);
  list->SetItemState(3, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
  auto edgeInk = [&](const wxImage& image, long row) {
    const wxRect e = Row(row);
    int n = 0;
    for (int x = e.x + 150; x < e.x + 250; ++x)
      n += test::PixelAt(image, x, e.y) != list->m_clrBack;
    return n;
  };
  EXPECT_GT(edgeInk(Paint(true), 3), 10);
  EXPECT_EQ(edgeInk(Paint(false), 3), 0);
}

TEST_F(ListsGui, ColorTreeColoursIconsAndClear) {
  auto* tree = new CColorTreeCtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
  const wxTreeItemId root = tree->AddRoot("root");
  const wxTreeItemId a = tree->AppendItem(root, "a");
  const wxTreeItemId b = tree->AppendItem(root, "b");

  tree->SetItemColor(a, *wxBLUE);
  EXPECT_EQ(tree->GetItemTextColour(a), *wxBLUE);
  EXPECT_EQ(tree->StoredColor(a), *wxBLUE);
  tree->SetItemColor(b, wxNullColour);  // the default text colour
  EXPECT_TRUE(tree->HasStoredColor(b));
  EXPECT_FALSE(tree->StoredColor(b).IsOk());

  wxBitmap icon(16, 16);
  {
    wxMemoryDC dc(icon);
    dc.SetBackground(*wxGREEN_BRUSH);
    dc.Clear();
  }
  tree->SetItemIcon(a, icon);
  tree->SetItemIcon(wxTreeItemId(), icon);  // null item
  tree->SetItemIcon(b, wxNullBitmap);       // null icon
  EXPECT_TRUE(tree->StoredIcon(a).IsOk());
  EXPECT_FALSE(tree->StoredIcon(b).IsOk());
  // Not a toolkit state image: painted in the box just left of the text,
  // where the normal image is.
  EXPECT_EQ(tree->GetItemState(a), wxTREE_ITEMSTATE_NONE);
  tree->Expand(root);
  wxRect text;
  ASSERT_TRUE(tree->GetBoundingRect(a, text, true));
  auto paint = [&] {
    const wxSize size = tree->GetClientSize();
    wxBitmap bmp(size.x, size.y);
    {
      wxMemoryDC dc(bmp);
      dc.SetBackground(*wxBLACK_BRUSH);
      dc.Clear();
      tree->PaintIcons(dc);
    }
    return bmp.ConvertToImage();
  };
  const wxImage painted = paint();
  const int box = CColorTreeCtrl::kIconBox;
  EXPECT_EQ(test::PixelAt(painted, text.x - box, text.y), *wxGREEN);
  EXPECT_EQ(test::PixelAt(painted, text.x - box + 15, text.y + 15), *wxGREEN);
  const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  EXPECT_EQ(test::PixelAt(painted, text.x - 1, text.y + 1), window);    // the rest of the box
  EXPECT_EQ(test::PixelAt(painted, text.x + 2, text.y + 1), *wxBLACK);  // the text is left alone
  EXPECT_EQ(test::PixelAt(painted, text.x - box - 1, text.y + 1), *wxBLACK);
  wxRect textB;
  ASSERT_TRUE(tree->GetBoundingRect(b, textB, true));
  EXPECT_EQ(test::PixelAt(painted, textB.x - box, textB.y), *wxBLACK);

  tree->Clear();
  EXPECT_FALSE(tree->HasStoredColor(a));
  EXPECT_FALSE(tree->StoredIcon(a).IsOk());
  EXPECT_EQ(test::PixelAt(paint(), text.x - box, text.y), *wxBLACK);
  EXPECT_NE(tree->GetItemTextColour(a), *wxBLUE);

  // Deleted items leave nothing behind for Clear to touch.
  tree->SetItemColor(b, *wxRED);
  tree->DeleteAllItems();
  EXPECT_FALSE(tree->HasStoredColor(b));
  tree->Clear();
}

TEST_F(ListsGui, ColorTreeDestroyedWithItsItems) {
  auto* tree = new CColorTreeCtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
  const wxTreeItemId root = tree->AddRoot("root");
  wxBitmap icon(16, 16);
  for (int i = 0; i < 40; ++i) {
    const wxTreeItemId item = tree->AppendItem(root, wxString::Format("item %d", i));
    tree->SetItemColor(item, *wxBLUE);
    tree->SetItemIcon(item, icon);
  }
  int deleted = 0;
  tree->Bind(wxEVT_TREE_DELETE_ITEM, [&deleted](wxTreeEvent& e) {
    ++deleted;
    e.Skip();
  });
  // Each item's delete event erases its entries while the tree still
  // holds them.
  delete tree;
  EXPECT_EQ(deleted, 41);
}

}  // namespace
}  // namespace korvane
