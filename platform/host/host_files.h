// The machine's own file system as the device's, read-only: the host
// folder `root` (normally "/") is "\", read with the user's rights. Folder
// listings leave out what is not a real file system - /proc, /sys, /dev,
// /run, kernel pseudo file systems and network mounts - so that a walk of
// "\" stays on the machine's disks. Every change (write, delete, new or
// removed folder) is refused.
//
// A walk of a desktop's disks takes a while: the listing observer hears of
// each folder listed and may cancel listings, which then fail with
// ERROR_CANCELLED.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "platform/filesystem.h"
#include "platform/host/host_actions.h"
#include "platform/host/host_options.h"

namespace ce {

// The mounts a walk of the machine leaves out, from /proc/self/mountinfo.
struct SkippedMounts {
  std::set<std::string> folders;    // host mount points
  std::set<std::uint64_t> devices;  // their device numbers (st_dev)
};
// Pseudo and network file system types, and every mount at or below /proc,
// /sys, /dev or /run of `root`.
SkippedMounts ParseSkippedMounts(std::string_view mountinfo, const std::string& root);
bool IsPseudoOrNetworkFileSystem(std::string_view type);

// Called with each folder's device path before it is listed; false cancels
// the listing. The observer keeps saying false for the rest of a cancelled
// walk, so the walk ends soon after.
using ListingObserver = std::function<bool(std::wstring_view folder)>;

class HostRootFileSystem : public HostFileSystem {
 public:
  HostRootFileSystem(const HostOptions& options, const HostActionPolicy& actions);

  void SetListingObserver(ListingObserver observer);

  FindHandle FindFirstFile(std::wstring_view pattern, WIN32_FIND_DATA& first) override;
  // Walks list every folder through FindFirstFile above, so that they skip
  // the same mounts and the observer hears of each folder.
  std::unique_ptr<WalkDirectory> OpenWalkDirectory(std::wstring_view path) override {
    // The by-path walk of FileSystem on purpose, not HostFileSystem's.
    return FileSystem::OpenWalkDirectory(path);  // NOLINT(bugprone-parent-virtual-call)
  }
  bool WriteFile(std::wstring_view path, std::span<const std::uint8_t> data) override;
  bool DeleteFile(std::wstring_view path) override;
  bool CreateDirectory(std::wstring_view path) override;
  bool RemoveDirectory(std::wstring_view path) override;
  // The space of the file system the path is on (statvfs), 64-bit.
  std::optional<DiskFreeSpace> GetDiskFreeSpaceEx(std::wstring_view path) override;

 private:
  bool Refuse() const;
  bool Observe(std::wstring_view pattern);
  SkippedMounts CurrentSkips();
  bool Skipped(const SkippedMounts& skips, const std::filesystem::path& folder,
               const WIN32_FIND_DATA& entry) const;

  HostOptions options_;
  const HostActionPolicy& actions_;
  std::mutex mutex_;
  ListingObserver observer_;
  SkippedMounts skips_;
  std::chrono::steady_clock::time_point skips_read_{};
};

}  // namespace ce
