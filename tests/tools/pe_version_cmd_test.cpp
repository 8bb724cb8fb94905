// `korvane-device version`, run as a program on files from the PE writer.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sample/pe_writer.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  std::string out;
  int code = -1;
};

RunResult RunCommand(const std::string& command) {
  RunResult r;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  const int status = ::pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string Tool() { return "'" KORVANE_DEVICE_EXE "'"; }

class VersionCommand : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::string path = (m_dir / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  kvtest::TempDir m_temp{"pe-version-cmd"};
  fs::path m_dir = m_temp.Path();
};

kvgen::PeRecipe TwoTables() {
  kvgen::VersionResource v;
  v.file_version[0] = 2, v.file_version[1] = 0, v.file_version[2] = 3, v.file_version[3] = 4;
  v.string_tables = {
      {L"040904B0", {{L"CompanyName", L"Brellwick"}, {L"Comments", L"a\tb\nc\r\\d"}}},
      {L"040704e4", {{L"SpecialBuild", L""}}}};
  kvgen::PeRecipe recipe;
  recipe.versions = {v};
  return recipe;
}

TEST_F(VersionCommand, PrintsStringsThenFixedVersionPerFile) {
  kvgen::PeRecipe fixed_only = TwoTables();
  fixed_only.versions[0].string_tables.clear();
  kvgen::PeRecipe none = TwoTables();
  none.versions.clear();
  const std::string a = Write("a.dll", kvgen::BuildPe(TwoTables()));
  const std::string b = Write("b.dll", kvgen::BuildPe(fixed_only));
  const std::string c = Write("c.dll", kvgen::BuildPe(none));
  const std::string d = Write("d.txt", {'n', 'o', 't', ' ', 'P', 'E'});
  const std::string missing = (m_dir / "missing.dll").string();

  const RunResult r =
      RunCommand(Tool() + " version " + a + " " + missing + " " + b + " " + c + " " + d);
  EXPECT_EQ(r.code, 1);  // the missing file, after all the others were printed
  EXPECT_EQ(r.out, a + "\t040904B0\tCompanyName\tBrellwick\n" + a +
                       "\t040904B0\tComments\ta\\tb\\nc\\r\\\\d\n" + a +
                       "\t040704e4\tSpecialBuild\t\n" + a + "\tFIXED\tFileVersion\t2.0.3.4\n" + b +
                       "\t-\t(no StringFileInfo)\n" + b + "\tFIXED\tFileVersion\t2.0.3.4\n" + c +
                       "\t-\t(no StringFileInfo)\n" + d + "\t-\t(no StringFileInfo)\n");
  EXPECT_EQ(RunCommand(Tool() + " version " + a).code, 0);
  EXPECT_EQ(RunCommand(Tool() + " version").code, 2);  // no FILE: a usage error
}

// Both readers refuse what is not a file, in the same words, and neither
// waits on a FIFO.
TEST_F(VersionCommand, PlainAndRawRefuseFoldersAndFifosAlike) {
  fs::create_directory(m_dir / "folder.dll");
  ASSERT_EQ(::mkfifo((m_dir / "fifo.dll").c_str(), 0644), 0);
  for (const char* name : {"folder.dll", "fifo.dll"}) {
    SCOPED_TRACE(name);
    const std::string path = (m_dir / name).string();
    // Errors into the output too: the braces keep RunCommand's own 2>/dev/null off it.
    const RunResult plain = RunCommand("{ timeout 20 " + Tool() + " version " + path + " 2>&1; }");
    const RunResult raw =
        RunCommand("{ timeout 20 " + Tool() + " version --raw " + path + " 2>&1; }");
    EXPECT_EQ(plain.code, 1);
    EXPECT_EQ(raw.code, 1);
    EXPECT_EQ(plain.out, "korvane-device version: " + path + ": Access is denied.\n");
    EXPECT_EQ(raw.out, "korvane-device version --raw: " + path + ": Access is denied.\n");
  }
}

// The writer's files as an independent parser reads them, when the
// machine has one. pefile (2023) measures string-table offsets from the
// wrong block and drops every table after the first, so one table each.
TEST_F(VersionCommand, AgreesWithPefileOnWriterFiles) {
  if (RunCommand("/usr/bin/python3 -c 'import pefile'").code != 0)
    GTEST_SKIP() << "python3-pefile not installed";
  kvgen::PeRecipe one_table = TwoTables();
  auto& strings = one_table.versions[0].string_tables[0].strings;
  strings.insert(strings.begin() + 1, {L"SpecialBuild", L""});
  one_table.versions[0].string_tables.resize(1);
  kvgen::PeRecipe lengths_in_bytes = one_table;
  lengths_in_bytes.versions[0].string_value_length_in_bytes = true;
  kvgen::PeRecipe var_first = one_table;
  var_first.versions[0].var_file_info_first = true;
  var_first.machine = kvgen::kMachineX86;
  const std::string files = Write("a.dll", kvgen::BuildPe(one_table)) + " " +
                            Write("b.dll", kvgen::BuildPe(lengths_in_bytes)) + " " +
                            Write("c.exe", kvgen::BuildPe(var_first));
  const RunResult r =
      RunCommand("/usr/bin/python3 '" KORVANE_PE_CROSSCHECK "' " + Tool() + " " + files);
  EXPECT_EQ(r.code, 0) << r.out;
}

}  // namespace
