// The program itself: a second start while the first runs ends at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>  // environ

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "sample/sample_image.h"
#include "temp_dir.h"
#include "wait_until.h"

namespace {

#ifdef KORVANE_PROGRAM

// Spawns args[0], taken as a path without a PATH search, and returns its process id or -1. The
// child gets the caller's environment except XDG_RUNTIME_DIR, which is replaced so that its files
// land in the test's own directory.
pid_t Start(const std::vector<std::string>& args, const std::string& runtimeDir) {
  std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtimeDir, "KORVANE_NO_LAUNCH=1"};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0) env.emplace_back(*e);
  // These arrays point into the strings of `args` and `env`, so `env` must be complete first:
  // adding to it later could move its strings. Both arrays end with a null pointer, as posix_spawn
  // requires.
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
    return -1;
  return pid;
}

// The exit status once the process ends within `seconds`, or -1.
int WaitFor(pid_t pid, int seconds) {
  int status = 0;
  if (!kvtest::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                         std::chrono::seconds(seconds)))
    return -1;
  // An end by a signal gives 128, which keeps it apart from -1 for a process that has not ended in
  // time.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// The directory must already exist, since directory_iterator throws otherwise.
bool HasChannel(const std::filesystem::path& runtimeDir) {
  for (const auto& entry : std::filesystem::directory_iterator(runtimeDir))
    if (entry.path().extension() == ".sock") return true;
  return false;
}

TEST(Program, SecondStartEndsAtOnceWhileTheFirstRuns) {
  const kvtest::TempDir dir("korvane-program");
  std::string error;
  ASSERT_TRUE(kvgen::WriteSampleImage(dir / "device", {}, &error)) << error;
  std::filesystem::create_directories(dir / "run");
  // The XDG rules ask for a runtime directory that its owner alone can access.
  std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
  const std::string device = (dir / "device").string(), run = (dir / "run").string();

  const pid_t first = Start({KORVANE_PROGRAM, "--device", device, "--no-splash"}, run);
  ASSERT_GT(first, 0);
  // Running once its channel is up.
  EXPECT_TRUE(kvtest::WaitUntil([&] { return HasChannel(dir / "run"); }));

  // Started only after the wait for the first one's channel; launched together, either could
  // become the first.
  const pid_t second = Start({KORVANE_PROGRAM, "--device", device, "--no-splash"}, run);
  ASSERT_GT(second, 0);
  const int status = WaitFor(second, 10);
  EXPECT_NE(status, -1) << "the second start kept running";
  EXPECT_NE(status, 0);
  // Here -1 is the wanted answer: the first process is still running.
  EXPECT_EQ(WaitFor(first, 0), -1) << "the first one ended";

  // The first process is asked to end and gets ten seconds before it is killed; the last wait then
  // collects it so that no zombie stays behind.
  kill(first, SIGTERM);
  if (WaitFor(first, 10) == -1) {
    kill(first, SIGKILL);
    WaitFor(first, 5);
  }
  if (second > 0 && WaitFor(second, 0) == -1) kill(second, SIGKILL);
}

#endif

}  // namespace
