// The commands of korvane-device. Each cmd_*.cpp defines one and registers
// it with a static DeviceCommand object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/filesystem.h"

namespace kvtool {

// Runs with the arguments after the command name; returns the exit code.
// Output goes to stdout, errors to stderr (exit code 1); arguments the
// command cannot take get its usage line on stderr and kUsageError.
using CommandFn = std::function<int(const std::vector<std::string>& args)>;

inline constexpr int kUsageError = 2;

struct DeviceCommand {
  DeviceCommand(std::string name, std::string usage, CommandFn run);
};

struct CommandEntry {
  std::string name;
  std::string usage;
  CommandFn run;
};
const std::vector<CommandEntry>& Commands();

// A key or value as one tab-separated field: tabs and line breaks would
// split the line, and the backslash is escaped too so the output reads back
// unambiguously (\t, \n, \r, \\).
std::string EscapeField(const std::wstring& text);

// What one named file gives a command, made on a worker thread.
struct FileOutput {
  std::string path;
  std::string out;          // its lines for stdout
  std::uint32_t error = 0;  // why it could not be read (then no lines)
};
// `file` opened for reading as the plain listing opens it: a regular file
// only, without waiting on a FIFO. Nothing, with file.error set, when it
// cannot be opened.
std::unique_ptr<ce::FileReader> OpenFileReader(FileOutput& file);
// Runs `read` for each file on a few threads and prints each file's lines
// whole, or "COMMAND: PATH: error" on stderr, in the order of `files`.
// Returns 1 when a file could not be read, else 0.
int PrintInOrder(const std::vector<std::string>& files, const std::string& command,
                 const std::function<void(FileOutput&)>& read);

// The system's message for a device error code, without its line break
// ("Access is denied."), or "error N" when there is none.
std::string SystemErrorText(unsigned long error);

}  // namespace kvtool
