// Every report the batch program can write, on the sample handheld with a
// hostile library and device name added, read back by a real XML parser
// (Python's expat, through xml.dom.minidom). The HTML reports are HTML 3
// style, not XHTML, so they are checked for characters HTML forbids.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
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
  for (std::size_t at = bytes.find("&#"); at != std::string::npos; at = bytes.find("&#", at + 2)) {
    const std::size_t end = bytes.find(';', at);
    if (end == std::string::npos) break;
    const std::string digits = bytes.substr(at + 2, end - at - 2);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const unsigned long code = digits.size() > 8 ? 0xFFFFFFFF : std::stoul(digits);
    if (code == 0xFFFE || code == 0xFFFF || (code >= 0xD800 && code <= 0xDFFF) || code < 0x20 ||
        code > 0x10FFFF)
      return bytes.substr(at, end - at + 1);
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
    // Later sections win: a device name no XML name can be as it is, and a
    // control whose strings hold what XML cannot.
    const std::string clsid = "HKEY_CLASSES_ROOT\\CLSID\\{0BAD0BAD-0000-4000-8000-000000000001}";
    std::ofstream(Image() / "registry.reg", std::ios::app | std::ios::binary)
        << "\r\n[HKEY_LOCAL_MACHINE\\Ident]\r\n\"Name\"=" << Sz(L"1st M\u00fcller:PDA <x>\x01")
        << "\r\n\r\n[" << clsid << "]\r\n@=" << Sz(L"Hostile\x01 <Ctl> \uffff") << "\r\n\r\n["
        << clsid << "\\Control]\r\n\r\n[" << clsid << "\\ProgID]\r\n@=" << Sz(L"P&'\x1f.1")
        << "\r\n\r\n[" << clsid << "\\InprocServer32]\r\n@=" << Sz(L"\\Windows\\h&'stile.dll")
        << "\r\n";
    AddHostileDeviceFacts();
  }
  // A process and a database whose names hold what XML cannot.
  void AddHostileDeviceFacts() {
    const auto path = Image() / "device.json";
    nlohmann::json device = nlohmann::json::parse(std::ifstream(path));
    nlohmann::json process = device["processes"][0];
    process["id"] = "0x0BAD0001";
    process["exe"] = ce::WideToUtf8(L"h\x01<st>&\uffff.exe");
    process["path"] = ce::WideToUtf8(L"\\Windows\\h\x1fst.exe");
    process["protected"] = false;
    device["processes"].push_back(process);
    nlohmann::json database = device["databases"]["object_store"][0];
    database["name"] = ce::WideToUtf8(L"Db \x0b<&>\ufffe");
    device["databases"]["object_store"].push_back(database);
    std::ofstream(path, std::ios::trunc) << device.dump(2);
  }
  // A string value as hex(1): its UTF-16LE bytes with the terminator.
  static std::string Sz(const std::wstring& text) {
    std::string out = "hex(1):";
    char byte[4];
    for (std::uint8_t b : ce::WideToUtf16Le(text, true)) {
      std::snprintf(byte, sizeof byte, "%02x,", b);
      out += byte;
    }
    out.pop_back();
    return out;
  }
  std::filesystem::path Image() const { return m_temp.Path() / "image"; }

  // The report's bytes as the batch program writes them into a file; with
  // `variant`, the module's second report ("--mounted").
  std::string Report(const ModuleDescriptor& module, const char* format,
                     const char* variant = nullptr) {
    const auto out = m_temp.Path() / "report";
    std::vector<std::string> args = {
        "--device", Image().string(), "--module", ce::WideToUtf8(module.report.cliName),
        "--format", format,           "--title",  "T\x01<i>",
        "-o",       out.string()};
    if (variant) args.push_back(variant);
    std::ostringstream stdoutText, stderrText;
    const int code = RunBatchReport(args, nullptr, stdoutText, stderrText);
    EXPECT_EQ(code, 0) << stderrText.str();
    std::string bytes;
    EXPECT_EQ(ce::ReadWholeFile(out, bytes), 0);
    return bytes;
  }

  TempFolder m_temp;
};

// Every report the batch program writes: each module's, and its second
// report where it has one.
std::vector<std::pair<const ModuleDescriptor*, const char*>> EveryReport() {
  std::vector<std::pair<const ModuleDescriptor*, const char*>> reports;
  for (const ModuleDescriptor* module : BatchReportModules()) {
    reports.emplace_back(module, nullptr);
    if (module->reportVariantOption && module->reportVariant && module->reportVariant->IsBuilt())
      reports.emplace_back(module, module->reportVariantOption);
  }
  return reports;
}

TEST_F(WellFormedReportsTest, EveryXmlReportParses) {
  ASSERT_FALSE(EveryReport().empty());
  for (const auto& [module, variant] : EveryReport()) {
    SCOPED_TRACE(ce::WideToUtf8(module->report.cliName) + " " + (variant ? variant : ""));
    const std::string xml = Report(*module, "xml", variant);
    const auto file = m_temp.Path() / "report.xml";
    std::ofstream(file, std::ios::binary) << xml;
    EXPECT_EQ(XmlParserComplaint(file), "");
    for (unsigned char c : xml) ASSERT_LT(c, 0x80) << "a byte above ASCII";
  }
}

TEST_F(WellFormedReportsTest, EveryHtmlReportHoldsOnlyWhatHtmlAllows) {
  for (const auto& [module, variant] : EveryReport()) {
    SCOPED_TRACE(ce::WideToUtf8(module->report.cliName) + " " + (variant ? variant : ""));
    EXPECT_EQ(ForbiddenInHtml(Report(*module, "html", variant)), "");
  }
}

TEST_F(WellFormedReportsTest, HostileStringsArriveWithTheirCharactersReplaced) {
  auto module = [](const char* name) -> const ModuleDescriptor* {
    for (const ModuleDescriptor* m : BatchReportModules())
      if (ce::WideToUtf8(m->report.cliName) == name) return m;
    return nullptr;
  };
  const ModuleDescriptor* dll = module("dll");
  ASSERT_TRUE(dll);
  const std::string xml = Report(*dll, "xml");
  EXPECT_EQ(xml.rfind("<_1st_M_ller_PDA__x__>\r\n", 0), 0u) << xml.substr(0, 80);
  EXPECT_NE(xml.find("name=\"h&amp;&apos;stile.dll\" location=\"\\Windows\" "
                     "description=\"ctl??? end\" version=\"1.0??\" "
                     "vendor=\"M&#252;ller &amp; &lt;Co&gt; &quot;q&quot; &apos;a&apos; "
                     "&#332;saka &#8364;\""),
            std::string::npos);
  const std::string html = Report(*dll, "html");
  EXPECT_NE(html.find("<title>1st M\xfcller:PDA &lt;x&gt;? - T?&lt;i&gt;</title>"),
            std::string::npos);
  EXPECT_NE(html.find("<td>ctl??? end</td>"), std::string::npos);
  EXPECT_NE(html.find("<td>M\xfcller &amp; &lt;Co&gt; \"q\" 'a' &#332;saka &#8364;</td>"),
            std::string::npos);

  const ModuleDescriptor* activex = module("activex");
  ASSERT_TRUE(activex);
  EXPECT_NE(Report(*activex, "xml").find("\"Hostile? &lt;Ctl&gt; ?\""), std::string::npos);
  EXPECT_NE(Report(*activex, "xml").find("\"P&amp;&apos;?.1\""), std::string::npos);
  EXPECT_NE(Report(*module("process"), "xml").find("\"h?&lt;st&gt;&amp;?.exe\""),
            std::string::npos);
  EXPECT_NE(Report(*module("database"), "xml").find("\"Db ?&lt;&amp;&gt;?\""), std::string::npos);
}

}  // namespace
}  // namespace korvane
