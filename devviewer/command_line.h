// The viewer's command line and the work it can do without a window.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devviewer/device_views.h"
#include "platform/registry.h"

namespace quorra {

struct QuorraOptions {
  std::optional<std::filesystem::path> device;  // --device DIR
  bool host = false;                            // --host: the running machine's registry
  std::optional<double> scale;                  // --scale F; the screen's DPI otherwise
  std::optional<DeviceViewMode> print;          // --print VIEW
  bool help = false;                            // --help
  bool version = false;                         // --version
};

// Parses argv[1..]; false with a message naming the bad argument.
bool ParseQuorraArgs(const std::vector<std::string>& args, QuorraOptions& options,
                     std::string& error);

inline constexpr const char* kQuorraUsage =
    "usage: quorra [--device DIR | --host] [--scale F]\n"
    "       quorra --print type|connection|resources [--device DIR | --host]\n"
    "       quorra --help | --version\n";

// The image folder to show: --device, or the per-user default image. Empty
// with a message when neither is available.
std::filesystem::path ResolveImageFolder(const QuorraOptions& options, std::string& error);

// The image's registry ("registry.reg"); nullptr with a message naming the
// file and line on failure.
std::unique_ptr<ce::Registry> LoadImageRegistry(const std::filesystem::path& image,
                                                std::string& error);

// The host device's registry: in memory, with no driver keys (no Linux
// source tells the handheld's driver registry), so its trees hold no devices.
std::unique_ptr<ce::Registry> LoadHostRegistry(std::string& error);
// The registry `options` name: the host's, or the image folder's.
std::unique_ptr<ce::Registry> LoadChosenRegistry(const QuorraOptions& options, std::string& error);

// --print: writes the view's tree; returns the process exit code.
int RunPrint(const QuorraOptions& options, std::ostream& out, std::ostream& err);

// The command line up to the point where a window is needed: a bad
// argument, --help, --version and --print are answered here (the exit code
// returned); otherwise nullopt with the parsed options.
std::optional<int> RunWithoutWindow(const std::vector<std::string>& args, QuorraOptions& options,
                                    std::ostream& out, std::ostream& err);

}  // namespace quorra
