// The quorra program as started. Everything that needs no window (a bad
// argument, --help, --version, --print) is done in this process, which
// never loads the GUI toolkit; for the window it becomes the viewer's
// window program, in the same process.
#pragma once

#include <filesystem>

namespace quorra {

inline constexpr const char* kWindowProgramName = "quorra-window";

// The window program for the program at `self`: beside it (the build
// tree), or where the install puts it relative to the programs' folder.
// Empty when neither exists.
std::filesystem::path WindowProgram(const std::filesystem::path& self);

int QuorraFrontMain(int argc, char** argv);

}  // namespace quorra
