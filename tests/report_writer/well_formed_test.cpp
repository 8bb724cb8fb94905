// Every report the batch program can write, on the sample handheld with a
// hostile library and device name added, read back by a real XML parser
// (Python's expat, through xml.dom.minidom). The HTML reports are HTML 3
// style, not XHTML, so they are checked for characters HTML forbids.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/text.h"
#include "report_test_support.h"
#include "sample/pe_writer.h"
#include "sample/sample_image.h"
#include "shell/batch_report.h"

namespace korvane {
namespace {

using test::TempFolder;

// "" when `file` parses as XML, else the parser's complaint.
std::string XmlParserComplaint(const std::filesystem::path& file) {
  const std::string command = std::string(KORVANE_PYTHON) +
                              " -c 'import sys, xml.dom.minidom; "
                              "xml.dom.minidom.parse(sys.argv[1])' '" +
                              file.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "cannot run " + command;
  std::string output;
  char buffer[512];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  const int status = pclose(pipe);
  if (status == 0) return "";
  return output.empty() ? "the parser failed" : output;
}

// The first byte HTML forbids (a control character other than tab, CR and
// LF), or the first reference to a character it forbids; "" when none.
std::string ForbiddenInHtml(const std::string& bytes) {
  for (unsigned char c : bytes)
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') return "byte " + std::to_string(c);
  static const std::regex reference("&#([0-9]+);");
  for (std::sregex_iterator it(bytes.begin(), bytes.end(), reference), end; it != end; ++it) {
    const unsigned long code = std::stoul((*it)[1]);
    if (code == 0xFFFE || code == 0xFFFF || (code >= 0xD800 && code <= 0xDFFF) || code < 0x20 ||
        code > 0x10FFFF)
      return it->str();
  }
  return "";
}

class WellFormedReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(kvgen::WriteSampleImage(Image(), {}, &error)) << error;
    kvgen::PeRecipe recipe;
    kvgen::VersionResource version;
    kvgen::VersionStringTable table;
    table.strings = {{L"FileDescription", L"ctl\x01\x0b\x1f end"},
                     {L"CompanyName", L"M\u00fcller & <Co> \"q\" 'a' \u014csaka \u20ac"},
                     {L"FileVersion", L"1.0\ufffe\uffff"}};
    version.string_tables = {table};
    recipe.versions = {version};
    const auto bytes = kvgen::BuildPe(recipe);
    std::ofstream(Image() / "fs" / "Windows" / "h&'stile.dll", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // A later section wins: the device's name cannot be an XML name as it is.
    std::ofstream(Image() / "registry.reg", std::ios::app | std::ios::binary)
        << "\r\n[HKEY_LOCAL_MACHINE\\Ident]\r\n\"Name\"=\"1st M\xc3\xbcller:PDA <x>\"\r\n";
  }
  std::filesystem::path Image() const { return m_temp.Path() / "image"; }

  // The report's bytes as the batch program writes them into a file.
  std::string Report(const ModuleDescriptor& module, const char* format) {
    const auto out = m_temp.Path() / "report";
    std::ostringstream stdoutText, stderrText;
    const int code = RunBatchReport(
        {"--device", Image().string(), "--module", ce::WideToUtf8(module.report.cliName),
         "--format", format, "--title", "T\x01<i>", "-o", out.string()},
        nullptr, stdoutText, stderrText);
    EXPECT_EQ(code, 0) << stderrText.str();
    std::string bytes;
    EXPECT_EQ(ce::ReadWholeFile(out, bytes), 0);
    return bytes;
  }

  TempFolder m_temp;
};

TEST_F(WellFormedReportsTest, EveryXmlReportParses) {
  ASSERT_FALSE(BatchReportModules().empty());
  for (const ModuleDescriptor* module : BatchReportModules()) {
    SCOPED_TRACE(ce::WideToUtf8(module->report.cliName));
    const std::string xml = Report(*module, "xml");
    const auto file = m_temp.Path() / "report.xml";
    std::ofstream(file, std::ios::binary) << xml;
    EXPECT_EQ(XmlParserComplaint(file), "");
    for (unsigned char c : xml) ASSERT_LT(c, 0x80) << "a byte above ASCII";
  }
}

TEST_F(WellFormedReportsTest, EveryHtmlReportHoldsOnlyWhatHtmlAllows) {
  for (const ModuleDescriptor* module : BatchReportModules()) {
    SCOPED_TRACE(ce::WideToUtf8(module->report.cliName));
    EXPECT_EQ(ForbiddenInHtml(Report(*module, "html")), "");
  }
}

TEST_F(WellFormedReportsTest, HostileStringsArriveWithTheirCharactersReplaced) {
  const ModuleDescriptor* dll = nullptr;
  for (const ModuleDescriptor* module : BatchReportModules())
    if (ce::WideToUtf8(module->report.cliName) == "dll") dll = module;
  ASSERT_TRUE(dll);
  const std::string xml = Report(*dll, "xml");
  EXPECT_EQ(xml.rfind("<_1st_M_ller_PDA__x_>\r\n", 0), 0u) << xml.substr(0, 80);
  EXPECT_NE(xml.find("name=\"h&amp;&apos;stile.dll\" location=\"\\Windows\" "
                     "description=\"ctl??? end\" version=\"1.0??\" "
                     "vendor=\"M&#252;ller &amp; &lt;Co&gt; &quot;q&quot; &apos;a&apos; "
                     "&#332;saka &#8364;\""),
            std::string::npos);
  const std::string html = Report(*dll, "html");
  EXPECT_NE(html.find("<title>1st M\xfcller:PDA &lt;x&gt; - T?&lt;i&gt;</title>"),
            std::string::npos);
  EXPECT_NE(html.find("<td>ctl??? end</td>"), std::string::npos);
  EXPECT_NE(html.find("<td>M\xfcller &amp; &lt;Co&gt; \"q\" 'a' &#332;saka &#8364;</td>"),
            std::string::npos);
}

}  // namespace
}  // namespace korvane
