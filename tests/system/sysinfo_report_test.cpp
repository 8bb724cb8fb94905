// The System Information report: its blocks in tree order and the HTML and
// XML texts, with outside texts escaped.
#include "modules/system/sysinfo_report.h"

#include <gtest/gtest.h>

#include "report/report_writer.h"
#include "sysinfo_fixture.h"

namespace korvane::test {
namespace {

// Gives the device a name for the length of a scope. The device name outlives a single test, so
// the destructor puts the old one back, also when a test returns early. It has to be a named
// local: a temporary would restore the old name before the report is written.
class DeviceNamed {
 public:
  // The old name is read in the initializer list, before the body replaces it.
  explicit DeviceNamed(std::wstring name) : m_old(DeviceName()) { SetDeviceName(std::move(name)); }
  ~DeviceNamed() { SetDeviceName(m_old); }

 private:
  std::wstring m_old;
};

// Two blocks whose texts cover the cases where the formats differ: markup characters, a line break
// inside a value, an empty value, and quotes in a name.
SysInfoReport SmallReport() {
  SysInfoReport report;
  report.blocks.push_back({kSysInfoOwner,
                           {{L"Owner", L"Mara & Co <HQ>", kSysInfoOwner},
                            {L"Address", L"1 Lane\r\nSuite 5", kSysInfoOwner},
                            {L"Email", L"", kSysInfoOwner}}});
  report.blocks.push_back({kSysInfoFolders, {{L"R&D \"Docs\"", L"\\R&D", kSysInfoFolders}}});
  return report;
}

// In HTML the line break in the address becomes a br tag and the empty email a non-breaking space,
// while quotes stay as they are because the texts stand between tags. The device name and the
// title are both escaped, in the head as well as in the heading.
TEST(SysInfoReportText, Html) {
  DeviceNamed device(L"Pocket<PC>");
  const std::wstring text = SysInfoReportText(SmallReport(), kReportHtml, L"Facts & Figures");
  EXPECT_EQ(text,
            L"<html>\r\n<head>\r\n<title>Pocket&lt;PC&gt; - Facts &amp; Figures</title>\r\n"
            L"</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n"
            L"<h3>Pocket&lt;PC&gt; - Facts &amp; Figures</h3>\r\n"
            L"<H4><u>Owner Information</u></H4>\r\n"
            L"<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\">\r\n<thead>\r\n"
            L"<th>Name</th><th>Value</th>\r\n</thead>\r\n"
            L"<tr>\r\n<td>Owner</td>\r\n<td>Mara &amp; Co &lt;HQ&gt;</td>\r\n</tr>\r\n"
            L"<tr>\r\n<td>Address</td>\r\n<td>1 Lane<br>Suite 5</td>\r\n</tr>\r\n"
            L"<tr>\r\n<td>Email</td>\r\n<td>&nbsp;</td>\r\n</tr>\r\n"
            L"</table>\r\n<br>\r\n"
            L"<H4><u>System Folders</u></H4>\r\n"
            L"<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\">\r\n<thead>\r\n"
            L"<th>Name</th><th>Value</th>\r\n</thead>\r\n"
            L"<tr>\r\n<td>R&amp;D \"Docs\"</td>\r\n<td>\\R&amp;D</td>\r\n</tr>\r\n"
            L"</table>\r\n<br>\r\n"
            L"</body>\r\n</html>");
}

// In XML the texts are attribute values, so quotes are escaped too; the line break is kept raw and
// an empty value stays empty. The title passed in does not appear.
TEST(SysInfoReportText, Xml) {
  // The name doubles as the root element, so this test uses one that is already valid as an
  // element name.
  DeviceNamed device(L"Pocket_PC");
  const std::wstring text = SysInfoReportText(SmallReport(), kReportXml, L"ignored");
  EXPECT_EQ(text,
            L"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Pocket_PC>\r\n"
            L"<ownerinformation>\r\n"
            L"\t<row name=\"Owner\" value=\"Mara &amp; Co &lt;HQ&gt;\"/>\r\n"
            L"\t<row name=\"Address\" value=\"1 Lane\r\nSuite 5\"/>\r\n"
            L"\t<row name=\"Email\" value=\"\"/>\r\n"
            L"</ownerinformation>\r\n"
            L"<systemfolders>\r\n"
            L"\t<row name=\"R&amp;D &quot;Docs&quot;\" value=\"\\R&amp;D\"/>\r\n"
            L"</systemfolders>\r\n"
            L"\r\n</Pocket_PC>");
}

class SysInfoReportCollectTest : public SysInfoDeviceTest {
 protected:
  // Reduces a report to its block categories, so that a test can compare presence and order in one
  // step.
  static std::vector<int> Categories(const SysInfoReport& report) {
    std::vector<int> out;
    for (const SysInfoBlock& block : report.blocks) out.push_back(block.category);
    return out;
  }
};

// The task switch entry is there to show that such rows get no block in the report, even when the
// registry has them.
TEST_F(SysInfoReportCollectTest, BlocksInTreeOrderWithFoldersOnlyWhenTheTreeHasThem) {
  SetText(ce::RootKey::CurrentUser, kTaskSwitchKey, L"Word", L"pword.exe");
  // Source() assembles the image, which takes over the fixture's registry. Later SetText calls
  // therefore write to the registry the collector's image holds.
  SysInfoCollector collector(Source());
  SysInfoReport report;
  CollectSysInfoReport(collector, {}, false, report);
  EXPECT_EQ(Categories(report),
            (std::vector<int>{kSysInfoOwner, kSysInfoDevice, kSysInfoMemory, kSysInfoDisplay}));
  EXPECT_TRUE(report.blocks[0].rows.empty());  // no owner record

  // The folders as the page built them, not as the registry holds them now.
  FolderList folders;
  folders.Set(L"Built", L"\\Earlier");
  SetText(ce::RootKey::LocalMachine, L"Explorer\\Shell Folders", L"Later", L"\\Now");
  // The same report object is filled again. Five blocks, not nine, show that the earlier four were
  // replaced.
  CollectSysInfoReport(collector, folders, true, report);
  ASSERT_EQ(report.blocks.size(), 5u);
  EXPECT_EQ(report.blocks[4].category, kSysInfoFolders);
  ASSERT_EQ(report.blocks[4].rows.size(), 1u);
  EXPECT_EQ(report.blocks[4].rows[0].name, L"Built");
}

// Here no folder list is passed in, so it has to come from the registry at each call: four blocks
// while there are no shell folders, five once one is set on the same image.
TEST_F(SysInfoReportCollectTest, BatchCollectionBuildsTheFoldersAsThePageStarts) {
  EXPECT_EQ(Categories(*CollectSysInfoReportOf(Image())).size(), 4u);
  SetText(ce::RootKey::LocalMachine, L"Explorer\\Shell Folders", L"Fonts", L"\\Windows\\Fonts");
  const auto report = CollectSysInfoReportOf(Image());
  EXPECT_EQ(Categories(*report), (std::vector<int>{kSysInfoOwner, kSysInfoDevice, kSysInfoMemory,
                                                   kSysInfoDisplay, kSysInfoFolders}));
  EXPECT_EQ(report->blocks[4].rows[0].value, L"\\Windows\\Fonts");
  // Every row is filed under its own block.
  for (const SysInfoBlock& block : report->blocks)
    for (const SysInfoItem& row : block.rows) EXPECT_EQ(row.category, block.category);
}

}  // namespace
}  // namespace korvane::test
