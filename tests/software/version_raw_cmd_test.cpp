// `korvane-device version --raw`, run as a program: the raw reader's tables
// in the version command's line format.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "software_fixture.h"

namespace korvane::test {
namespace {

struct ToolRun {
  // Stays -1 if the pipe cannot be opened; RunRaw also gives -1 when the program ends other than
  // by a normal exit.
  int rc = -1;
  std::string out;
};

ToolRun RunRaw(const std::string& args) {
  ToolRun run;
  // The shell splits `args` at spaces, which is how one string passes two files; a path with a
  // space in it would need quoting.
  const std::string command = std::string(KORVANE_DEVICE_EXE) + " version --raw " + args;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  // Called after the output has been read to its end; it waits for the program and returns a wait
  // status, which still has to be decoded.
  const int status = ::pclose(pipe);
  run.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(VersionRawCommandTest, PrintsEachTableByIndex) {
  TempImage image;
  // The value holds a real tab. It must come out as a backslash and a 't', since tabs separate the
  // columns of a line.
  kvgen::VersionResource v = VersionWith({{L"CompanyName", L"Tab\there"}, {L"SpecialBuild", L""}});
  kvgen::VersionStringTable second;
  second.key = L"040704B0";
  second.strings = {{L"FileVersion", L"2.0"}};
  v.string_tables.push_back(second);
  kvgen::PeRecipe recipe;
  recipe.versions = {v};
  // Moves the key to offset 4094, so the command has to find a block well into the file.
  recipe.padding_before_resource_data = kvgen::PaddingForVersionKeyAt(recipe, 4094);
  image.Write(L"\\two.dll", kvgen::BuildPe(recipe));
  image.Write(L"\\none.dll", 5000);
  const std::string two = (image.Root() / "two.dll").string();
  const std::string none = (image.Root() / "none.dll").string();

  // A file without a version block still gets a line, with '-' for the table index, and leaves the
  // exit code at 0.
  const ToolRun run = RunRaw(two + " " + none);
  EXPECT_EQ(run.rc, 0);
  EXPECT_EQ(run.out, two + "\t0\tCompanyName\tTab\\there\n" + two + "\t0\tSpecialBuild\t\n" + two +
                         "\t1\tFileVersion\t2.0\n" + none + "\t-\t(no StringFileInfo)\n");

  // A file that does not exist gives exit code 1 and nothing on standard output; RunRaw discards
  // standard error.
  const ToolRun missing = RunRaw((image.Root() / "missing.dll").string());
  EXPECT_EQ(missing.rc, 1);
  EXPECT_EQ(missing.out, "");
}

}  // namespace
}  // namespace korvane::test
