/*
 * Checks that each shared small image has its expected role and its own picture, and that the
 * launcher and the icon list reuse those pictures. The role table ties an index to a role name,
 * and the tests compare bitmaps pixel by pixel against the shared list, which serves as the
 * reference throughout. Two counting helpers add checks on content: that an image isn't blank, and
 * that folders are mostly told by their yellow.
 */
#include <wx/listctrl.h>

#include <string>

#include "framework/icon_list_ctrl.h"
#include "gui_support.h"
#include "pixels.h"
#include "resources/command_ids.h"
#include "shell/module_host.h"
#include "ui/shared_artwork.h"
#include "ui/shared_resources.h"

namespace korvane::test {
namespace {

// Where the pages show a shared image and what it has to be.
struct RoleUse {
  // Used only in failure messages, to tell which place in the program would show the wrong
  // picture.
  const char* user;
  int index;
  const char* role;
};
// The indices are positions in the shared list, so reordering that list breaks these rows. Index 9
// has no row; the folder check below uses it as the document.
constexpr RoleUse kRoleUses[] = {
    {"DLL leaf extra icon, process modules", 0, "gear document"},
    {"process window", 1, "application window"},
    {"database rows", 2, "database"},
    {"column dialog rows", 3, "column"},
    {"tree roots: the device", 4, "handheld device"},
    {"mounted volume rows", 5, "database volume"},
    {"installed software rows", 6, "software package"},
    {"process details, device information", 7, "details"},
    {"registry leaf extra icon", 8, "registry"},
    {"launcher Power", 10, "power"},
    {"system information owner", 11, "owner"},
    {"system information auto start", 12, "auto start"},
    {"registered control default icon", 13, "component"},
    {"system information display", 14, "display"},
    {"folder picker open folder", 15, "open folder"},
    {"folder picker closed folder, system folders", 16, "closed folder"},
    {"file search dialog", 17, "magnifier"},
    {"task switch list", 18, "task list"},
};

int OpaquePixels(const wxBitmap& bmp) {
  wxImage image = bmp.ConvertToImage();
  // GetAlpha needs an alpha channel. InitAlpha adds one, turning a mask into transparency and
  // making an unmasked image fully opaque.
  if (!image.HasAlpha()) image.InitAlpha();
  int count = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) count += image.GetAlpha(x, y) > 128;
  return count;
}

// Opaque pixels of a folder's yellow: what tells a folder from a page.
int FolderYellowPixels(const wxBitmap& bmp) {
  wxImage image = bmp.ConvertToImage();
  if (!image.HasAlpha()) image.InitAlpha();
  int count = 0;
  // All four limits must hold: an opaque pixel of (255, 210, 100) counts, while white fails on its
  // blue of 255.
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      count += image.GetAlpha(x, y) > 128 && image.GetRed(x, y) > 200 &&
               image.GetGreen(x, y) > 150 && image.GetBlue(x, y) < 140;
  return count;
}

TEST_F(FrameTest, SharedImagesShowOnePicturePerRole) {
  const wxImageList* shared = ui::SharedSmallImages();
  ASSERT_EQ(shared->GetImageCount(), ui::kSharedImageCount);
  for (const auto& use : kRoleUses) {
    // Made a std::string so that the text is compared and not the pointers.
    EXPECT_EQ(std::string(ui::SharedImageRole(use.index)), use.role) << use.user;
    EXPECT_TRUE(
        SamePixels(shared->GetBitmap(use.index),
                   ui::DrawSharedImage(static_cast<ui::SharedImage>(use.index), ui::Scaled(16))))
        << use.user;
  }
  // Starting the inner loop at i + 1 compares each pair once and never an image with itself. The
  // opaque count comes first because a blank image could still differ from the rest.
  for (int i = 0; i < ui::kSharedImageCount; ++i) {
    const wxBitmap a = shared->GetBitmap(i);
    EXPECT_GT(OpaquePixels(a), 20) << ui::SharedImageRole(i);
    for (int j = i + 1; j < ui::kSharedImageCount; ++j)
      EXPECT_FALSE(SamePixels(a, shared->GetBitmap(j)))
          << ui::SharedImageRole(i) << " and " << ui::SharedImageRole(j);
  }
  // The folders look like folders, not like the document.
  const int area = ui::Scaled(16) * ui::Scaled(16);
  // At scale 1 the area is 256 pixels, so a folder needs more than 64 yellow ones; the document
  // may have none.
  EXPECT_GT(FolderYellowPixels(shared->GetBitmap(15)), area / 4);
  EXPECT_GT(FolderYellowPixels(shared->GetBitmap(16)), area / 4);
  EXPECT_EQ(FolderYellowPixels(shared->GetBitmap(9)), 0);
}

TEST_F(FrameTest, LauncherSmallImagesNineToFourteenAreSharedImages) {
  // The caller owns the lists that CreateLauncherImages returns, hence the unique_ptr.
  std::unique_ptr<wxImageList> small(ui::CreateLauncherImages(false));
  std::unique_ptr<wxImageList> large(ui::CreateLauncherImages(true));
  ASSERT_EQ(small->GetImageCount(), 15);
  ASSERT_EQ(large->GetImageCount(), 15);
  const wxImageList* shared = ui::SharedSmallImages();
  // Entry i is the shared index expected at launcher position 9 + i: position 9 shows shared image
  // 10, the power picture, and position 14 shows image 1, the application window.
  const int sharedAt[] = {10, 0, 13, 2, 6, 1};
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(SamePixels(small->GetBitmap(9 + i), shared->GetBitmap(sharedAt[i]))) << 9 + i;
  // Position 8, just before the shared run, comes from the memory icon resource instead.
  EXPECT_TRUE(SamePixels(small->GetBitmap(8),
                         ui::ResourceBitmap(res::kMemoryIcon, ui::Scaled(16), ui::Scaled(16))));
  // The host's lists are these.
  const wxImageList* hostSmall = m_host->LauncherList()->GetImageList(wxIMAGE_LIST_SMALL);
  ASSERT_TRUE(hostSmall);
  ASSERT_EQ(hostSmall->GetImageCount(), 15);
  // Position 13 is entry 4 of the table above, so it must be shared image 6, the software package.
  EXPECT_TRUE(SamePixels(hostSmall->GetBitmap(13), shared->GetBitmap(6)));
}

// Row image 0 of a newly made list has to be shared image 13, whose role is "component".
TEST_F(FrameTest, IconListDefaultIconIsTheComponentPicture) {
  auto* list = new CIconListCtrl(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(200, 100));
  EXPECT_TRUE(SamePixels(list->RowImages()->GetBitmap(0), ui::SharedSmallImages()->GetBitmap(13)));
  // The frame is the parent and would otherwise keep the list until it is destroyed itself.
  list->Destroy();
}

}  // namespace
}  // namespace korvane::test
