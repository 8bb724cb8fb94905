#include <gtest/gtest.h>
#include <wx/image.h>

#include <filesystem>
#include <fstream>

#include "framework/color_list_ctrl.h"
#include "framework/color_tree_ctrl.h"
#include "framework/icon_list_ctrl.h"
#include "lists_fixture.h"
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
  // from 0 the n-th group, below 0 the group with that resource id.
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
      {L"", L"bar.dll,-5", 0},         // index 5: there is no sixth group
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

TEST_F(ListsGui, ColorListRowsWithoutEntriesAreDrawnPlainly) {
  RowModel model;
  model.SetFields({L"Name", L"Size"});
  model.SetColumnMap({0, 1});
  for (int i = 0; i < 4; ++i) model.AddRow({L"row" + std::to_wstring(i), L"1"});
  auto* list = new CColorListCtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
  list->SetModel(&model);
  list->BuildColumns();

  EXPECT_EQ(list->OnGetItemAttr(0), nullptr);
  list->SetItemColor(1, *wxRED);
  list->SetItemFlags(2, CColorListCtrl::kBold | CColorListCtrl::kItalic);

  const wxItemAttr* red = list->OnGetItemAttr(1);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->GetTextColour(), *wxRED);
  EXPECT_EQ(red->GetFont().GetWeight(), wxFONTWEIGHT_NORMAL);

  const wxItemAttr* bold = list->OnGetItemAttr(2);
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(bold->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_EQ(bold->GetFont().GetStyle(), wxFONTSTYLE_ITALIC);
  EXPECT_EQ(bold->GetTextColour(), list->m_clrText);

  RowAttributes attributes;
  EXPECT_FALSE(list->GetItemAttributes(3, attributes));
  EXPECT_TRUE(list->GetItemAttributes(1, attributes));

  wxBitmap icon(16, 16);
  list->SetItemIcon(3, icon);
  EXPECT_EQ(list->OnGetItemImage(3), list->RowImages()->GetImageCount() - 1);
  EXPECT_EQ(list->OnGetItemImage(0), -1);

  list->m_bCustomDraw = false;
  EXPECT_EQ(list->OnGetItemAttr(1), nullptr);
  list->m_bCustomDraw = true;
  list->ClearAttributes();
  EXPECT_EQ(list->OnGetItemAttr(1), nullptr);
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
  tree->SetItemIcon(a, icon);
  tree->SetItemIcon(wxTreeItemId(), icon);  // null item
  tree->SetItemIcon(b, wxNullBitmap);       // null icon
  EXPECT_GE(tree->StoredIcon(a), 0);
  EXPECT_EQ(tree->GetItemState(a), tree->StoredIcon(a));
  EXPECT_EQ(tree->StoredIcon(b), -1);

  tree->Clear();
  EXPECT_FALSE(tree->HasStoredColor(a));
  EXPECT_EQ(tree->StoredIcon(a), -1);
  EXPECT_EQ(tree->GetItemState(a), wxTREE_ITEMSTATE_NONE);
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
