/*
 * Turns the arguments into options, picks the registry they name and, for a print request, writes
 * the chosen view as text. RunWithoutWindow drives the sequence: it parses first, answers what
 * needs no window and returns an empty optional for the rest. The loaders report failure through a
 * null pointer and a message, which RunPrint puts on the error stream.
 */
#include "devviewer/command_line.h"

#include <charconv>
#include <ostream>
#include <system_error>

#include "devviewer/device_tree.h"
#include "korvane_version.h"
#include "platform/device_image.h"
#include "platform/host/host_options.h"
#include "platform/program_exit.h"
#include "sample/default_image.h"

namespace quorra {

namespace {

// The whole text must be a number: "2x" stops short of `end`, and empty text sets `ec`. The range
// test also turns away "inf" and "nan", since comparisons with NaN are false.
bool ParseScale(const std::string& text, double& scale) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, scale);
  return ec == std::errc() && ptr == end && scale >= 0.5 && scale <= 8.0;
}

}  // namespace

bool ParseQuorraArgs(const std::vector<std::string>& args, QuorraOptions& options,
                     std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg == "--version") {
      options.version = true;
      continue;
    }
    if (arg == "--host") {
      options.host = true;
      continue;
    }
    // Tested before the missing-value check, so a misspelt last argument is reported as unknown.
    if (arg != "--device" && arg != "--scale" && arg != "--print") {
      error = "unknown argument '" + arg + "'";
      return false;
    }
    if (i + 1 >= args.size()) {
      error = arg + " needs a value";
      return false;
    }
    // Steps `i` past the value, so the loop goes on with the next option. The value is taken as it
    // stands, even when it begins with dashes.
    const std::string& value = args[++i];
    if (arg == "--device") {
      options.device = std::filesystem::path(value);
    } else if (arg == "--scale") {
      double scale = 0;
      if (!ParseScale(value, scale)) {
        error = "--scale takes a number from 0.5 to 8, not '" + value + "'";
        return false;
      }
      options.scale = scale;
    } else {
      options.print = ViewFromName(value);
      if (!options.print) {
        error = "--print takes type, connection or resources, not '" + value + "'";
        return false;
      }
    }
  }
  // Checked after the loop, so the order of the two options does not matter.
  if (options.host && options.device) {
    error = "--host and --device name two devices: give one";
    return false;
  }
  return true;
}

std::filesystem::path ResolveImageFolder(const QuorraOptions& options, std::string& error) {
  if (options.device) return *options.device;
  return kvgen::EnsureDefaultImage(&error);
}

std::unique_ptr<ce::Registry> LoadImageRegistry(const std::filesystem::path& image,
                                                std::string& error) {
  std::filesystem::path file = image / "registry.reg";
  std::error_code ec;
  // With an error code passed in, a path that cannot be examined gives false here and no
  // exception.
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = file.string() + ": no such registry file";
    return nullptr;
  }
  ce::ParseError parse;
  auto reg = ce::Registry::Load(file, &parse);
  if (!reg) error = parse.ToString();
  return reg;
}

std::unique_ptr<ce::Registry> LoadHostRegistry(std::string& error) {
  auto host = ce::DeviceImage::OpenHost(ce::HostOptions{});
  if (!host) {
    error = "the host device cannot be opened";
    return nullptr;
  }
  ce::ParseError parse;
  // `host` goes when this function returns; parsing its exported text gives the caller a registry
  // of its own.
  auto reg = ce::Registry::Parse(host->GetRegistry().ExportText(), "host registry", &parse);
  if (!reg) error = parse.ToString();
  return reg;
}

std::unique_ptr<ce::Registry> LoadChosenRegistry(const QuorraOptions& options, std::string& error) {
  if (options.host) return LoadHostRegistry(error);
  std::filesystem::path image = ResolveImageFolder(options, error);
  return image.empty() ? nullptr : LoadImageRegistry(image, error);
}

// Needs `options.print` to hold a view; RunWithoutWindow tests that before calling.
int RunPrint(const QuorraOptions& options, std::ostream& out, std::ostream& err) {
  std::string error;
  std::shared_ptr<const ce::Registry> reg = LoadChosenRegistry(options, error);
  if (!reg) {
    err << "quorra: " << error << "\n";
    return 1;
  }
  auto tree = std::make_shared<CDeviceTree>();
  BuildView(*reg, *options.print, *tree);
  // The program ends right after printing; both go with the process.
  ce::KeepUntilExit(reg);
  ce::KeepUntilExit(tree);
  out << tree->Print();
  // Flushed before the stream is tested, so a write that fails late still yields exit code 1.
  out.flush();
  return out ? 0 : 1;
}

// The whole line is parsed first, so a bad argument after --help still returns 2. Help wins over
// version, and both win over print.
std::optional<int> RunWithoutWindow(const std::vector<std::string>& args, QuorraOptions& options,
                                    std::ostream& out, std::ostream& err) {
  std::string error;
  if (!ParseQuorraArgs(args, options, error)) {
    err << "quorra: " << error << "\n" << kQuorraUsage;
    return 2;
  }
  if (options.help) {
    out << kQuorraUsage;
    return 0;
  }
  if (options.version) {
    out << "quorra " << korvane::kProjectVersion << "\n";
    return 0;
  }
  if (options.print) return RunPrint(options, out, err);
  return std::nullopt;
}

}  // namespace quorra
