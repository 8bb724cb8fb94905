// korvane-report beyond one report: every module at once, the JSON form
// against its schema, the same bytes whatever the run, the diff of two
// images or two JSON reports, and redaction in every format.
#include "platform/filesystem.h"
// (first: the file-system header names ::stat, which <sys/stat.h> also
// declares as a function)

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/text.h"
#include "report/json_diff.h"
#include "report/report_writer.h"
#include "report_test_support.h"
#include "sample/sample_image.h"
#include "shell/batch_output.h"
#include "shell/batch_report.h"

namespace korvane {
namespace {

using Json = nlohmann::ordered_json;
using test::TempFolder;

// These go to --format as they stand. Default file names use the same words as extensions, except
// that html becomes htm.
const char* const kFormats[] = {"html", "xml", "json"};

// "dll --mounted json" for a trace.
std::string Trace(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) {
    // The separator depends on the text so far, not on the part, so an empty variant leaves a
    // trailing space: {"dll", ""} gives "dll ".
    if (!text.empty()) text += ' ';
    text += part;
  }
  return text;
}

// Every report: each module's and its second one, with the option that
// asks for it ("" for none).
std::vector<std::pair<std::string, std::string>> EveryReport() {
  std::vector<std::pair<std::string, std::string>> reports;
  for (const ModuleDescriptor* module : BatchReportModules()) {
    const std::string name = ce::WideToUtf8(module->report.cliName);
    reports.emplace_back(name, "");
    // Both the option and the second report must be set. The option's text is kept as the pair's
    // second half and later handed to the command line unchanged.
    if (module->reportVariantOption && module->reportVariant)
      reports.emplace_back(name, module->reportVariantOption);
  }
  return reports;
}

// The sample handheld, its description files dated 1 June 2004, so the
// clock the reports are made at is far from the host's.
class BatchFormatsTest : public ::testing::Test {
 protected:
  // Exactly midnight, so a report made at this time shows 00:00:00 and one made 3600 seconds later
  // shows 01:00:00. The clock test relies on both.
  static constexpr std::int64_t kImageSeconds = 1086048000;  // 2004-06-01 00:00:00 UTC

  // The image is dated last, since writing its files sets their times to now. A failed write stops
  // here, before DateImage looks for files that are not there.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(kvgen::WriteSampleImage(Image(), {}, &error)) << error;
    DateImage(Image());
  }
  static void DateImage(const std::filesystem::path& image) {
    // The file clock may count from another epoch than the system clock, so the seconds are
    // converted rather than used directly.
    const auto when = std::chrono::file_clock::from_sys(
        std::chrono::sys_seconds(std::chrono::seconds(kImageSeconds)));
    // Both description files must exist: last_write_time without an error code throws on a missing
    // one.
    for (const char* name : {"registry.reg", "device.json"})
      std::filesystem::last_write_time(image / name, when);
  }
  std::filesystem::path Image() const { return m_temp.Path() / "image"; }
  std::filesystem::path Path(const std::string& name) const { return m_temp.Path() / name; }

  // Runs the command line in this process and returns its exit code. Both streams are emptied
  // first, so m_out and m_err hold the latest run only; copy what you need before calling Run or
  // Report again.
  int Run(const std::vector<std::string>& args) {
    m_out.str("");
    m_err.str("");
    return RunBatchReport(args, nullptr, m_out, m_err);
  }
  // One report on standard output.
  std::string Report(const std::string& module, const std::string& variant, const char* format,
                     bool redact = false) {
    // The "-" after -o sends the report to m_out instead of a file, so the result can be returned
    // as a string.
    std::vector<std::string> args = {"--device", Image().string(), "--module", module,
                                     "--format", format,           "-o",       "-"};
    // An empty variant is left out altogether; pushing it would hand the parser an empty argument.
    if (!variant.empty()) args.push_back(variant);
    if (redact) args.push_back("--redact");
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    // After a failure the caller still gets whatever was written.
    EXPECT_EQ(Run(args), 0) << m_err.str();
    return m_out.str();
  }
  static std::string FileBytes(const std::filesystem::path& file) {
    std::string bytes;
    // A failed read marks the test as failed and still returns a string, so the caller's
    // comparison runs as well.
    EXPECT_EQ(ce::ReadWholeFile(file, bytes), 0) << file;
    return bytes;
  }
  static void Write(const std::filesystem::path& file, const std::string& bytes) {
    // Making the parent folders lets tests write to "old/dll.json" or "bad/deep.json" without any
    // setup. The stream is a temporary that closes at the end of its statement, so the bytes can
    // be read back by the next call.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  }

  TempFolder m_temp;
  std::ostringstream m_out, m_err;
};

TEST_F(BatchFormatsTest, AllModulesWriteEveryReportUnderItsDefaultName) {
  for (const char* format : kFormats) {
    SCOPED_TRACE(format);
    const auto dir = Path(std::string("all-") + format + "/new");  // made when missing
    ASSERT_EQ(Run({"--device", Image().string(), "--module", "all", "--format", format, "-o",
                   dir.string()}),
              0)
        << m_err.str();
    std::set<std::string> expected, written;
    for (const ModuleDescriptor* module : BatchReportModules()) {
      // Turns the command line's word into the format constant that BatchReportFileName takes; a
      // word that is neither json nor xml counts as html.
      const int f = std::string(format) == "json"  ? kBatchJson
                    : std::string(format) == "xml" ? kReportXml
                                                   : kReportHtml;
      const std::string name = ce::WideToUtf8(BatchReportFileName(module->report, f));
      expected.insert(name);
      // The file written by the "all" run must equal what the same module gives when run alone to
      // standard output. Report calls Run, so the messages of the "all" run are gone from here on.
      EXPECT_EQ(FileBytes(dir / name), Report(ce::WideToUtf8(module->report.cliName), "", format))
          << name;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      written.insert(entry.path().filename().string());
    // Comparing the whole sets also catches a file that no module accounts for, which the loop
    // over the modules would not notice.
    EXPECT_EQ(written, expected);
    // One name is spelled out, Dll.htm, Dll.xml or Dll.json, because the expected set comes from
    // the same naming function as the files.
    EXPECT_EQ(expected.count(std::string("Dll.") + (format[0] == 'h' ? "htm" : format)), 1u);
  }
  // A module's second-report option picks that report inside "all".
  ASSERT_EQ(Run({"--device", Image().string(), "--module", "all", "--mounted", "--format", "xml",
                 "-o", Path("mounted").string()}),
            0);
  // The option changes the database report, while the dll report in the same run stays the one
  // made without it.
  EXPECT_EQ(FileBytes(Path("mounted") / "Database.xml"), Report("database", "--mounted", "xml"));
  EXPECT_EQ(FileBytes(Path("mounted") / "Dll.xml"), Report("dll", "", "xml"));

  // Code 2 stands for a command line that cannot be carried out as given, such as many reports
  // sent to one stream. Code 1 stands for a request that fails when tried: here the folder's path
  // is already a regular file.
  const struct {
    std::vector<std::string> args;
    int code;
    const char* message;
  } refused[] = {
      {{"--device", Image().string(), "--module", "all", "--format", "json", "-o", "-"},
       2,
       "-o names their folder"},
      {{"--device", Image().string(), "--module", "all", "--format", "xml", "-o",
        (Image() / "registry.reg").string()},
       1,
       "cannot make the folder"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(Run(c.args), c.code);
    EXPECT_NE(m_err.str().find(c.message), std::string::npos) << m_err.str();
  }
}

// "" when `document` is valid against `schema`, else the validator's
// complaint (python3-jsonschema, as scripts/deps installs it).
std::string SchemaComplaint(const std::filesystem::path& document,
                            const std::filesystem::path& schema) {
  // The script reads the document from argv[1] and the schema from argv[2], so the order of the
  // two paths below matters. The schema is checked first, so a malformed one fails as such.
  // Standard error is joined to standard output, as Python prints its traceback there and the pipe
  // carries standard output only.
  const std::string command =
      std::string(KORVANE_PYTHON) +
      " -c 'import json, sys, jsonschema; "
      "s = json.load(open(sys.argv[2])); "
      "jsonschema.Draft7Validator.check_schema(s); "
      "jsonschema.Draft7Validator(s).validate(json.load(open(sys.argv[1])))' '" +
      document.string() + "' '" + schema.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "cannot run the validator";
  std::string output;
  char buffer[512];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  // The exit status decides, not the output. A validator that fails without a word still gives a
  // text, so "" can only mean a valid document.
  return pclose(pipe) == 0 ? "" : (output.empty() ? "the validator failed" : output);
}

std::filesystem::path SchemaOf(const std::string& module) {
  // Found relative to the fixtures folder, so the test does not depend on the directory it is
  // started from.
  return std::filesystem::path(KORVANE_FIXTURES) / "../../docs/schema" / (module + ".schema.json");
}

TEST_F(BatchFormatsTest, EveryJsonReportMatchesItsModulesSchema) {
  const auto file = Path("report.json");
  for (const auto& [module, variant] : EveryReport()) {
    SCOPED_TRACE(Trace({module, variant}));
    const std::string json = Report(module, variant, "json");
    // Text that does not parse throws here, which fails the test before any field is looked at.
    const Json document = Json::parse(json);
    EXPECT_EQ(document["module"], module);
    EXPECT_FALSE(document["rows"].empty());
    std::set<std::string> ids;
    // The set drops repeated ids, so two rows with one id would leave it smaller than the row
    // array.
    for (const Json& row : document["rows"]) ids.insert(row["id"].get<std::string>());
    EXPECT_EQ(ids.size(), document["rows"].size()) << "ids are not unique";
    Write(file, json);
    EXPECT_EQ(SchemaComplaint(file, SchemaOf(module)), "");
  }
  // The schemas hold the writers to their fields: a row that lost one, or
  // gained one, is refused.
  Json dll = Json::parse(Report("dll", "", "json"));
  // Each of the two cases breaks one thing only. The report is parsed afresh before the second,
  // which brings "path" back, so that refusal can only come from the added field.
  dll["rows"][0].erase("path");
  Write(file, dll.dump());
  EXPECT_NE(SchemaComplaint(file, SchemaOf("dll")), "");
  dll = Json::parse(Report("dll", "", "json"));
  dll["rows"][0]["extra"] = 1;
  Write(file, dll.dump());
  EXPECT_NE(SchemaComplaint(file, SchemaOf("dll")), "");
}

TEST_F(BatchFormatsTest, SameImageSameBytesWhateverTheRun) {
  // The working directory belongs to the whole process. It is put back right after the second
  // report, before the checks and before the next pass.
  const std::filesystem::path before = std::filesystem::current_path();
  for (const auto& [module, variant] : EveryReport())
    for (const char* format : kFormats)
      for (bool redact : {false, true}) {
        SCOPED_TRACE(Trace({module, variant, format, redact ? "redacted" : ""}));
        const std::string first = Report(module, variant, format, redact);
        std::filesystem::current_path(m_temp.Path());  // relative paths would read it
        const std::string second = Report(module, variant, format, redact);
        std::filesystem::current_path(before);
        // Two empty reports would also be equal, so the comparison alone would not be enough.
        EXPECT_FALSE(first.empty());
        EXPECT_EQ(first, second);
      }
  // The clock stands at the image's date, not the host's: the same as
  // asked for with SOURCE_DATE_EPOCH, and another epoch changes the time.
  const std::string atImage = Report("sysinfo", "", "json");
  // The last argument lets setenv replace a value that is already there; the second call needs it
  // to take effect.
  ASSERT_EQ(setenv("SOURCE_DATE_EPOCH", std::to_string(kImageSeconds).c_str(), 1), 0);
  const std::string atEpoch = Report("sysinfo", "", "json");
  ASSERT_EQ(setenv("SOURCE_DATE_EPOCH", std::to_string(kImageSeconds + 3600).c_str(), 1), 0);
  const std::string hourLater = Report("sysinfo", "", "json");
  // Removed before the checks, so a failing one cannot leave the variable set for later tests in
  // this process.
  unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(atImage, atEpoch);
  EXPECT_NE(atImage, hourLater);
  EXPECT_NE(atImage.find("00:00:00"), std::string::npos);
  EXPECT_NE(hourLater.find("01:00:00"), std::string::npos);
}

TEST_F(BatchFormatsTest, RedactionLeavesNoPersonalValueInAnyFormat) {
  // The personal values as the unredacted reports show them.
  std::vector<std::string> personal;
  // The values are read from the plain reports instead of being listed here, so the search below
  // follows the sample image when its data changes.
  const Json sysinfo = Json::parse(Report("sysinfo", "", "json"));
  const Json network = Json::parse(Report("network", "", "json"));
  for (const Json& row : sysinfo["rows"])
    if (row["category"] == "Owner Information" ||
        row["name"].get<std::string>().find("Serial") != std::string::npos)
      personal.push_back(row["value"]);
  for (const Json& row : network["rows"])
    for (const char* field : {"ipAddress", "gateway", "macAddress", "winsServer"})
      if (row[field] != "" && row[field] != "0.0.0.0") personal.push_back(row[field]);
  // The device's name holds the owner's surname.
  personal.push_back(sysinfo["device"]);
  // Searched for on its own as well, to catch it inside a longer text that no collected value
  // matches as a whole.
  personal.push_back("Halden");
  // Guards the collecting loops: if a category or field were renamed, a list left nearly empty
  // would let the search below pass while proving little.
  ASSERT_GE(personal.size(), 10u);
  for (const char* format : kFormats) {
    const auto dir = Path(std::string("redacted-") + format);
    ASSERT_EQ(Run({"--device", Image().string(), "--module", "all", "--format", format, "--redact",
                   "-o", dir.string()}),
              0);
    // The files of one format are joined, so a personal value fails the test in whichever report
    // it turns up, while each placeholder need only occur in one of them.
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      all += FileBytes(entry.path());
    // A value may hold several lines. "A\r\nB" is searched for as "A" and as a whole, because a
    // format that writes line breaks its own way would never contain the whole. Without a '\r'
    // find gives npos, and both strings are the full value.
    for (const std::string& value : personal)
      for (const std::string& line : {value.substr(0, value.find('\r')), value})
        EXPECT_EQ(all.find(line), std::string::npos) << format << ": " << line;
    for (const char* placeholder :
         {"redacted-owner-1", "redacted-email-1", "redacted-ip-1", "redacted-mac-1",
          "redacted-phone-1", "redacted-address-1", "redacted-device-1"})
      EXPECT_NE(all.find(placeholder), std::string::npos) << format << ": " << placeholder;
  }
  // Still valid JSON against the schemas.
  const auto file = Path("redacted-json") / "network.json";
  // Reads the folder left by the json pass of the loop above, so it must come after that loop.
  EXPECT_EQ(SchemaComplaint(file, SchemaOf("network")), "");
}

// ---- diff ----

Json Document(const char* module, Json rows, Json summary = nullptr) {
  Json document = {{"module", module}, {"title", "T"}, {"device", "D"}, {"rows", std::move(rows)}};
  // A null summary leaves the key out altogether, so the document looks like a report that has
  // none.
  if (!summary.is_null()) document["summary"] = std::move(summary);
  return document;
}

// Rows that share an id pair in their order: a report against itself has
// no difference, and one more row of an id is one row added.
TEST(JsonDiff, RowsSharingAnIdPairInOrder) {
  // The two rows with id "a" hold different fields, so pairing them in the wrong order would show
  // up as changed rows.
  const Json twice =
      Document("dll", {{{"id", "a"}, {"v", 1}}, {{"id", "a"}, {"w", 2}}, {{"id", "c"}}});
  const Json same = DiffModuleReports({twice}, {twice})["modules"][0];
  EXPECT_TRUE(same["added"].empty() && same["removed"].empty() && same["changed"].empty()) << same;
  Json thrice = twice;
  // The first two "a" rows pair with the old ones, which leaves the third, with v = 3, as the row
  // that was added.
  thrice["rows"].push_back({{"id", "a"}, {"v", 3}});
  const Json more = DiffModuleReports({twice}, {thrice})["modules"][0];
  // ASSERT, because the next line takes element 0, and indexing a const JSON array past its end is
  // undefined.
  ASSERT_EQ(more["added"].size(), 1u) << more;
  EXPECT_EQ(more["added"][0]["v"], 3);
  EXPECT_TRUE(more["removed"].empty() && more["changed"].empty()) << more;
}

TEST_F(BatchFormatsTest, DiffOfTwoJsonReportsNamesAddedRemovedAndChangedRows) {
  // The new file lists its rows in another order than the old one. Rows are matched by id, so the
  // move itself must not count as a difference.
  Write(Path("old/dll.json"), Document("dll",
                                       {{{"id", "\\a.dll"}, {"version", "1.0"}, {"bytes", 10}},
                                        {{"id", "\\gone.dll"}, {"version", "2.0"}},
                                        {{"id", "\\same.dll"}, {"version", "3.0"}}},
                                       {{"count", "3 item(s) found"}})
                                  .dump());
  Write(Path("new/dll.json"),
        Document("dll",
                 {{{"id", "\\same.dll"}, {"version", "3.0"}},
                  {{"id", "\\a.dll"}, {"version", "1.1"}, {"bytes", 10}, {"vendor", "V"}},
                  {{"id", "\\new.dll"}, {"version", "4.0"}}},
                 {{"count", "4 item(s) found"}})
            .dump());
  Write(Path("new/network.json"), Document("network", {{{"id", "NE20001"}}}).dump());
  // Two files, then the two folders (network only on the new side).
  ASSERT_EQ(Run({"diff", Path("old/dll.json").string(), Path("new/dll.json").string()}), 0)
      << m_err.str();
  // Only fields that differ are listed: bytes is 10 on both sides and stays out, and vendor,
  // absent from the old row, prints as null. The summary gets its own block but is not counted,
  // hence "1 changed" with two "~" entries.
  EXPECT_EQ(m_out.str(),
            "dll: 1 added, 1 removed, 1 changed\n"
            "+ \\new.dll\n"
            "- \\gone.dll\n"
            "~ \\a.dll\n"
            "    version: \"1.0\" -> \"1.1\"\n"
            "    vendor: null -> \"V\"\n"
            "~ (summary)\n"
            "    count: \"3 item(s) found\" -> \"4 item(s) found\"\n");
  ASSERT_EQ(Run({"diff", Path("old").string(), Path("new").string(), "--format", "json"}), 0);
  const Json diff = Json::parse(m_out.str());
  // The network report has no partner in the old folder, so it still gets an entry, with its
  // single row as added.
  ASSERT_EQ(diff["modules"].size(), 2u);
  EXPECT_EQ(diff["modules"][0]["changed"][0]["fields"]["version"],
            Json({{"old", "1.0"}, {"new", "1.1"}}));
  EXPECT_EQ(diff["modules"][0]["added"][0]["version"], "4.0");  // the whole row
  EXPECT_EQ(diff["modules"][0]["summary"]["count"]["new"], "4 item(s) found");
  EXPECT_EQ(diff["modules"][1]["module"], "network");
  EXPECT_EQ(diff["modules"][1]["added"].size(), 1u);
  // The module name is matched without regard to case, and the dll differences are left out of the
  // text.
  ASSERT_EQ(Run({"diff", Path("old").string(), Path("new").string(), "--module", "NETWORK"}), 0);
  EXPECT_EQ(m_out.str(), "network: 1 added, 0 removed, 0 changed\n+ NE20001\n");

  // The brackets balance, so this is well-formed JSON, but 100 nested arrays are refused with the
  // same message as text that is no JSON at all.
  Write(Path("bad/deep.json"), std::string(100, '[') + std::string(100, ']'));
  Write(Path("bad/norows.json"), R"({"module": "dll"})");
  Write(Path("bad/noid.json"), R"({"module": "dll", "rows": [{"name": "x"}]})");
  Write(Path("bad/text.json"), "no json");
  // Input that is missing, unreadable or lacks the module asked for gives 1; a mistake in the
  // arguments themselves gives 2.
  const struct {
    std::vector<std::string> args;
    int code;
    const char* message;
  } refused[] = {
      {{"diff", Path("bad/deep.json").string(), Path("new").string()}, 1, "is no JSON text"},
      {{"diff", Path("bad/text.json").string(), Path("new").string()}, 1, "is no JSON text"},
      {{"diff", Path("bad/norows.json").string(), Path("new").string()}, 1, "no \"rows\" array"},
      {{"diff", Path("old").string(), Path("bad/noid.json").string()}, 1, "without an \"id\""},
      {{"diff", Path("old").string(), Path("missing").string()}, 1, "does not exist"},
      {{"diff", Path("old").string(), Path("new").string(), "--module", "memory"},
       1,
       "no report of module 'memory'"},
      {{"diff", Path("old").string()}, 2, "diff needs OLD and NEW"},
      {{"diff", Path("old").string(), Path("new").string(), "--format", "xml"},
       2,
       "must be text or json"},
      {{"diff", Path("old").string(), Path("new").string(), "--verbose"},
       2,
       "unknown argument '--verbose'"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(Run(c.args), c.code) << c.message;
    EXPECT_NE(m_err.str().find(c.message), std::string::npos) << m_err.str();
  }
}

TEST_F(BatchFormatsTest, DiffOfTwoImagesKeysRowsByTheirIdentifiers) {
  // An image and its own JSON reports: nothing changed in any module.
  ASSERT_EQ(Run({"--device", Image().string(), "--module", "all", "--format", "json", "-o",
                 Path("reports").string()}),
            0);
  ASSERT_EQ(Run({"diff", Image().string(), Path("reports").string()}), 0) << m_err.str();
  // Added and changed rows start a line with their sign, so the search includes the line break
  // before it. A bare "+" could also match inside other text.
  EXPECT_EQ(m_out.str().find("\n+"), std::string::npos) << m_out.str();
  EXPECT_EQ(m_out.str().find("\n~"), std::string::npos) << m_out.str();
  EXPECT_NE(m_out.str().find("dll: 0 added, 0 removed, 0 changed\n"), std::string::npos);

  // A second image: one library more, one fewer, one grown.
  const auto second = Path("second");
  std::filesystem::copy(Image(), second, std::filesystem::copy_options::recursive);
  // Copying does not carry the write times over, so the second image is dated again; otherwise the
  // two would be reported at different clocks.
  DateImage(second);
  const Json dll = Json::parse(Report("dll", "", "json"));
  std::string removed, grown;
  for (const Json& row : dll["rows"]) {
    const std::string path = row["path"];
    // "\Windows\a.dll" becomes "Windows/a.dll". The leading separator has to go: appending an
    // absolute path with / discards everything to its left, and the loop would then work outside
    // the copied image.
    std::string relative = path.substr(1);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const auto file = second / "fs" / relative;
    // A row whose path has no regular file in the copy can be neither deleted nor grown, so it is
    // passed over.
    if (!std::filesystem::is_regular_file(file)) continue;
    // The first file found is deleted and the second lengthened; after that both names are set and
    // the loop changes nothing more. This leaves exactly one removed and one changed row.
    if (removed.empty()) {
      removed = path;
      std::filesystem::remove(file);
    } else if (grown.empty()) {
      grown = path;
      // The old bytes are read while the arguments are built, before Write truncates the file.
      Write(file, FileBytes(file) + std::string(4096, 'x'));
    }
  }
  // grown is filled only after removed, so this one check covers both.
  ASSERT_FALSE(grown.empty());
  // Two bytes are enough: a file with this extension is listed even though it holds no complete
  // library.
  Write(second / "fs/Windows/added.dll", "MZ");
  ASSERT_EQ(Run({"diff", Image().string(), second.string(), "--module", "dll"}), 0) << m_err.str();
  const std::string text = m_out.str();
  // rfind with position 0 can only match at the start, so the counts must be the very first line.
  EXPECT_EQ(text.rfind("dll: 1 added, 1 removed, 1 changed\n", 0), 0u) << text;
  EXPECT_NE(text.find("+ \\Windows\\added.dll\n"), std::string::npos) << text;
  EXPECT_NE(text.find("- " + removed + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("~ " + grown + "\n    size: "), std::string::npos) << text;
}

}  // namespace
}  // namespace korvane
