// Every program answers --help and --version and refuses a bad argument the
// same way, before it needs a display or a device image: each runs here
// without DISPLAY or WAYLAND_DISPLAY.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "programs_under_test.h"

// Test names and messages show the program by its name.
void PrintTo(const ProgramUnderTest& program, std::ostream* out) { *out << program.name; }

namespace {

struct Outcome {
  int code = -1;  // exit status, -1 when the program did not exit normally
  std::string out;
  std::string err;
};

using File = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

std::string ReadBack(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) text.append(buf, n);
  return text;
}

// The environment without the variables that name a display.
std::vector<char*> EnvironmentWithoutDisplay() {
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0)
      env.push_back(*e);
  }
  env.push_back(nullptr);
  return env;
}

Outcome RunProgram(const ProgramUnderTest& program, std::vector<std::string> args) {
  Outcome outcome;
  // Files, not pipes: nothing can block however much the program writes.
  File out(std::tmpfile(), &std::fclose);
  File err(std::tmpfile(), &std::fclose);
  if (!out || !err) return outcome;
  std::string name = program.name;
  std::vector<char*> argv{name.data()};
  argv.reserve(args.size() + 2);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(out.get()), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fileno(err.get()), STDERR_FILENO);
  std::vector<char*> env = EnvironmentWithoutDisplay();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.path, &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return outcome;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return outcome;
  outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = ReadBack(out.get());
  outcome.err = ReadBack(err.get());
  return outcome;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

class ProgramOptions : public ::testing::TestWithParam<ProgramUnderTest> {
 protected:
  std::string Name() const { return GetParam().name; }
  Outcome Run(std::vector<std::string> args) const {
    return RunProgram(GetParam(), std::move(args));
  }
};

TEST_P(ProgramOptions, HelpPrintsTheUsageOnStdout) {
  const Outcome r = Run({"--help"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(StartsWith(r.out, "usage: " + Name() + " ")) << r.out;
  EXPECT_NE(r.out.find(Name() + " --help | --version\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_P(ProgramOptions, VersionPrintsTheNameAndTheProjectVersion) {
  const Outcome r = Run({"--version"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, Name() + " " KORVANE_EXPECTED_VERSION "\n");
  EXPECT_EQ(r.err, "");
}

TEST_P(ProgramOptions, ABadArgumentExitsTwoWithTheUsageOnStderr) {
  for (const char* bad : {"--no-such-option", "-x"}) {
    const Outcome r = Run({bad});
    EXPECT_EQ(r.code, 2) << bad << ": " << r.err;
    EXPECT_EQ(r.out, "") << bad;
    EXPECT_NE(r.err.find(bad), std::string::npos) << r.err;  // names what it refused
    EXPECT_NE(r.err.find("usage: " + Name() + " "), std::string::npos) << r.err;
  }
}

// The scale of the two GUI programs: only a finite number in range.
TEST_P(ProgramOptions, AScaleThatIsNoSizeExitsTwoWithTheUsage) {
  if (Name() != "korvane" && Name() != "quorra") GTEST_SKIP() << "no --scale";
  for (const char* bad : {"nan", "NaN", "inf", "-inf", "-1", "0", "100", "2x"}) {
    const Outcome r = Run({"--scale", bad});
    EXPECT_EQ(r.code, 2) << bad << ": " << r.err;
    EXPECT_NE(r.err.find(bad), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: " + Name() + " "), std::string::npos) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramOptions, ::testing::ValuesIn(kProgramsUnderTest),
                         [](const ::testing::TestParamInfo<ProgramUnderTest>& program) {
                           std::string name = program.param.name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
