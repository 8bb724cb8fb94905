#include "sample/default_image.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "sample/sample_image.h"

namespace kvgen {
namespace {

constexpr const char* kTempPrefix = ".device.new-";

// Folders of first starts that were killed while writing; a folder whose
// writer still runs is left to it.
void RemoveStaleTempFolders(const std::filesystem::path& parent) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(parent, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kTempPrefix, 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + std::strlen(kTempPrefix), nullptr, 10);
    if (pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

}  // namespace

std::filesystem::path DefaultImageDir() {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    base = std::filesystem::temp_directory_path() / ("korvane-" + std::to_string(::getuid()));
  }
  return base / "korvane" / "device";
}

std::filesystem::path EnsureDefaultImage(std::string* error) {
  auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return std::filesystem::path();
  };
  std::filesystem::path dir = DefaultImageDir();
  if (LooksLikeImage(dir)) return dir;

  std::error_code ec;
  if (std::filesystem::exists(dir, ec) && !std::filesystem::is_empty(dir, ec)) {
    return fail(dir.string() +
                " exists but holds no device image (registry.reg, device.json); move it away or "
                "start with --device DIR");
  }
  std::filesystem::create_directories(dir.parent_path(), ec);
  if (ec) return fail("cannot create " + dir.parent_path().string() + ": " + ec.message());

  // Written beside the final folder and renamed into place: another program
  // starting at the same moment either sees no image or a whole one.
  RemoveStaleTempFolders(dir.parent_path());
  const std::filesystem::path temp = dir.parent_path() / (kTempPrefix + std::to_string(::getpid()));
  std::filesystem::remove_all(temp, ec);
  std::string message;
  if (!WriteSampleImage(temp, SampleOptions{}, &message)) {
    std::filesystem::remove_all(temp, ec);
    return fail("cannot write the sample device: " + message);
  }
  std::filesystem::remove(dir, ec);  // an empty folder left by an earlier attempt
  std::filesystem::rename(temp, dir, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove_all(temp, ignored);
    if (LooksLikeImage(dir)) return dir;  // the other program won the race
    return fail("cannot move the sample device to " + dir.string() + ": " + ec.message());
  }
  return dir;
}

}  // namespace kvgen
