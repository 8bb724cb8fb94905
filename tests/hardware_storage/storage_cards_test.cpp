/*
 * Checks the storage card list from the platform's figures to the finished report text. A helper
 * creates a folder for each card, gives the file system its space and then collects a list, with
 * the columns set up before the cards are read. That order matters because the summary adds up
 * only what the chosen columns show. The tests compare displayed texts, so rounding, summing and
 * column choice are covered together. The last test turns a collected list into HTML and XML and
 * needs a device name, which is set for the whole program and cleared again at the end.
 */
#include "modules/hardware/storage_cards.h"

#include <gtest/gtest.h>

#include "platform/device_json.h"
#include "platform/storage_card.h"
#include "report/report_writer.h"
#include "tests/software/software_fixture.h"

namespace korvane {
namespace {

// 64 bits wide, so that products such as 8192 * kMb, which is 2^33, do not overflow.
constexpr std::uint64_t kMb = 1048576;

// Cards as the platform would report them: each a folder with its space.
class Cards {
 public:
  explicit Cards(std::vector<ce::StorageCardDesc> cards) {
    std::vector<ce::VolumeSpace> volumes;
    for (const auto& c : cards) {
      m_image.MakeFolder(L"\\" + c.folder);
      // The order of the figures differs: a card is described with its total before its free
      // space, a volume with free before total.
      volumes.push_back({L"\\" + c.folder, {c.free, c.total, c.free}});
    }
    m_fs = &m_image.Fs();
    m_fs->SetVolumes(volumes);
    // The cards are moved only now, after the loop that reads them, and the volumes are already
    // set on the file system handed over.
    m_cards = std::make_unique<ce::StorageCards>(std::move(cards), *m_fs, m_faults);
  }
  // Each digit of `order` is a field number and its place is the column; a field left out is
  // neither shown nor summed.
  StorageCardList Collect(std::wstring_view order = L"01234567890") {
    StorageCardList list;
    SetUpStorageColumns(list.model, order);
    CollectStorageCards(list, m_cards.get(), m_fs);
    return list;
  }

 private:
  test::TempImage m_image;
  ce::HostFileSystem* m_fs = nullptr;
  ce::FaultTable m_faults;
  // Declared last and so destroyed first, before the file system and fault table it was built
  // with.
  std::unique_ptr<ce::StorageCards> m_cards;
};

TEST(StorageCards, ACardsFiguresAndTheSummary) {
  Cards cards({{L"Storage Card", 64 * kMb, 16 * kMb}});
  const StorageCardList list = cards.Collect();
  ASSERT_EQ(list.model.RowCount(), 1u);
  // Used space is derived: 64 - 16 = 48 MB, and 48 / 64 gives 75%.
  const std::vector<std::wstring> expected = {L"Storage Card", L"64.0MB", L"16.0MB", L"48.0MB",
                                              L"75%"};
  for (std::size_t c = 0; c < expected.size(); ++c)
    EXPECT_EQ(list.model.CellText(0, c), expected[c]) << c;
  EXPECT_EQ(list.summary.count, L"1");
  EXPECT_EQ(list.summary.total, L"64.0MB");
  EXPECT_EQ(list.summary.used, L"48.0MB");
  EXPECT_EQ(list.summary.free, L"16.0MB");
  EXPECT_EQ(list.summary.usedPercent, 75);
  EXPECT_EQ(list.summary.caption, L"75% used");
}

TEST(StorageCards, SumsAddTheShownFiguresOfTheShownColumns) {
  // 61.24 MB and 30.54 MB show as 61.2 and 30.5: the sum is what is shown.
  const auto a = static_cast<std::uint64_t>(61.24 * kMb);
  const auto b = static_cast<std::uint64_t>(30.54 * kMb);
  Cards cards({{L"Card A", a, a / 2}, {L"Card B", b, b}});
  StorageCardList list = cards.Collect();
  EXPECT_EQ(list.model.CellText(0, 1), L"61.2MB");
  EXPECT_EQ(list.model.CellText(1, 1), L"30.5MB");
  // The exact sum, 61.24 + 30.54 = 91.78, would show as 91.8; adding the shown 61.2 and 30.5 gives
  // 91.7, which a reader can check against the rows.
  EXPECT_EQ(list.summary.total, L"91.7MB");
  EXPECT_EQ(list.summary.count, L"2");
  // Without a Total column the total does not grow.
  list = cards.Collect(L"0234");
  EXPECT_EQ(list.summary.total, L" 0.0MB");
  // With a total of 0 the percentage is 0 and not a division by zero.
  EXPECT_EQ(list.summary.usedPercent, 0);
}

TEST(StorageCards, LargeCardsKeepTheirSize) {
  // An 8 GiB card: its low 32 bits alone would read as an empty card.
  Cards cards({{L"SD", 8192 * kMb, 2048 * kMb}});
  const StorageCardList list = cards.Collect();
  EXPECT_EQ(list.model.CellText(0, 1), L"8192.0MB");
  EXPECT_EQ(list.model.CellText(0, 4), L"75%");
}

TEST(StorageCards, NoCardAndAnEmptyCard) {
  Cards none({});
  StorageCardList list = none.Collect();
  EXPECT_EQ(list.model.RowCount(), 0u);
  EXPECT_EQ(list.summary.count, L"0");
  EXPECT_EQ(list.summary.total, L" 0.0MB");
  EXPECT_EQ(list.summary.caption, L"0% used");
  EXPECT_EQ(MakeStorageCardInfo(L"x", 0, 0).usedPercent, 0);  // no division by zero
  // The figures are unsigned, so a plain 10 - 20 would wrap round to a huge number of used bytes.
  EXPECT_EQ(MakeStorageCardInfo(L"x", 10, 20).used, 0u);      // free above total: none used
}

TEST(StorageCards, ColumnOrderAndComparators) {
  Cards cards({{L"b", 100 * kMb, 50 * kMb}, {L"A", 100 * kMb, 10 * kMb}, {L"c", 50 * kMb, 0}});
  StorageCardList list = cards.Collect(L"43210");
  EXPECT_EQ(list.model.ColumnTitle(0), L"Used (%)");
  EXPECT_EQ(list.model.ColumnTitle(4), L"Name");
  auto names = [&] {
    std::vector<std::wstring> out;
    for (std::size_t r = 0; r < list.model.RowCount(); ++r)
      out.push_back(list.model.RecordAt(r)->name);
    return out;
  };
  // Sorting goes by field, not by column position, so the reversed column order makes no
  // difference.
  SortStorageCards(list.model, kCardUsedPercent, -1);
  EXPECT_EQ(names(), (std::vector<std::wstring>{L"b", L"A", L"c"}));  // 50, 90, 100 %
  SortStorageCards(list.model, kCardTotal, -1);  // equal totals fall back to the name
  EXPECT_EQ(names(), (std::vector<std::wstring>{L"c", L"A", L"b"}));
  // Descending reverses the tie as well: b now stands before A, with the smaller c last.
  SortStorageCards(list.model, kCardTotal, 1);
  EXPECT_EQ(names(), (std::vector<std::wstring>{L"b", L"A", L"c"}));
  SortStorageCards(list.model, kCardName, -1);
  EXPECT_EQ(names(), (std::vector<std::wstring>{L"A", L"b", L"c"}));
}

TEST(StorageCards, ReportAppendsTheSummary) {
  // The name becomes the root element of the XML, where its blank turns into an underscore because
  // XML names cannot contain blanks.
  SetDeviceName(L"Halden PPC");
  Cards cards({{L"Card & Co", 64 * kMb, 16 * kMb}});
  const StorageCardList list = cards.Collect();
  const std::wstring html = StorageReportText(list, kReportHtml, L"Storage Card");
  EXPECT_NE(html.find(L"<td>Card &amp; Co</td>"), std::wstring::npos);
  // In HTML the summary is a table of its own after the list.
  EXPECT_NE(
      html.find(L"</table><p><b><u>Summary</u></b>\r\n<br><table border=\"0\" cellpadding=\"5\" "
                L"cellspacing=\"0\">\r\n<tr><td>No. of storage card:</td><td>1</td></tr>\r\n"
                L"<tr><td>Total space:</td><td>64.0MB</td></tr>\r\n"),
      std::wstring::npos)
      << html;
  EXPECT_NE(html.find(L"<tr><td>Used (%)</td><td>75% used</td></tr>\r\n</table>\r\n\r\n</body>\r\n"
                      L"</html>"),
            std::wstring::npos);
  const std::wstring xml = StorageReportText(list, kReportXml, L"Storage Card");
  EXPECT_NE(xml.find(L"<row name=\"Card &amp; Co\" total=\"64.0MB\""), std::wstring::npos) << xml;
  // In XML the summary is one more row after the cards, so whoever counts rows gets one more than
  // there are cards.
  EXPECT_NE(
      xml.find(L"/>\r\n<row name=\"Summary\" total=\"64.0MB\" used=\"48.0MB\" free=\"16.0MB\" "
               L"usedpercent=\"75% used\"/></Halden_PPC>"),
      std::wstring::npos)
      << xml;
  // Clears the name for later tests. This is reached after a mismatch too, because EXPECT, unlike
  // ASSERT, does not leave the test.
  SetDeviceName(L"");
}

}  // namespace
}  // namespace korvane
