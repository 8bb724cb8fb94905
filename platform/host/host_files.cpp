/*
 * Presents a host folder as a read-only device file system whose listings leave out kernel and
 * network mounts. FindFirstFile asks the observer first, then reads the whole base-class listing,
 * drops folders that match the current skip set and returns the rest as a new handle. The skip set
 * comes from the process's mount table, is reread on demand once it is older than two seconds and
 * shares mutex_ with the observer. The write, delete and folder-changing overrides end in Refuse.
 */
#include "platform/host/host_files.h"

#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <array>

#include "platform/host/host_read.h"
#include "platform/text.h"

namespace ce {
namespace {

// Mounts come and go (a stick plugged in); the table is read again after this.
constexpr auto kMountTableAge = std::chrono::seconds(2);

constexpr std::array kPseudoTypes = {
    "proc",        "sysfs",      "devtmpfs",   "devpts",      "cgroup",
    "cgroup2",     "securityfs", "debugfs",    "tracefs",     "pstore",
    "bpf",         "mqueue",     "hugetlbfs",  "configfs",    "fusectl",
    "binfmt_misc", "autofs",     "efivarfs",   "rpc_pipefs",  "nsfs",
    "selinuxfs",   "nfs",        "nfs4",       "cifs",        "smb3",
    "smbfs",       "9p",         "afs",        "ceph",        "glusterfs",
    "davfs",       "ncpfs",      "fuse.sshfs", "fuse.rclone", "fuse.gvfsd-fuse",
    "fuse.portal", "fuse.s3fs",  "lustre",     "gfs2",        "ocfs2"};

// The slash test keeps whole names apart: "/proc/1" is below "/proc", "/process" is not.
bool Below(const std::string& path, const std::string& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
          path[folder.size()] == '/');
}

std::string Joined(const std::string& root, const char* name) {
  return root == "/" ? std::string("/") + name : root + "/" + name;
}

}  // namespace

bool IsPseudoOrNetworkFileSystem(std::string_view type) {
  for (const char* t : kPseudoTypes)
    if (type == t) return true;
  return false;
}

SkippedMounts ParseSkippedMounts(std::string_view mountinfo, const std::string& root) {
  SkippedMounts skips;
  // These four are skipped even if the table is empty or has no entry for them.
  const std::array<std::string, 4> kernel_folders = {Joined(root, "proc"), Joined(root, "sys"),
                                                     Joined(root, "dev"), Joined(root, "run")};
  for (const auto& folder : kernel_folders) skips.folders.insert(folder);
  for (const std::string_view line : Lines(mountinfo)) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    const auto f = Fields(line);
    // Optional fields start at index 6 and vary in number, so the type is found from the lone
    // dash. With one optional field the dash is at 7 and the type at 8.
    std::size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (f.size() < 5 || dash + 1 >= f.size()) continue;
    const std::string folder = UnescapeMountField(f[4]);
    bool kernel_folder = false;
    for (const auto& k : kernel_folders) kernel_folder = kernel_folder || Below(folder, k);
    if (!kernel_folder && !IsPseudoOrNetworkFileSystem(f[dash + 1])) continue;
    skips.folders.insert(folder);
    const auto colon = f[2].find(':');
    auto major = ParseDecimal(f[2].substr(0, colon));
    auto minor =
        colon == std::string_view::npos ? std::nullopt : ParseDecimal(f[2].substr(colon + 1));
    // The device number also catches a folder of the same mount reached by another path. Without a
    // readable major:minor pair only the folder name is skipped.
    if (major && minor)
      skips.devices.insert(makedev(static_cast<unsigned>(*major), static_cast<unsigned>(*minor)));
  }
  return skips;
}

HostRootFileSystem::HostRootFileSystem(const HostOptions& options, const HostActionPolicy& actions)
    : HostFileSystem(options.root), options_(options), actions_(actions) {}

void HostRootFileSystem::SetListingObserver(ListingObserver observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

bool HostRootFileSystem::Observe(std::wstring_view pattern) {
  ListingObserver observer;
  {
    // Copied so that the observer runs without mutex_; it could otherwise deadlock by setting a
    // new observer or listing a folder.
    std::lock_guard lock(mutex_);
    observer = observer_;
  }
  if (!observer) return true;
  // The pattern "\docs\*" reports "\docs"; one directly under the root reports "\".
  const auto slash = pattern.rfind(L'\\');
  return observer(slash == std::wstring_view::npos || slash == 0 ? std::wstring_view(L"\\")
                                                                 : pattern.substr(0, slash));
}

SkippedMounts HostRootFileSystem::CurrentSkips() {
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (skips_read_ == std::chrono::steady_clock::time_point{} ||
      now - skips_read_ > kMountTableAge) {
    // Mount points carry no trailing slash, so "/mnt/" must become "/mnt" to match; a lone "/" is
    // kept.
    std::string root = options_.root.lexically_normal().string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    skips_ = ParseSkippedMounts(
        ReadHostText(options_.proc / "self" / "mountinfo", 4u << 20).value_or(""), root);
    skips_read_ = now;
  }
  return skips_;
}

bool HostRootFileSystem::Skipped(const SkippedMounts& skips, const std::filesystem::path& folder,
                                 const WIN32_FIND_DATA& entry) const {
  if (!entry.IsDirectory()) return false;
  if (skips.devices.count(entry.host.device)) return true;
  return skips.folders.count((folder / WideToUtf8(entry.cFileName)).string()) > 0;
}

FindHandle HostRootFileSystem::FindFirstFile(std::wstring_view pattern, WIN32_FIND_DATA& first) {
  if (!Observe(pattern)) {
    SetLastError(ERROR_CANCELLED);
    return FindHandle();
  }
  WIN32_FIND_DATA entry;
  FindHandle listed = HostFileSystem::FindFirstFile(pattern, entry);
  if (!listed) return listed;
  // The calls below may change the last error, so the listing's own value is saved and put back on
  // success.
  const DWORD kept_error = GetLastError();
  const auto slash = pattern.rfind(L'\\');
  const std::wstring folder_device(slash == std::wstring_view::npos ? L""
                                                                    : pattern.substr(0, slash));
  const auto folder_host = HostPath(folder_device.empty() ? L"\\" : folder_device);
  const SkippedMounts skips = CurrentSkips();
  std::vector<WIN32_FIND_DATA> kept;
  do {
    if (!folder_host || !Skipped(skips, *folder_host, entry)) kept.push_back(entry);
  } while (listed.Next(entry));
  // A listing whose entries were all skipped fails like one with no match.
  if (kept.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FindHandle();
  }
  SetLastError(kept_error);
  first = kept.front();
  FindHandle rest(std::move(kept));
  rest.Next(entry);  // the first one is handed out already
  return rest;
}

// Permit sets its own error on refusal, so write-protect is reported only when actions are on; the
// answer is false either way.
bool HostRootFileSystem::Refuse() const {
  // Files never change on the host; without --allow-actions the refusal
  // says how actions are turned on at all.
  if (actions_.Permit()) SetLastError(ERROR_WRITE_PROTECT);
  return false;
}

bool HostRootFileSystem::WriteFile(std::wstring_view, std::span<const std::uint8_t>) {
  return Refuse();
}
bool HostRootFileSystem::DeleteFile(std::wstring_view) { return Refuse(); }
bool HostRootFileSystem::CreateDirectory(std::wstring_view) { return Refuse(); }
bool HostRootFileSystem::RemoveDirectory(std::wstring_view) { return Refuse(); }

std::optional<DiskFreeSpace> HostRootFileSystem::GetDiskFreeSpaceEx(std::wstring_view path) {
  const auto host = HostPath(path);
  if (!host) return std::nullopt;  // HostPath set the error
  struct statvfs st {};
  if (::statvfs(host->c_str(), &st) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return std::nullopt;
  }
  // statvfs counts blocks in f_frsize units; f_bsize stands in when that is zero.
  const std::uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
  // f_bavail leaves out blocks reserved for root, which f_bfree includes, so the first figure can
  // be smaller than the last.
  return DiskFreeSpace{st.f_bavail * unit, st.f_blocks * unit, st.f_bfree * unit};
}

}  // namespace ce
