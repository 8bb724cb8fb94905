// The program list: which keys of Software\Apps are listed, in which
// order, with which sizes, and the two columns' sort.
#include "modules/hardware/instsoftware_list.h"

#include <gtest/gtest.h>

#include "instsoftware_fixture.h"
#include "modules/hardware/instsoftware_log.h"

namespace korvane::test {
namespace {

std::vector<std::wstring> Names(const InstalledAppModel& model) {
  std::vector<std::wstring> names;
  for (std::size_t row = 0; row < model.RowCount(); ++row)
    names.push_back(model.RecordAt(row)->name);
  return names;
}

// The programs are added out of name order and with mixed case, so the expected order cannot come
// from the order of creation. Each test gets its own image and its own box sink.
class InstalledList : public ::testing::Test {
 protected:
  void SetUp() override {
    m_image.Write(L"\\Program Files\\Beta\\beta.exe", 2048);
    m_image.AddProgram(L"Beta");
    m_image.WriteLog(L"Beta", L"0\r\n\\Program Files\\Beta\r\nbeta.exe\r\n");
    m_image.AddProgram(L"alpha");
    m_image.WriteLog(L"alpha", L"2\r\n\\A\r\n");
    // It has a log like the others, so only the missing "InstlDirCnt" can keep it off the list.
    m_image.AddProgram(L"Pending", false);  // the installer did not finish
    m_image.WriteLog(L"Pending", L"2\r\n\\P\r\n");
    m_image.AddProgram(L"Gone");                  // its log was deleted
    // With "\Windows\" before it and ".unload" after it the path has 9 + 255 + 7 = 271 characters,
    // over the usual limit of 260.
    m_image.AddProgram(std::wstring(255, L'x'));  // the longest key name
    m_image.AddProgram(L"Zeta");
    m_image.WriteLog(L"Zeta", L"2\r\n\\Z\r\n");
  }

  AppsImage m_image;
  KeptBoxes m_boxes;
};

TEST_F(InstalledList, FinishedInstallationsInEnumerationOrderWithTheirSizes) {
  InstalledSoftwareList list;
  SetUpInstalledColumns(list.model);
  CollectInstalledSoftware(list, &m_image.Registry(), &m_image.Fs());
  // Case is ignored: by character code "Beta" would come before "alpha".
  EXPECT_EQ(Names(list.model), (std::vector<std::wstring>{L"alpha", L"Beta", L"Gone",
                                                          std::wstring(255, L'x'), L"Zeta"}));
  const InstalledAppModel& model = list.model;
  EXPECT_EQ(model.RecordAt(0)->size, 14u);         // "2\r\n\\A\r\n" in UTF-16
  // The log has 34 characters, so 68 bytes; with the 2048 of the program that is 2116, shown as
  // "2.1 KB".
  EXPECT_EQ(model.RecordAt(1)->size, 68u + 2048);  // the log and the program
  EXPECT_EQ(model.RecordAt(2)->size, 0u);
  EXPECT_EQ(model.RecordAt(3)->size, 0u);  // its log's name is too long for the device
  EXPECT_EQ(list.total, 14u + 68u + 2048 + 14u);
  EXPECT_EQ(model.CellText(1, 0), L"Beta");
  EXPECT_EQ(model.CellText(1, 1), L"2.1 KB");
  EXPECT_EQ(model.CellText(2, 1), L"0 bytes");
  EXPECT_EQ(model.RowImage(0), kInstalledRowImage);
  EXPECT_EQ(model.ColumnTitle(0), L"Name");
  EXPECT_EQ(model.ColumnTitle(1), L"Size");
  // One box for each log that did not open.
  ASSERT_EQ(m_boxes.shown.size(), 2u);
  EXPECT_EQ(m_boxes.shown[0].text, ce::SystemMessageText(ce::ERROR_FILE_NOT_FOUND));
  // The list keeps a pointer to the file system, which therefore has to outlive it.
  EXPECT_EQ(list.fs, &m_image.Fs());

  // A new collection starts over.
  CollectInstalledSoftware(list, &m_image.Registry(), &m_image.Fs());
  EXPECT_EQ(list.model.RowCount(), 5u);
  // If the old rows and total were kept, there would be 10 rows and twice the 2144 bytes.
  EXPECT_EQ(list.total, 14u + 68u + 2048 + 14u);
}

TEST_F(InstalledList, NothingWithoutTheKeyOrADevice) {
  ce::Registry empty;
  InstalledSoftwareList list;
  CollectInstalledSoftware(list, &empty, &m_image.Fs());
  EXPECT_EQ(list.model.RowCount(), 0u);
  EXPECT_EQ(list.total, 0u);
  // The registry does hold programs here, so the null file system alone empties the list, and it
  // does so without a box.
  CollectInstalledSoftware(list, &m_image.Registry(), nullptr);
  EXPECT_EQ(list.model.RowCount(), 0u);
  EXPECT_TRUE(m_boxes.shown.empty());
  EXPECT_EQ(InstalledCountText(0), L"0 item(s) found");
  EXPECT_EQ(InstalledTotalText(0), L"Total size: 0 bytes");
  EXPECT_EQ(InstalledTotalText(1536), L"Total size: 1.5 KB");
}

// In the sort calls -1 means ascending and 1 descending.
TEST(InstalledSort, SizeThenNameInEitherDirection) {
  InstalledAppModel model;
  SetUpInstalledColumns(model);
  // Two equal sizes bring in the name as tie-breaker, and 0xFFFFFFF0 would sort first if sizes
  // were compared as signed numbers.
  for (const auto& [name, size] : std::vector<std::pair<std::wstring, std::uint32_t>>{
           {L"delta", 10}, {L"Charlie", 0xFFFFFFF0u}, {L"bravo", 10}, {L"Alpha", 300}}) {
    auto app = std::make_unique<InstalledApp>();
    app->name = name;
    app->size = size;
    // The size cell is left blank, so the sort has to use the record's number and not the text
    // shown.
    model.AddRecord(std::move(app), {name, L""});
  }
  SortInstalledApps(model, kInstalledSize, -1);
  EXPECT_EQ(Names(model), (std::vector<std::wstring>{L"bravo", L"delta", L"Alpha", L"Charlie"}));
  SortInstalledApps(model, kInstalledSize, 1);
  // The whole order is reversed, ties included: "delta" now precedes "bravo".
  EXPECT_EQ(Names(model), (std::vector<std::wstring>{L"Charlie", L"Alpha", L"delta", L"bravo"}));
  SortInstalledApps(model, kInstalledName, -1);
  EXPECT_EQ(Names(model), (std::vector<std::wstring>{L"Alpha", L"bravo", L"Charlie", L"delta"}));
}

}  // namespace
}  // namespace korvane::test
