/*
 * Runs the batch report command in process against a tiny hand-made device image and checks exit
 * codes, messages and exact output. The fixture writes the registry, the device description and a
 * few files, and its Run helper collects both output streams. The tests compare standard output,
 * the output file and the file saved through the normal save code, which must agree byte for byte.
 * Others cover refused requests and the naming of modules; where the program's path is defined,
 * one starts it as a separate process.
 */
#include "shell/batch_report.h"
// Before any system header: the file-system header names ::stat, which
// <sys/stat.h> also declares as a function.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/device_image.h"
#include "platform/filesystem.h"
#include "platform/text.h"
#include "report/report_writer.h"
#include "report/save_report_file.h"
#include "report_test_support.h"
#include "shell/module_list.h"

namespace korvane {
namespace {

using test::RecordingSink;
using test::TempFolder;

// A handheld with three libraries, one of them in ROM, whose owner keeps
// Size first and hides ROM files.
class BatchReportTest : public ::testing::Test {
 protected:
  // The files are chosen for what the list must do with them: util.DLL has an upper-case
  // extension, a&b.dll needs escaping in markup, coredll.dll is marked as ROM and readme.txt is no
  // library. The sizes 1536 and 10 give "1.5 KB" and "10 bytes" in the expected text.
  void SetUp() override {
    Put("registry.reg",
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Ident]\r\n\"Name\"=\"Pocket_PC\"\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Brellwick\\Korvane\\Settings]\r\n"
        "\"dc\"=\"501234\"\r\n\"hr4\"=dword:00000001\r\n");
    // In a raw string the doubled backslashes reach the JSON parser, which reads each pair as one.
    Put("device.json",
        R"({"files": {"\\Windows\\coredll.dll": {"attributes": ["inrom", "rommodule"]}}})");
    Put("fs/Windows/coredll.dll", std::string(4096, 'c'));
    Put("fs/Windows/a&b.dll", std::string(1536, 'a'));
    Put("fs/util.DLL", std::string(10, 'u'));
    Put("fs/Temp/readme.txt", "x");
  }
  // Paths start at the image's root, so names of device files begin with "fs/". Parent folders are
  // made as needed, and an existing file is replaced, which later tests use to swap the registry.
  void Put(const std::string& name, const std::string& bytes) {
    const auto path = m_image.Path() / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string Image() const { return m_image.Path().string(); }
  // Empties both streams before running, so each check sees the output of the latest run alone.
  int Run(const std::vector<std::string>& args) {
    m_out.str("");
    m_err.str("");
    return RunBatchReport(args, nullptr, m_out, m_err);
  }

  TempFolder m_image;
  std::ostringstream m_out, m_err;
};

TEST_F(BatchReportTest, WritesTheListAsTheFirstRefreshShowsIt) {
  ASSERT_EQ(Run({"--device", Image(), "--module", "dll", "--format", "xml", "-o", "-"}), 0)
      << m_err.str();
  // The whole text is compared, so the order of rows and attributes, the CRLF line ends and the
  // missing line end after the root element all count.
  EXPECT_EQ(m_out.str(),
            "<Pocket_PC>\r\n"
            "<row size=\"10 bytes\" name=\"util.DLL\" location=\"\\\" description=\"\" "
            "version=\"\" vendor=\"\"/>\r\n"
            "<row size=\"1.5 KB\" name=\"a&amp;b.dll\" location=\"\\Windows\" description=\"\" "
            "version=\"\" vendor=\"\"/>\r\n"
            "</Pocket_PC>");
  ASSERT_EQ(Run({"--device", Image(), "--module", "DLL", "--format", "html", "--title", "Mine",
                 "-o", "-"}),
            0);
  // A title given on the command line replaces the default "DLL's", while the device's name in
  // front of it stays.
  EXPECT_NE(m_out.str().find("<h3>Pocket_PC - Mine</h3>"), std::string::npos);
  EXPECT_NE(m_out.str().find("<td>a&amp;b.dll</td>"), std::string::npos);
  ASSERT_EQ(Run({"--device", Image(), "--module", "dll", "--format", "html", "-o", "-"}), 0);
  EXPECT_NE(m_out.str().find("<title>Pocket_PC - DLL's</title>"), std::string::npos);
}

TEST_F(BatchReportTest, OutputFileHoldsTheBytesTheSaveFlowWrites) {
  const auto out = m_image.Path() / "out.htm";
  // If the old content were added to rather than replaced, the comparison with the saved file at
  // the end would fail. The file lies outside "fs", so it is not one of the device's own files.
  Put("out.htm", "an older, longer report that must go");
  ASSERT_EQ(Run({"--device", Image(), "--module", "dll", "--format", "html", "-o", out.string()}),
            0)
      << m_err.str();
  std::string batch;
  ASSERT_EQ(ce::ReadWholeFile(out, batch), 0);

  // The same list saved into the device as the page's Save does.
  ce::ParseError error;
  // The image is opened a second time through the library, so the list is built independently of
  // the batch run above.
  auto image = ce::DeviceImage::Open(m_image.Path(), &error);
  ASSERT_TRUE(image) << error.ToString();
  const ModuleDescriptor* module = FindModuleByCliName(L"dll");
  ASSERT_TRUE(module);
  const std::wstring text = BatchReportText(*module, *image, kReportHtml, L"");
  RecordingSink sink;
  ASSERT_TRUE(
      SaveReportFile(text, L"\\Temp\\Dll.htm", image->GetFileSystem(), CurrentReplaceQuestion()));
  // The device path \Temp\Dll.htm is the host file fs/Temp/Dll.htm under the image's folder.
  std::string saved;
  ASSERT_EQ(ce::ReadWholeFile(m_image.Path() / "fs/Temp/Dll.htm", saved), 0);
  EXPECT_EQ(batch, saved);
}

TEST_F(BatchReportTest, BadRequestsFailWithAMessage) {
  // Code 2 goes with mistakes in the arguments, such as a missing value. Code 1 goes with a
  // request that is complete but cannot be met: a module, an image or an output path that does not
  // work.
  const struct {
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      {{"--device", Image(), "--module", "memory", "--format", "html", "-o", "-"},
       1,
       "unknown module 'memory' (known: "},
      {{"--device", (m_image.Path() / "nothing").string(), "--module", "dll", "--format", "xml",
        "-o", "-"},
       1,
       "cannot read the device image"},
      {{"--device", Image(), "--module", "dll", "--format", "xml", "-o",
        (m_image.Path() / "no/such/dir/r.xml").string()},
       1,
       "cannot write"},
      {{"--device", Image(), "--module", "dll", "--format", "txt", "-o", "-"},
       2,
       "--format must be html, xml or json"},
      {{"--device", Image(), "--format", "xml", "-o", "-"}, 2, "--module is required"},
      {{"--device", Image(), "--module", "dll", "--format", "xml"}, 2, "-o is required"},
      {{"--device", Image(), "--module"}, 2, "--module needs a value"},
      {{"--verbose"}, 2, "unknown argument '--verbose'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), c.code) << c.message;
    EXPECT_NE(m_err.str().find(c.message), std::string::npos) << m_err.str();
    // A refused request must leave standard output empty, so that a reader of the pipe never takes
    // part of a message for a report.
    EXPECT_TRUE(m_out.str().empty());
  }
  // A broken registry names its file and line.
  Put("registry.reg", "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\x\r\n");
  EXPECT_EQ(Run({"--device", Image(), "--module", "dll", "--format", "xml", "-o", "-"}), 1);
  EXPECT_NE(m_err.str().find("registry.reg:3"), std::string::npos) << m_err.str();
}

TEST_F(BatchReportTest, StandardOutputGetsTheFileBytesOrAFailure) {
  for (const char* module : {"dll", "appfiles"}) {
    for (const char* format : {"html", "xml"}) {
      // The same file is used on every pass, so each run must replace the report of the one
      // before.
      const auto file = m_image.Path() / "out.report";
      ASSERT_EQ(
          Run({"--device", Image(), "--module", module, "--format", format, "-o", file.string()}),
          0)
          << m_err.str();
      std::string written;
      ASSERT_EQ(ce::ReadWholeFile(file, written), 0);
      ASSERT_EQ(Run({"--device", Image(), "--module", module, "--format", format, "-o", "-"}), 0);
      EXPECT_EQ(m_out.str(), written) << module << " " << format;
      EXPECT_FALSE(written.empty());
    }
  }
  // An output that takes nothing (a closed pipe, a full disk).
  std::ostream closed(nullptr);
  // Cleared by hand because the call below bypasses Run. A stream built without a buffer is in a
  // failed state from the start, so every write to it fails.
  m_err.str("");
  EXPECT_EQ(
      RunBatchReport({"--device", Image(), "--module", "appfiles", "--format", "xml", "-o", "-"},
                     nullptr, closed, m_err),
      1);
  EXPECT_NE(m_err.str().find("cannot write to standard output"), std::string::npos) << m_err.str();
}

TEST_F(BatchReportTest, ListsTheModulesItKnows) {
  EXPECT_EQ(Run({"--list-modules"}), 0);
  // Every module whose report is built, one a line, in module order; the
  // list grows as modules land.
  std::string expected;
  // The expected list comes from the same module table as the output, so the two literal searches
  // below pin some names and their order separately.
  for (const ModuleDescriptor* module : AllModules())
    if (module->HasReport() && module->report.IsBuilt())
      expected += ce::WideToUtf8(module->report.cliName) + "\n";
  EXPECT_EQ(m_out.str(), expected);
  EXPECT_NE(m_out.str().find("dll\nactivex\n"), std::string::npos) << m_out.str();
  EXPECT_NE(m_out.str().find("\ndevmanager\n"), std::string::npos) << m_out.str();
}

TEST(BatchReportNameTest, NamesComeFromTheDefaultReportFileNames) {
  // Every module with a report is named after its file name, lower-cased
  // and without the extension; the names tell the modules apart.
  std::set<std::wstring> names;
  for (const ModuleDescriptor* module : AllModules()) {
    // A module without a report must have no command line name either, or it could be asked for by
    // that name.
    if (!module->HasReport()) {
      EXPECT_EQ(module->report.cliName, nullptr) << module->id;
      continue;
    }
    // "Dll.htm" is cut at its last dot to "Dll" and lower-cased to "dll".
    std::wstring expected = module->report.fileName;
    expected = ce::ToLower(expected.substr(0, expected.rfind(L'.')));
    EXPECT_EQ(module->report.cliName, expected);
    // insert reports false for a name already in the set, so two modules sharing one name fail
    // here.
    EXPECT_TRUE(names.insert(module->report.cliName).second) << module->id;
  }
  EXPECT_EQ(names.size(), 11u);
  // The odd spelling is what the rule above derives from that module's file name, so the lookup
  // must accept it as it stands, in any case.
  EXPECT_EQ(FindModuleByCliName(L"STOARGE"), FindModule(kStorageCard));
  EXPECT_EQ(FindModuleByCliName(L"memory"), nullptr);
}

#ifdef KORVANE_REPORT_EXE
TEST_F(BatchReportTest, ProgramWritesToStandardOutput) {
  // Runs the real executable, so its own handling of arguments and standard output is covered too.
  // Messages are thrown away, and the image's path is quoted for the shell.
  const std::string command = std::string(KORVANE_REPORT_EXE) + " --device '" + Image() +
                              "' --module dll --format xml -o - 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string out;
  char buffer[512];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // The status is available only after the pipe has been read to its end; 0 means the program
  // ended normally with success.
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_TRUE(out.starts_with("<Pocket_PC>\r\n<row size=\"10 bytes\"")) << out;
}
#endif

}  // namespace
}  // namespace korvane
