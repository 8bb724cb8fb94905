/*
 * Finishes a start that needs no window, or replaces the process with the window program.
 * QuorraFrontMain finds its own path and lets WindowProgram look for the program from there.
 */
#include "devviewer/quorra_front.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "devviewer/command_line.h"
#include "platform/program_exit.h"

namespace quorra {

std::filesystem::path WindowProgram(const std::filesystem::path& self) {
  const std::filesystem::path folder = self.parent_path();
  for (const std::filesystem::path& candidate :
       {folder / kWindowProgramName, folder / QUORRA_WINDOW_FROM_BINDIR}) {
    // The first executable candidate wins, so a program beside `self` goes before the installed
    // one.
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

int QuorraFrontMain(int argc, char** argv) {
  QuorraOptions options;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (auto rc = RunWithoutWindow(args, options, std::cout, std::cerr)) ce::EndProgram(*rc);
  std::error_code ec;
  // The link names the real executable, even when the start went through PATH or a symlink.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path program = ec ? std::filesystem::path() : WindowProgram(self);
  if (program.empty()) {
    std::cerr << "quorra: the window program " << kWindowProgramName << " is not installed beside "
              << self.string() << "\n";
    return 1;
  }
  ::execv(program.c_str(), argv);
  // Reached only when execv fails, since success does not return.
  std::cerr << "quorra: cannot start " << program.string() << ": " << std::strerror(errno) << "\n";
  return 1;
}

}  // namespace quorra
