// The Databases module's reports: the databases with their facts and sort
// orders in HTML and XML, the mounted volumes as a list, both through the
// descriptor and through korvane-report.
#include "shell/batch_report.h"
// Before any system header: the file-system header names ::stat, which
// <sys/stat.h> also declares as a function.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "modules/software/database_scan.h"
#include "modules/software/software_modules.h"
#include "platform/device_json.h"
#include "platform/text.h"
#include "report/module_report.h"
#include "report/report_writer.h"
#include "software_fixture.h"

namespace korvane {
namespace {

// Three databases: one with two sort orders, one without any whose name
// needs escaping and whose last change cannot be shown, and one more with
// a sort order, so both separators between databases appear.
class DatabaseReportTest : public ::testing::Test {
 protected:
  // The device name is shared by the whole process and shows up in every report, so it is saved
  // here and put back in TearDown. That also undoes the change the XML test makes halfway through.
  void SetUp() override {
    m_oldName = DeviceName();
    SetDeviceName(L"Pocket_PC");
    ce::DatabaseDesc contacts;
    contacts.oid = 0x1000001;
    contacts.name = L"Contacts Database";
    contacts.type = 24;
    contacts.records = 148;
    contacts.size = 61440;
    contacts.last_change = *ce::ParseUtcTime("2004-05-27T18:02:11Z");
    // The upper 16 bits of the first number are the column id and the lower 16 its type:
    // 0x4013001F gives 16403 and String, and 0x0002000B gives 2 and a type with no name in the
    // report. The second number holds the style flags, where 3 reads as descending and case
    // insensitive.
    contacts.sort_orders = {{0x4013001F, 3}, {0x0002000B, 0}};
    ce::DatabaseDesc odd;
    odd.oid = 0x1000002;
    odd.name = L"Q&A <\"draft\">";
    odd.records = 0;
    odd.size = 512;
    // With the top bit set the value is outside the range that can be shown as a date, so Modified
    // stays empty. The type is left unset as well and also comes out empty.
    odd.last_change = ce::FILETIME::FromValue(0x8000000000000000ull);
    ce::DatabaseDesc speed;
    speed.oid = 0x1000003;
    speed.name = L"Speed.Dial";
    speed.type = 1000;
    speed.records = 4;
    speed.size = 1024;
    speed.last_change = *ce::ParseUtcTime("2004-01-06T19:30:00Z");
    // Column id 1 with type 0x0012, reported as UShort. Flag 4 alone gives "Unknown First".
    speed.sort_orders = {{0x00010012, 4}};
    ce::DatabasesDesc desc;
    desc.object_store = {contacts, odd, speed};
    desc.volumes = {{L"\\Storage Card\\Contacts.cdb", {}}, {L"\\A&B.vol", {}}};
    m_store = std::make_unique<ce::DatabaseStore>(desc, m_faults);
  }
  void TearDown() override { SetDeviceName(m_oldName); }

  // The mode picks databases or mounted volumes, and has to be the same for the columns and for
  // the rows that fill them.
  DatabaseList Collect(DatabaseMode mode) {
    DatabaseList list;
    SetUpDatabaseColumns(list.model, mode);
    CollectDatabases(list, m_store.get(), ce::LocaleInfo{}, mode);
    return list;
  }

  std::wstring m_oldName;
  // Declared before m_store so that it is destroyed after the store built with it. A test can
  // change the faults later and the store's next read sees them.
  ce::FaultTable m_faults;
  std::unique_ptr<ce::DatabaseStore> m_store;
};

TEST_F(DatabaseReportTest, HtmlHasEachDatabaseWithItsColumnTable) {
  const DatabaseList list = Collect(DatabaseMode::All);
  // The title goes both ways: passed in empty, it comes back holding the module's own title, and a
  // title already set is used as it is.
  std::wstring title;
  // The rule between databases depends on the one before it: a column table is followed by
  // "<br><hr><br>", a database without sort orders by "<hr><br>", and the last one by neither.
  // Quotes in a name stay as they are here, while the XML report escapes them.
  EXPECT_EQ(ModuleReportText(DatabasesModule().report, list, kReportHtml, title),
            L"<html>\r\n<head>\r\n<title>Pocket_PC - Databases Information</title>\r\n"
            L"</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n<h3>Databases</h3>\r\n"
            L"<b>Contacts Database</b><br>Oid: 0x1000001<br>Type: 24<br>Records: 148<br>"
            L"Size: 61440 bytes<br>Modified: Thursday, May 27, 2004 6:02 PM<p>"
            L"<b>Column</b><br>\r\n"
            L"<table cellspacing=\"0\" cellpadding=\"3\" border=\"1\">\r\n<thead>\r\n"
            L"<th>ID</th>\r\n<th>Type</th>\r\n<th>Style</th>\r\n"
            L"<tr>\r\n<td>16403</td>\r\n<td>String</td>\r\n"
            L"<td>Descending Case Insensitive</td>\r\n</tr>\r\n"
            L"<tr>\r\n<td>2</td>\r\n<td></td>\r\n<td>-</td>\r\n</tr>\r\n</table>"
            L"\r\n<br><hr><br>\r\n"
            L"<b>Q&amp;A &lt;\"draft\"&gt;</b><br>Oid: 0x1000002<br>Type: <br>Records: 0<br>"
            L"Size: 512 bytes<br>Modified: <p>"
            L"\r\n<hr><br>\r\n"
            L"<b>Speed.Dial</b><br>Oid: 0x1000003<br>Type: 1000<br>Records: 4<br>"
            L"Size: 1024 bytes<br>Modified: Tuesday, January 06, 2004 7:30 PM<p>"
            L"<b>Column</b><br>\r\n"
            L"<table cellspacing=\"0\" cellpadding=\"3\" border=\"1\">\r\n<thead>\r\n"
            L"<th>ID</th>\r\n<th>Type</th>\r\n<th>Style</th>\r\n"
            L"<tr>\r\n<td>1</td>\r\n<td>UShort</td>\r\n<td>Unknown First</td>\r\n</tr>\r\n"
            L"</table>"
            L"\r\n<p></body>\r\n</html>");
  EXPECT_EQ(title, L"Databases");
  // The user's title heads the page; the head keeps the module's words.
  title = L"Mine & yours";
  const std::wstring text = ModuleReportText(DatabasesModule().report, list, kReportHtml, title);
  EXPECT_TRUE(text.starts_with(L"<html>\r\n<head>\r\n<title>Pocket_PC - Databases Information"));
  EXPECT_NE(text.find(L"<h3>Mine &amp; yours</h3>\r\n"), std::wstring::npos);
}

TEST_F(DatabaseReportTest, XmlHasOneElementPerDatabaseWithItsColumns) {
  const DatabaseList list = Collect(DatabaseMode::All);
  std::wstring title;
  // A database without sort orders becomes a self-closing element. Style flags of 0 give an empty
  // attribute here, where the HTML table shows "-".
  EXPECT_EQ(ModuleReportText(DatabasesModule().report, list, kReportXml, title),
            L"<Pocket_PC>\r\n"
            L"<database name=\"Contacts Database\" oid=\"0x1000001\" type=\"24\" records=\"148\" "
            L"size=\"61440 bytes\" modified=\"Thursday, May 27, 2004 6:02 PM\">\r\n"
            L"<Column id=\"16403\" type=\"String\" style=\"Descending Case Insensitive\"/>\r\n"
            L"<Column id=\"2\" type=\"\" style=\"\"/>\r\n"
            L"</database>\r\n"
            L"<database name=\"Q&amp;A &lt;&quot;draft&quot;&gt;\" oid=\"0x1000002\" type=\"\" "
            L"records=\"0\" size=\"512 bytes\" modified=\"\"/>\r\n"
            L"<database name=\"Speed.Dial\" oid=\"0x1000003\" type=\"1000\" records=\"4\" "
            L"size=\"1024 bytes\" modified=\"Tuesday, January 06, 2004 7:30 PM\">\r\n"
            L"<Column id=\"1\" type=\"UShort\" style=\"Unknown First\"/>\r\n"
            L"</database>\r\n"
            L"</Pocket_PC>");
  // A device name that is no XML name still gives a well-formed root.
  SetDeviceName(L"My PPC");
  EXPECT_TRUE(DatabaseReportText(list, kReportXml, L"x").starts_with(L"<My_PPC>\r\n<database"));
  EXPECT_TRUE(DatabaseReportText(list, kReportXml, L"x").ends_with(L"</database>\r\n</My_PPC>"));
}

TEST_F(DatabaseReportTest, RowsInListOrderWithTheFactsOfTheMomentOfWriting) {
  DatabaseList list = Collect(DatabaseMode::All);
  // Ascending by size: 512, 1024, 61440. This differs from the order of collection, so the report
  // has to be following the list.
  SortDatabases(list.model, kDatabaseSize, -1);
  std::wstring text = DatabaseReportText(list, kReportXml, L"Databases");
  const auto odd = text.find(L"oid=\"0x1000002\"");
  const auto speed = text.find(L"oid=\"0x1000003\"");
  const auto contacts = text.find(L"oid=\"0x1000001\"");
  // Checking the last position is enough. npos is the largest value, so if contacts was found, the
  // two comparisons below can hold only if the others were found too.
  ASSERT_NE(contacts, std::wstring::npos);
  EXPECT_LT(odd, speed);
  EXPECT_LT(speed, contacts);

  // Once the databases cannot be read, the report keeps the rows' object
  // ids with empty names and zero numbers.
  m_faults.Replace({{"CeOidGetInfo", ce::FaultDesc{87, 0}}});
  text = DatabaseReportText(list, kReportXml, L"Databases");
  EXPECT_NE(text.find(L"<database name=\"\" oid=\"0x1000003\" type=\"\" records=\"0\" "
                      L"size=\"0 bytes\" modified=\"\"/>\r\n"),
            std::wstring::npos)
      << ce::WideToUtf8(text);
  EXPECT_EQ(text.find(L"Speed.Dial"), std::wstring::npos);
  EXPECT_EQ(text.find(L"<Column"), std::wstring::npos);
  const std::wstring html = DatabaseReportText(list, kReportHtml, L"Databases");
  // The sorted order survives the failed reads, with 0x1000003 still ahead of 0x1000001. Without
  // columns to show, the plain separator stands between them.
  EXPECT_NE(html.find(L"<b></b><br>Oid: 0x1000003<br>Type: <br>Records: 0<br>Size: 0 bytes<br>"
                      L"Modified: <p>\r\n<hr><br>\r\n<b></b><br>Oid: 0x1000001"),
            std::wstring::npos)
      << ce::WideToUtf8(html);
}

TEST_F(DatabaseReportTest, MountedVolumesAreAListOfDbvolumeRows) {
  const DatabaseList list = Collect(DatabaseMode::MountedVolumes);
  std::wstring title;
  // Volumes have a report descriptor of their own, which writes one flat element per row in place
  // of nested columns.
  EXPECT_EQ(ModuleReportText(DatabaseVolumesReport(), list, kReportXml, title),
            L"<Pocket_PC>\r\n"
            L"<dbvolume databasevolume=\"\\Storage Card\\Contacts.cdb\"/>\r\n"
            L"<dbvolume databasevolume=\"\\A&amp;B.vol\"/>\r\n"
            L"</Pocket_PC>");
  // The call above filled in the title. Left in place, it would be taken as one chosen by the
  // user, and the check of the default would prove nothing.
  title.clear();
  const std::wstring html = ModuleReportText(DatabaseVolumesReport(), list, kReportHtml, title);
  EXPECT_EQ(title, L"Mounted Volume");
  EXPECT_NE(html.find(L"<title>Pocket_PC - Mounted Volume</title>"), std::wstring::npos);
  EXPECT_NE(html.find(L"<th>Database Volume</th>"), std::wstring::npos);
  EXPECT_NE(html.find(L"<td>\\A&amp;B.vol</td>"), std::wstring::npos);
}

// korvane-report over an image folder.
class DatabaseBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before any run reads it. The name in this file becomes the XML root element and the start of
    // the HTML heading.
    std::ofstream(m_image.Dir() / "registry.reg")
        << "Windows Registry Editor Version 5.00\r\n\r\n"
           "[HKEY_LOCAL_MACHINE\\Ident]\r\n\"Name\"=\"Pocket_PC\"\r\n";
    // Property 1507347 is 0x00170013: column id 0x17 = 23 with type 0x13, reported as UInt. Flag 1
    // reads as Descending. No object id is given, and the report shows 0x1000001 for it.
    std::ofstream(m_image.Dir() / "device.json") << R"({"databases": {
        "object_store": [{"name": "Tasks Database", "type": 26, "records": 27, "size": 12288,
                          "last_change": "2004-05-21T12:10:30Z",
                          "sort_orders": [{"property": 1507347, "flags": 1}]}],
        "volumes": [{"name": "\\pim.vol"}]}})";
  }
  int Run(const std::vector<std::string>& args) {
    // Both streams are emptied first, so a test with several runs compares only the output of the
    // latest one.
    m_out.str("");
    m_err.str("");
    return RunBatchReport(args, nullptr, m_out, m_err);
  }
  std::string Image() const { return m_image.Dir().string(); }

  test::TempImage m_image;
  std::ostringstream m_out, m_err;
};

TEST_F(DatabaseBatchTest, DatabasesByDefaultVolumesWithMounted) {
  // The "-" after -o sends the report to the output stream, where the test can read it.
  ASSERT_EQ(Run({"--device", Image(), "--module", "database", "--format", "xml", "-o", "-"}), 0)
      << m_err.str();
  EXPECT_EQ(m_out.str(),
            "<Pocket_PC>\r\n"
            "<database name=\"Tasks Database\" oid=\"0x1000001\" type=\"26\" records=\"27\" "
            "size=\"12288 bytes\" modified=\"Friday, May 21, 2004 12:10 PM\">\r\n"
            "<Column id=\"23\" type=\"UInt\" style=\"Descending\"/>\r\n"
            "</database>\r\n"
            "</Pocket_PC>");
  // The option may stand anywhere among the others.
  ASSERT_EQ(
      Run({"--mounted", "--device", Image(), "--module", "database", "--format", "xml", "-o", "-"}),
      0)
      << m_err.str();
  // Only the volumes are left: the option replaces the list of databases and does not add to it.
  EXPECT_EQ(m_out.str(), "<Pocket_PC>\r\n<dbvolume databasevolume=\"\\pim.vol\"/>\r\n</Pocket_PC>");
  ASSERT_EQ(Run({"--device", Image(), "--module", "database", "--format", "html", "--mounted", "-o",
                 "-"}),
            0);
  // Here the heading carries the device name as well, unlike the plain "Databases" heading in the
  // tests above that go through the descriptor.
  EXPECT_NE(m_out.str().find("<h3>Pocket_PC - Mounted Volume</h3>"), std::string::npos);
}

// Arguments that do not fit together end the run with exit code 2 and a message on the error
// stream. Nothing reaches the output, so a caller that pipes it gets no partial report.
TEST_F(DatabaseBatchTest, MountedBelongsToTheDatabaseModuleOnly) {
  EXPECT_EQ(
      Run({"--device", Image(), "--module", "dll", "--mounted", "--format", "xml", "-o", "-"}), 2);
  EXPECT_NE(m_err.str().find("--mounted does not apply to module 'dll'"), std::string::npos)
      << m_err.str();
  EXPECT_TRUE(m_out.str().empty());
  // It takes no value: a word after it is an argument of its own.
  EXPECT_EQ(Run({"--device", Image(), "--module", "database", "--mounted", "yes", "--format", "xml",
                 "-o", "-"}),
            2);
  EXPECT_NE(m_err.str().find("unknown argument 'yes'"), std::string::npos) << m_err.str();
}

}  // namespace
}  // namespace korvane
