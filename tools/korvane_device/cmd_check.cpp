// korvane-device check DIR: reads a device image as the programs do and
// prints how its registry was decoded, any folder under fs/ the programs
// cannot list, and "ok"; or every problem found (file and line, or file
// and JSON path) with exit code 1.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <iostream>
#include <string>
#include <vector>

#include "platform/device_image.h"
#include "platform/program_exit.h"
#include "tools/korvane_device/command.h"

namespace kvtool {
namespace {

// Folders named one by one before the rest are only counted.
constexpr std::size_t kMaxFoldersNamed = 20;

struct Unreadable {
  std::filesystem::path folder;
  int error = 0;
};

// The host folders under `root` that cannot be listed. Links are not
// followed, so every real folder is looked at once; one reached through a
// link inside the image is the same folder.
std::vector<Unreadable> UnreadableFolders(const std::filesystem::path& root) {
  std::vector<Unreadable> found;
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    if (!it->is_directory(ec) || it->is_symlink(ec)) continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      continue;
    }
    found.push_back({it->path(), errno});
    it.disable_recursion_pending();
  }
  return found;
}

void PrintUnreadable(const std::vector<Unreadable>& folders) {
  for (std::size_t i = 0; i < folders.size() && i < kMaxFoldersNamed; ++i) {
    std::cout << folders[i].folder.string() << ": warning: the folder cannot be read ("
              << std::strerror(folders[i].error) << "): the device lists it as access denied\n";
  }
  if (folders.size() > kMaxFoldersNamed) {
    std::cout << "warning: " << folders.size() - kMaxFoldersNamed
              << " more folders cannot be read\n";
  }
}

int RunCheck(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::cerr << "usage: korvane-device check DIR\n";
    return kUsageError;
  }
  // When fs/ is a plain folder of the image (not a link, which Open checks
  // first), its folders are looked at while the image's files are read.
  const std::filesystem::path fs_root = std::filesystem::path(args[0]) / "fs";
  std::error_code ec;
  std::future<std::vector<Unreadable>> unreadable;
  if (std::filesystem::symlink_status(fs_root, ec).type() == std::filesystem::file_type::directory)
    unreadable = std::async(std::launch::async, UnreadableFolders, fs_root);
  std::vector<ce::ParseError> errors;
  const std::shared_ptr<ce::DeviceImage> image = ce::DeviceImage::Open(args[0], &errors);
  if (!image) {
    if (errors.empty()) errors.push_back(ce::ParseError{args[0], 0, "", "cannot be opened"});
    for (const auto& e : errors) std::cerr << e.ToString() << "\n";
    return 1;
  }
  ce::KeepUntilExit(image);
  // An ANSI registry is valid, but a stray byte in a UTF-8 one is worth
  // seeing before the next save writes it back as read.
  std::cout << image->RegistryFile().string() << ": read as "
            << image->GetRegistry().SourceEncoding().Describe() << "\n";
  PrintUnreadable(unreadable.valid() ? unreadable.get()
                                     : UnreadableFolders(image->GetFileSystem().Root()));
  std::cout << "ok\n";
  return 0;
}

const DeviceCommand kCheck("check", "check DIR", RunCheck);

}  // namespace
}  // namespace kvtool
