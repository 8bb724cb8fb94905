// A GUI program run as a child process: its stderr in a file, its own
// runtime folder (so its single-instance lock is the test's alone), and its
// top-level windows found and closed over X.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kvtest {

struct TopWindow {
  unsigned long id = 0;
  std::string title;
};

class ProgramRun {
 public:
  // Starts `program` with `args`; `runtimeDir` stands for XDG_RUNTIME_DIR.
  ProgramRun(const std::string& program, const std::vector<std::string>& args,
             const std::filesystem::path& runtimeDir, const std::filesystem::path& errFile);
  ~ProgramRun();  // kills a program the test left running
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  bool Started() const { return m_pid > 0; }
  // The exit code once it ends within `timeout`; -1 when it is still
  // running, 128 + signal when a signal ended it.
  int WaitForExit(std::chrono::milliseconds timeout);
  bool Running();
  std::string Stderr() const;
  // Its mapped top-level windows, and waiting for one titled `title`.
  std::vector<TopWindow> Windows() const;
  bool WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) const;
  // Asks every one of its windows titled `title` to close (the close box).
  int CloseWindows(const std::string& title) const;

 private:
  pid_t m_pid = -1;
  int m_nExit = -1;
  std::filesystem::path m_errFile;
};

}  // namespace kvtest
