// The Task Manager's report: the document around the processes, every
// process with its modules, escaping, and the descriptor's path.
#include "modules/system/taskman_report.h"

#include <gtest/gtest.h>

#include "modules/system/system_modules.h"
#include "modules/system/taskman_tree.h"
#include "report/module_report.h"
#include "report/report_writer.h"
#include "taskman_fixture.h"

namespace korvane::test {
namespace {

// Builds a tree item by hand, so the report can be tested without a kernel or an image. Only the
// text, location, id and modules vary; the heap id, thread count and priority are the same for
// every process. The two ids in use show how hex is printed: 0xAF01 comes out as "AF01h" and 0x2
// as "2h", with no padding.
std::unique_ptr<ProcessItem> Process(std::wstring text, std::wstring location, ce::DWORD id,
                                     std::vector<ModuleLine> modules) {
  ce::PROCESSENTRY32 entry;
  entry.th32ProcessID = id;
  entry.th32DefaultHeapID = 0x60010;
  entry.cntThreads = 2;
  entry.pcPriClassBase = 251;
  auto item = std::make_unique<ProcessItem>();
  item->text = std::move(text);
  item->process = std::make_unique<CProcessNode>(entry, std::move(location));
  item->moduleLines = std::move(modules);
  return item;
}

// Holds a hand-filled tree that the two layout tests print, once as HTML and once as XML, so both
// formats are checked against the same records.
class ProcessReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The angle brackets tell the formats apart: HTML text escapes them to "Pocket&lt;PC&gt;",
    // while the XML element name, which cannot hold them, becomes "Pocket_PC_".
    SetDeviceName(L"Pocket<PC>");
    // One process covers the escaping and the missing path. The quote in the module name stays as
    // it is in HTML text but becomes &quot; in an XML attribute, and a module without a path is
    // reported under "\windows".
    m_tree.processes.push_back(
        Process(L"a&b.exe", L"\\Program Files\\<Tools>", 0xAF01,
                {{L"core\"dll.dll", L"\\Windows"}, {L"toolhelp.dll", std::nullopt}}));
    m_tree.processes.push_back(Process(L"nk.exe", L"", 0x2, {}));
    // An item without a node is left out.
    auto orphan = std::make_unique<ProcessItem>();
    orphan->text = L"orphan.exe";
    m_tree.processes.push_back(std::move(orphan));
  }
  // The device name is set outside the fixture and would carry over into later tests, so it is
  // cleared here, which also happens when an assertion has failed.
  void TearDown() override { SetDeviceName(L""); }

  ProcessTree m_tree;
};

TEST_F(ProcessReportTest, HtmlListsEachProcessWithItsModuleTable) {
  // Kept apart because it is expected twice: nk.exe has no modules and still gets the table with
  // its head, just without rows.
  const std::wstring table_head =
      L"\r\n<b>Dependency Modules</b><br>\r\n<table cellspacing=\"0\" border=\"1\" "
      L"cellpadding=\"3\">\r\n<thead>\r\n<th>Name</th>\r\n<th>Location</th>";
  const std::wstring expected =
      L"<html>\r\n<head>\r\n<title>Pocket&lt;PC&gt; - Tasks &amp; more</title>\r\n</head>\r\n"
      L"<body bgcolor=\"#FFFFFF\">\r\n<h3>Pocket&lt;PC&gt; - Tasks &amp; more</h3>\r\n"
      L"<p><b>Name: a&amp;b.exe<br></b>\r\nLocation: \\Program Files\\&lt;Tools&gt;<br>\r\n"
      L"Process Id: AF01h<br>\r\nHeap Id: 60010h<br>\r\nThread Count: 2<br>\r\n"
      L"Process's Priority: 251<p>\r\n" +
      table_head +
      L"\r\n<tr><td>core\"dll.dll</td><td>\\Windows</td></tr>"
      L"\r\n<tr><td>toolhelp.dll</td><td>\\windows</td></tr>"
      L"\r\n</table>\r\n<hr><br>\r\n"
      L"<p><b>Name: nk.exe<br></b>\r\nLocation: <br>\r\nProcess Id: 2h<br>\r\n"
      L"Heap Id: 60010h<br>\r\nThread Count: 2<br>\r\nProcess's Priority: 251<p>\r\n" +
      table_head + L"\r\n</table>\r\n<hr><br>\r\n</body>\r\n</html>";
  EXPECT_EQ(ProcessReportText(m_tree, kReportHtml, L"Tasks & more"), expected);
}

TEST_F(ProcessReportTest, XmlNestsModulesInProcesses) {
  // The title argument appears nowhere in this text, since the XML form is named after the device
  // alone.
  const std::wstring expected =
      L"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Pocket_PC_>"
      L"<process name=\"a&amp;b.exe\" location=\"\\Program Files\\&lt;Tools&gt;\" "
      L"procid=\"AF01h\" heapid=\"60010h\" threadcount=\"2\" procpriority=\"251\">\r\n"
      L"<module name=\"core&quot;dll.dll\" location=\"\\Windows\"/>\r\n"
      L"<module name=\"toolhelp.dll\" location=\"\\windows\"/>\r\n"
      L"</process>\r\n"
      L"<process name=\"nk.exe\" location=\"\" procid=\"2h\" heapid=\"60010h\" "
      L"threadcount=\"2\" procpriority=\"251\">\r\n"
      L"</process>\r\n"
      L"\r\n</Pocket_PC_>";
  EXPECT_EQ(ProcessReportText(m_tree, kReportXml, L"ignored"), expected);
}

TEST_F(ProcessReportTest, DescriptorCollectsAndTakesTheDefaultTitle) {
  const ModuleReport& report = TaskManagerModule().report;
  ASSERT_TRUE(report.IsBuilt());
  EXPECT_STREQ(report.fileName, L"Process.htm");
  EXPECT_STREQ(report.cliName, L"process");
  // The records come from the descriptor's own collect function here, not from the fixture's tree.
  TaskImage image(R"({"processes": [{"id": 7, "exe": "tmail.exe", "threads": 3,
                     "modules": [{"name": "cemapi.dll", "path": "\\Windows"}]}]})",
                  {});
  ASSERT_TRUE(image.IsOpen()) << image.Error();
  SetDeviceName(L"Pocket_PC");
  const auto records = report.collect(image.Image());
  // Passed in empty and filled by the call with the descriptor's default title, which must also
  // reach the document's title element.
  std::wstring title;
  const std::wstring html = ModuleReportText(report, *records, kReportHtml, title);
  EXPECT_EQ(title, L"Processes List");
  EXPECT_NE(html.find(L"<title>Pocket_PC - Processes List</title>"), std::wstring::npos);
  // The modules are there without any folder having been opened.
  EXPECT_NE(html.find(L"<tr><td>cemapi.dll</td><td>\\Windows</td></tr>"), std::wstring::npos);
}

}  // namespace
}  // namespace korvane::test
