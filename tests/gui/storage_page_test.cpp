/*
 * Drives the Storage Card page through the frame's commands and checks its rows, totals, Open
 * command and column order against the sample card. A test opens the page first, then reads the
 * model for cell texts, the list for selection and sorting, and the device's recorded requests for
 * what Open launched. Settings are written straight to the device's registry, and the page picks
 * them up when its columns are rebuilt.
 */
#include "modules/hardware/storage_page.h"

#include "common/settings_store.h"
#include "framework/gauge_bar_ctrl.h"
#include "framework/virtual_list_ctrl.h"
#include "gui_support.h"
#include "platform/registry.h"
#include "resources/command_ids.h"
#include "shell_requests.h"

namespace korvane::test {
namespace {

using Page = CStorageCardPage;

class StoragePageTest : public FrameTest {
 protected:
  // Null if the host shows another page, which the tests assert on before going further.
  Page* Open() {
    Command(cmd::kStorageCard);
    return dynamic_cast<Page*>(m_host->CurrentPage());
  }
};

TEST_F(StoragePageTest, ListsTheSampleCardWithItsSummary) {
  Page* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->IsLoaded());  // refreshed at every show
  ASSERT_EQ(page->Model().RowCount(), 1u);
  // 127,926,272 bytes with 85,393,408 free.
  EXPECT_EQ(page->Model().CellText(0, 0), L"Storage Card");
  // In units of 1,048,576 bytes the card has 122.0 in total and 81.4375 free, leaving 40.5625
  // used, shown as 40.6; 40.5625 of 122 is 33.2 %, shown as 33.
  EXPECT_EQ(page->Model().CellText(0, 1), L"122.0MB");
  EXPECT_EQ(page->Model().CellText(0, 2), L"81.4MB");
  EXPECT_EQ(page->Model().CellText(0, 3), L"40.6MB");
  EXPECT_EQ(page->Model().CellText(0, 4), L"33%");
  // With a single card the summary repeats that card's own figures.
  EXPECT_EQ(page->LabelText(Page::kCountId), L"1");
  EXPECT_EQ(page->LabelText(Page::kTotalId), L"122.0MB");
  EXPECT_EQ(page->LabelText(Page::kUsedId), L"40.6MB");
  EXPECT_EQ(page->LabelText(Page::kFreeId), L"81.4MB");
  auto* gauge = page->ControlAs<CGaugeBar>(Page::kGaugeId);
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(gauge->GetPos(), 33);
  EXPECT_EQ(gauge->m_strCaption, L"33% used");
  EXPECT_EQ(DefaultReportFileName(), L"stoarge.htm");
}

TEST_F(StoragePageTest, OpenFollowsTheSelectionAndOpensTheCardFolder) {
  Page* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(m_frame->Toolbar().IsEnabled(cmd::kOpen));
  // Sent directly, not through the disabled button, so the command itself has to cope with an
  // empty selection.
  Command(cmd::kOpen);  // nothing selected: nothing opens
  Pump();
  EXPECT_TRUE(OpenRequests(*m_device).empty());

  page->List()->SelectRow(0);
  Pump();
  EXPECT_TRUE(m_frame->Toolbar().IsEnabled(cmd::kOpen));
  Command(cmd::kOpen);
  Pump();
  const auto requests = OpenRequests(*m_device);
  ASSERT_EQ(requests.size(), 1u);
  // The file opened is the explorer; the card's folder travels as its parameter.
  EXPECT_EQ(requests[0].first, L"\\windows\\fexplore.exe");
  EXPECT_EQ(requests[0].second, L"\\Storage Card");
}

TEST_F(StoragePageTest, StoredColumnOrderRebuildsTheColumns) {
  Page* page = Open();
  ASSERT_NE(page, nullptr);
  ce::RegKey key;
  ASSERT_EQ(m_device->Registry().CreateKey(ce::RootKey::CurrentUser, kSettingsKeyPath, key),
            ce::ERROR_SUCCESS);
  // Each digit is a column number in display order, so this reverses the five columns and puts
  // number 4, "Used (%)", first. It must be stored before RebuildColumns, because the open page
  // already has its columns.
  m_device->Registry().SetString(key, L"fc", L"43210");
  page->RebuildColumns();
  EXPECT_EQ(page->Model().ColumnTitle(0), L"Used (%)");
  EXPECT_EQ(page->List()->GetColumnCount(), 5);
  // The first tap on a column sorts ascending, the second descending.
  page->List()->SortByColumn(4);
  EXPECT_TRUE(page->List()->Sorting().Ascending());
  page->List()->SortByColumn(4);
  EXPECT_FALSE(page->List()->Sorting().Ascending());
  EXPECT_EQ(page->List()->Header().ArrowFor(4), SortArrow::Down);
  // Refresh reads the cards again in their own order: no arrow is left.
  Command(cmd::kRefresh);
  EXPECT_EQ(page->List()->Header().ArrowFor(4), SortArrow::None);
}

}  // namespace
}  // namespace korvane::test
