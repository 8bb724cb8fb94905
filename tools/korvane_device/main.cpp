/*
 * Gathers the commands that static DeviceCommand objects register, then picks one by the first
 * argument and runs it with the rest. The name must match a table entry exactly, and the command's
 * return value becomes the exit code. A missing or unknown name ends in the usage text on stderr.
 */
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "korvane_version.h"
#include "platform/error.h"
#include "platform/program_exit.h"
#include "platform/text.h"
#include "tools/korvane_device/command.h"

namespace kvtool {
namespace {
// A local static is built on first use, so the table exists even when another source file's static
// object registers before this file's own statics are set up.
std::vector<CommandEntry>& Table() {
  static std::vector<CommandEntry> table;
  return table;
}
}  // namespace

DeviceCommand::DeviceCommand(std::string name, std::string usage, CommandFn run) {
  Table().push_back({std::move(name), std::move(usage), std::move(run)});
  // Sorted after each insertion because the order in which static objects of different source
  // files are built is unspecified; the usage text relies on it for its order.
  std::sort(Table().begin(), Table().end(),
            [](const CommandEntry& a, const CommandEntry& b) { return a.name < b.name; });
}

const std::vector<CommandEntry>& Commands() { return Table(); }

std::string EscapeField(const std::wstring& text) {
  std::string out;
  // Works on UTF-8 bytes: those of a multi-byte character are 0x80 or above, so none is mistaken
  // for a tab, line break or backslash.
  for (char c : ce::WideToUtf8(text)) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string SystemErrorText(unsigned long error) {
  std::string text = ce::WideToUtf8(ce::SystemMessageText(static_cast<ce::DWORD>(error)));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) text = "error " + std::to_string(error);
  return text;
}

}  // namespace kvtool

namespace {
int Usage(std::ostream& out, int code) {
  out << "usage: korvane-device COMMAND ARGS...\n"
      << "       korvane-device --help | --version\n";
  for (const auto& c : kvtool::Commands()) out << "  korvane-device " << c.usage << "\n";
  return code;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(std::cerr, kvtool::kUsageError);
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") return Usage(std::cout, 0);
  if (name == "--version") {
    std::cout << "korvane-device " << korvane::kProjectVersion << "\n";
    return 0;
  }
  const std::vector<std::string> args(argv + 2, argv + argc);
  for (const auto& c : kvtool::Commands()) {
    if (c.name == name) {
      // What the command built is left to the end of the process.
      ce::WillEndWithoutTeardown();
      ce::EndProgram(c.run(args));
    }
  }
  std::cerr << "korvane-device: unknown command '" << name << "'\n";
  return Usage(std::cerr, kvtool::kUsageError);
}
