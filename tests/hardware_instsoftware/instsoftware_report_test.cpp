// The short and detailed reports, and korvane-report's --detailed.
#include "modules/hardware/instsoftware_report.h"

#include <gtest/gtest.h>

#include <sstream>

#include "instsoftware_fixture.h"
#include "modules/hardware/hardware_modules.h"
#include "modules/hardware/instsoftware_list.h"
#include "platform/device_image.h"
#include "report/report_writer.h"
#include "shell/batch_report.h"

namespace korvane::test {
namespace {

// Three programs: one with markup in its name and its entries, one whose
// log is gone, one with a single folder.
class InstalledReport : public ::testing::Test {
 protected:
  // The columns are set up before the programs are collected into the model, and the sort comes
  // last. It puts the names in descending order: Zed, Gone, A&B's, the order the expected reports
  // below rely on.
  void SetUp() override {
    // Each of the three markup characters becomes an underscore in the XML element name, which
    // gives PPC___, while the HTML title keeps them as entities.
    SetDeviceName(L"PPC<&>");
    m_image.Write(L"\\P\\a.exe", 10);
    m_image.AddProgram(L"A&B's");
    // Only a.exe exists on the device. The second file of this log is missing, so the reports show
    // it with an empty size.
    m_image.WriteLog(L"A&B's",
                     L"0\r\n\\P\r\na.exe\r\n0\r\n\\P\r\nf\"1\".txt\r\n4\r\nl Soft\\K<2>\r\n");
    m_image.AddProgram(L"Gone");
    m_image.AddProgram(L"Zed");
    m_image.WriteLog(L"Zed", L"2\r\n\\Z\r\n");
    SetUpInstalledColumns(m_list.model);
    CollectInstalledSoftware(m_list, &m_image.Registry(), &m_image.Fs());
    // The reports follow the list's order.
    SortInstalledApps(m_list.model, kInstalledName, 1);
  }
  // The device name is global to the test program, so it is reset to keep it from reaching later
  // tests.
  void TearDown() override { SetDeviceName(L""); }

  // Reads the size text from the list itself, so the expected reports need no byte counts for the
  // logs. An unknown name gives "?", which makes the comparison fail visibly instead of matching
  // an empty size.
  std::wstring SizeOf(const std::wstring& name) const {
    for (std::size_t row = 0; row < m_list.model.RowCount(); ++row)
      if (m_list.model.RecordAt(row)->name == name)
        return m_list.model.FieldText(row, kInstalledSize);
    return L"?";
  }

  AppsImage m_image;
  KeptBoxes m_boxes;
  InstalledSoftwareList m_list;
};

// The program without a log keeps its row here, with 0 bytes, whereas the detailed report drops
// it. The XML form has no declaration and does not use the title.
TEST_F(InstalledReport, ShortReportIsTheListEveryRowIncluded) {
  EXPECT_EQ(InstalledShortReport(m_list, kReportXml, L"T"),
            L"<PPC___>\r\n"
            L"<row name=\"Zed\" size=\"" +
                SizeOf(L"Zed") +
                L"\"/>\r\n"
                L"<row name=\"Gone\" size=\"0 bytes\"/>\r\n"
                L"<row name=\"A&amp;B&apos;s\" size=\"" +
                SizeOf(L"A&B's") + L"\"/>\r\n</PPC___>");
  // In HTML the apostrophe stays as it is, while the XML attribute above needs it as an entity.
  const std::wstring html = InstalledShortReport(m_list, kReportHtml, L"T");
  EXPECT_NE(html.find(L"<td>A&amp;B's</td>"), std::wstring::npos);
  EXPECT_NE(html.find(L"<td>Gone</td>"), std::wstring::npos);
}

TEST_F(InstalledReport, DetailedHtmlLeavesOutTheProgramWithoutALog) {
  // The part each program starts with, up to the head of its file table. The two placeholders are
  // filled separately for each program.
  const std::wstring program =
      L"<table cellspacing=\"0\" cellpadding=\"2\" border=\"0\" bordercolor=\"#003399\">\r\n"
      L"<tr><td><b>Name:</b></td><td>%NAME%</td></tr>\r\n"
      L"<tr><td><b>Size:</b></td><td>%SIZE%</td></tr></table>"
      L"<h3>Installed Files</h3><table cellspacing=\"0\" cellpadding=\"2\" border=\"1\" "
      L"bordercolor=\"#003399\">\r\n<thead><th>Type</th><th>Name</th><th>Location</th>"
      L"<th>Size</th></thead>";
  // Takes the template by value, so the original can be used again. The 6 is the length of both
  // %NAME% and %SIZE%.
  auto fill = [&](std::wstring text, const std::wstring& name, const std::wstring& size) {
    text.replace(text.find(L"%NAME%"), 6, name);
    text.replace(text.find(L"%SIZE%"), 6, size);
    return text;
  };
  // Closes one program's table and draws the line after it; it follows the last program as well.
  const std::wstring end = L"\r\n</table><p>\r\n<hr><p>\r\n";
  // Device name and title are escaped in both places where they appear. Empty cells are filled
  // with a non-breaking space, and the quotes in the file name stay plain because they stand in
  // text, not in an attribute.
  const std::wstring expected =
      L"<html>\r\n<head>\r\n<title>PPC&lt;&amp;&gt; - Mine &amp; yours</title>\r\n</head>\r\n"
      L"<body bgcolor=\"#FFFFFF\">\r\n<font face=\"Tahoma\" size=\"1\">\r\n"
      L"<h3>PPC&lt;&amp;&gt; - Mine &amp; yours</h3>" +
      fill(program, L"Zed", SizeOf(L"Zed")) +
      L"\r\n<tr><td>Directory</td><td>\\Z</td><td>&nbsp;</td><td>&nbsp;</td></tr>" + end +
      fill(program, L"A&amp;B's", SizeOf(L"A&B's")) +
      L"\r\n<tr><td>File</td><td>a.exe</td><td>\\P</td><td>10 bytes</td></tr>"
      L"\r\n<tr><td>File</td><td>f\"1\".txt</td><td>\\P</td><td>&nbsp;</td></tr>"
      L"\r\n<tr><td>Registry</td><td>Soft\\K&lt;2&gt;</td><td>HKEY_LOCAL_MACHINE</td>"
      L"<td>&nbsp;</td></tr>" +
      end + L"\r\n</font>\r\n</body>\r\n</html>";
  // Drops the boxes kept while the fixture built its list, so that the check at the end covers the
  // report alone.
  m_boxes.shown.clear();
  EXPECT_EQ(InstalledDetailedReport(m_list, kReportHtml, L"Mine & yours"), expected);
  EXPECT_TRUE(m_boxes.shown.empty());  // a missing log is left out without a word
}

// Here the values are attributes, so quotes are escaped too, and an empty value stays as an empty
// attribute. Unlike the short XML report this one starts with a declaration.
TEST_F(InstalledReport, DetailedXmlEscapesEveryValue) {
  EXPECT_EQ(InstalledDetailedReport(m_list, kReportXml, L"T"),
            L"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<PPC___>"
            L"<row name=\"Zed\" size=\"" +
                SizeOf(L"Zed") +
                L"\">\r\n"
                L"<item type=\"Directory\" name=\"\\Z\" location=\"\" size=\"\"/>\r\n"
                L"</row>"
                L"<row name=\"A&amp;B&apos;s\" size=\"" +
                SizeOf(L"A&B's") +
                L"\">\r\n"
                L"<item type=\"File\" name=\"a.exe\" location=\"\\P\" size=\"10 bytes\"/>\r\n"
                L"<item type=\"File\" name=\"f&quot;1&quot;.txt\" location=\"\\P\" size=\"\"/>\r\n"
                L"<item type=\"Registry\" name=\"Soft\\K&lt;2&gt;\" "
                L"location=\"HKEY_LOCAL_MACHINE\" size=\"\"/>\r\n"
                L"</row>\r\n</PPC___>");
}

TEST_F(InstalledReport, DetailedReportReadsTheLogsWhenItIsMade) {
  // Replaces the log after the list was collected. The new entry can only turn up in the report if
  // the log is read during the call.
  m_image.WriteLog(L"Zed", L"6\r\n\\Z\\z.dll\r\n");
  const std::wstring xml = InstalledDetailedReport(m_list, kReportXml, L"T");
  EXPECT_NE(xml.find(L"<item type=\"Self-Register DLL\" name=\"\\Z\\z.dll\""), std::wstring::npos);
  // A list that was never filled has no registry or file system behind it; the report is then just
  // the declaration and an empty device element.
  InstalledSoftwareList noDevice;
  EXPECT_EQ(InstalledDetailedReport(noDevice, kReportXml, L"T"),
            L"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<PPC___>\r\n</PPC___>");
}

// Reuses the programs of the report fixture, but runs the batch program's entry point on the image
// directory and captures both of its streams.
class InstalledBatch : public InstalledReport {
 protected:
  // Empties both streams first, so the checks after a call see the output of that call only.
  // Returns the exit code.
  int Run(const std::vector<std::string>& args) {
    m_out.str("");
    m_err.str("");
    return RunBatchReport(args, nullptr, m_out, m_err);
  }
  std::ostringstream m_out, m_err;
};

TEST_F(InstalledBatch, DetailedOnlyWhereTheModuleHasIt) {
  // The batch run opens the device from its directory, so the files describing the image have to
  // be on disk before the first run.
  m_image.WriteImageFiles("PPC<&>");
  const std::string dir = m_image.Dir().string();
  ce::ParseError error;
  auto image = ce::DeviceImage::Open(m_image.Dir(), &error);
  ASSERT_TRUE(image) << error.ToString();
  // The batch program lists the programs as the first refresh does.
  auto list = CollectInstalledSoftwareList(&image->GetRegistry(), image->GetFileSystem());
  for (int format : {kReportHtml, kReportXml}) {
    // The "-" after -o sends the report to the output stream, where it can be compared byte for
    // byte.
    const std::vector<std::string> common = {"--device", dir,
                                             "--module", "instsoftware",
                                             "--format", format == kReportXml ? "xml" : "html",
                                             "-o",       "-"};
    ASSERT_EQ(Run(common), 0) << m_err.str();
    EXPECT_EQ(m_out.str(),
              ReportFileBytes(InstalledShortReport(*list, format, L"Installed Software")));
    // The same arguments with --detailed in front, so the flag alone accounts for the different
    // report.
    std::vector<std::string> detailed = {"--detailed"};
    detailed.insert(detailed.end(), common.begin(), common.end());
    ASSERT_EQ(Run(detailed), 0) << m_err.str();
    EXPECT_EQ(m_out.str(),
              ReportFileBytes(InstalledDetailedReport(*list, format, L"Installed Software")));
    // The same bytes must also come from the detailed report's own module entry when it is called
    // without the command line.
    EXPECT_EQ(
        ReportFileBytes(BatchReportText(InstalledSoftwareDetailedReport(), *image, format, L"")),
        m_out.str());
  }
  // A module without a detailed report is refused with exit code 2 and a message naming it, and
  // nothing is written to the output; it does not fall back to the short report.
  EXPECT_EQ(Run({"--device", dir, "--module", "dll", "--format", "xml", "--detailed", "-o", "-"}),
            2);
  EXPECT_NE(m_err.str().find("--detailed does not apply to module 'dll'"), std::string::npos);
  EXPECT_TRUE(m_out.str().empty());
}

}  // namespace
}  // namespace korvane::test
