#include "platform/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <map>
#include <utility>

#include "platform/text.h"

namespace ce {

namespace detail {
namespace {
std::atomic<bool> g_no_openat2{false};
}
void ForceComponentWalkForTesting(bool on) { g_no_openat2 = on; }
}  // namespace detail

namespace {

// Owns one file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.Release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) Reset(o.Release());
    return *this;
  }
  ~UniqueFd() { Reset(); }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

bool IsInvalidNameChar(wchar_t ch) {
  return ch < 0x20 || ch == L'/' || ch == L':' || ch == L'"' || ch == L'<' || ch == L'>' ||
         ch == L'|';
}

bool HasWildcards(std::wstring_view name) { return name.find_first_of(L"*?") != name.npos; }

// A host name the device can show and address: valid UTF-8 that converts
// back unchanged and holds no character a device name may not have.
std::optional<std::wstring> DeviceNameOf(const char* host) {
  std::wstring wide = Utf8ToWide(host);
  // ASCII converts back unchanged; only other text needs the round trip.
  const bool ascii = std::all_of(wide.begin(), wide.end(), [](wchar_t ch) { return ch < 0x80; });
  if (!ascii && WideToUtf8(wide) != host) return std::nullopt;
  for (wchar_t ch : wide) {
    if (IsInvalidNameChar(ch) || ch == L'\\' || ch == L'*' || ch == L'?') return std::nullopt;
  }
  return wide;
}

DWORD ErrorFromErrno(int err, bool last_component) {
  switch (err) {
    case ENOENT:
      return last_component ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EXDEV:  // a link leading out of the image
    case ELOOP:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_INVALID_NAME;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

template <typename T>
std::optional<T> Fail(DWORD error) {
  SetLastError(error);
  return std::nullopt;
}

bool FailBool(DWORD error) {
  SetLastError(error);
  return false;
}

std::wstring JoinDevice(const std::wstring& folder, std::wstring_view name) {
  std::wstring out = folder == L"\\" ? std::wstring() : folder;
  out += L'\\';
  out += name;
  return out;
}

std::string JoinHost(const std::string& rel, const std::string& name) {
  return rel.empty() ? name : rel + "/" + name;
}

// Opens `rel` (relative to the image root, '/'-separated, already made of
// real host names) so that nothing outside the image can be reached:
// openat2 with RESOLVE_BENEATH lets links stay inside only; without openat2
// every component is opened with O_NOFOLLOW and links are refused.
int OpenBeneath(int root_fd, const std::string& rel, int flags) {
  if (rel.empty()) return ::openat(root_fd, ".", flags | O_CLOEXEC);
  if (!detail::g_no_openat2) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, root_fd, rel.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
  }
  UniqueFd dir(::openat(root_fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::size_t start = 0;
  while (dir.Valid()) {
    const std::size_t slash = rel.find('/', start);
    const std::string comp = rel.substr(start, slash == rel.npos ? rel.npos : slash - start);
    const bool last = slash == rel.npos;
    const int f = last ? flags : O_PATH | O_DIRECTORY;
    UniqueFd next(::openat(dir.Get(), comp.c_str(), f | O_NOFOLLOW | O_CLOEXEC));
    if (!next.Valid()) return -1;
    struct stat st {};
    if (::fstat(next.Get(), &st) != 0) return -1;
    if (S_ISLNK(st.st_mode)) {
      errno = ELOOP;
      return -1;
    }
    if (last) return next.Release();
    dir = std::move(next);
    start = slash + 1;
  }
  return -1;
}

// How a folder's descriptor is listed: through a descriptor of its own
// opened for reading, or read from where it stands (one opened for reading
// and not read before).
enum class ListFrom { kOwnDescriptor, kThisDescriptor };

// Calls `fn(name, d_type)` for every name of the folder `dir_fd` but "."
// and ".."; false (errno set) when it cannot be read. The entries are read
// straight into one buffer on the stack: no stream is set up per folder.
template <typename Fn>
bool ForEachName(int dir_fd, Fn fn, ListFrom from = ListFrom::kOwnDescriptor) {
  UniqueFd own(from == ListFrom::kOwnDescriptor
                   ? ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                   : -1);
  if (from == ListFrom::kOwnDescriptor && !own.Valid()) return false;
  const int fd = own.Valid() ? own.Get() : dir_fd;
  alignas(struct dirent64) char buffer[32768];
  for (;;) {
    const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += e->d_reclen;
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      fn(e->d_name, e->d_type);
    }
  }
}

// The host names of the folder `dir_fd` by their case-folded device names,
// each the one a look-up without regard to case picks: the first in byte
// order. Nothing when the folder cannot be read.
using FoldedNames = std::unordered_map<std::wstring, std::string>;
std::optional<FoldedNames> ReadFoldedNames(int dir_fd) {
  FoldedNames names;
  const bool listed = ForEachName(dir_fd, [&names](const char* name, unsigned char) {
    const auto device = DeviceNameOf(name);
    if (!device) return;
    auto [it, added] = names.try_emplace(ToUpper(*device), name);
    if (!added && std::strcmp(name, it->second.c_str()) < 0) it->second = name;
  });
  if (!listed) return std::nullopt;
  return names;
}

// Whether a folder modified at `mtime` is at least two seconds old, so that
// a later change cannot share its modification time.
bool IsSettled(const timespec& mtime) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec - mtime.tv_sec > 2;
}

// A name in a folder, with the type readdir gave (DT_UNKNOWN when the file
// system gives none).
struct HostName {
  std::string name;
  unsigned char type = DT_UNKNOWN;
};

// The names in a folder; nullopt (errno set) when it cannot be listed, so
// that an unreadable folder is not taken for an empty one.
std::optional<std::vector<HostName>> ListNames(int dir_fd, ListFrom from) {
  std::vector<HostName> names;
  const bool listed = ForEachName(
      dir_fd,
      [&names](const char* name, unsigned char type) {
        names.push_back({name, type});
      },
      from);
  if (!listed) return std::nullopt;
  return names;
}

FILETIME FileTimeOf(const timespec& ts) { return FileTimeFromUnix(ts.tv_sec, ts.tv_nsec); }

// Folders, read-only from the owner's write permission.
DWORD HostAttributes(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  return (st.st_mode & S_IWUSR) ? 0 : FILE_ATTRIBUTE_READONLY;
}

bool ReadAll(int fd, std::uint64_t offset, std::size_t length, std::vector<std::uint8_t>& out) {
  out.resize(length);
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = ::pread(fd, out.data() + got, length - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return true;
}

bool WriteAll(int fd, std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool PathWithin(const std::wstring& path, const std::wstring& folder) {
  if (folder == L"\\") return true;
  if (path.size() < folder.size() || !EqualsNoCase(path.substr(0, folder.size()), folder)) {
    return false;
  }
  return path.size() == folder.size() || path[folder.size()] == L'\\';
}

// Reads through the descriptor opened once, with pread, so reads at any
// offset need no shared file position.
class HostFileReader : public FileReader {
 public:
  HostFileReader(UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
  std::optional<std::vector<std::uint8_t>> ReadAt(std::uint64_t offset,
                                                  std::size_t length) override {
    const std::size_t want =
        offset >= size_ ? 0
                        : static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - offset));
    std::vector<std::uint8_t> out;
    if (!ReadAll(fd_.Get(), offset, want, out)) {
      return Fail<std::vector<std::uint8_t>>(ErrorFromErrno(errno, true));
    }
    return out;
  }
  std::uint64_t Size() const override { return size_; }

 private:
  UniqueFd fd_;
  std::uint64_t size_;
};

// A walk's folder for any file system: every call goes by the device path.
class PathDirectory : public WalkDirectory {
 public:
  // `path` is "" for the root or "\A\B", so that a child is path + "\" + name.
  PathDirectory(FileSystem& fs, std::wstring path) : fs_(fs), path_(std::move(path)) {}

  std::optional<std::vector<WIN32_FIND_DATA>> List(std::wstring_view files, DWORD* error) override {
    std::vector<WIN32_FIND_DATA> entries;
    WIN32_FIND_DATA data;
    FindHandle handle = fs_.FindFirstFile(path_ + L"\\*.*", data);
    if (!handle) {
      const DWORD code = GetLastError();
      if (code == ERROR_NO_MORE_FILES || code == ERROR_FILE_NOT_FOUND) return entries;
      *error = code;
      return std::nullopt;
    }
    do
      if (data.IsDirectory() || MatchesPattern(files, data.cFileName)) entries.push_back(data);
    while (FindNextFile(handle, data));
    return entries;
  }
  std::unique_ptr<WalkDirectory> OpenFolder(const WIN32_FIND_DATA& entry) override {
    return std::make_unique<PathDirectory>(fs_, ChildPath(entry));
  }
  std::unique_ptr<FileReader> OpenFile(const WIN32_FIND_DATA& entry) override {
    return fs_.OpenForReading(ChildPath(entry));
  }

 private:
  std::wstring ChildPath(const WIN32_FIND_DATA& entry) const {
    return path_ + L"\\" + entry.cFileName;
  }

  FileSystem& fs_;
  std::wstring path_;
};

bool MatchesAny(std::span<const std::wstring_view> patterns, std::wstring_view name) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [name](std::wstring_view pattern) { return MatchesPattern(pattern, name); });
}

// The walk's form of a folder path: "" for the root, else "\A\B".
std::wstring WalkPathOf(std::wstring_view path) {
  std::wstring normal = NormalizeDevicePath(path.empty() ? std::wstring_view(L"\\") : path);
  if (normal == L"\\") normal.clear();
  return normal;
}

}  // namespace

std::optional<std::vector<WIN32_FIND_DATA>> WalkDirectory::ListAny(
    std::span<const std::wstring_view> patterns, DWORD* error) {
  auto entries = List(L"*.*", error);
  if (entries)
    std::erase_if(*entries, [patterns](const WIN32_FIND_DATA& e) {
      return !e.IsDirectory() && !MatchesAny(patterns, e.cFileName);
    });
  return entries;
}

std::unique_ptr<WalkDirectory> FileSystem::OpenWalkDirectory(std::wstring_view path) {
  const auto data = GetFileData(path.empty() ? std::wstring_view(L"\\") : path);
  if (!data) return nullptr;
  if (!data->IsDirectory()) {
    SetLastError(ERROR_DIRECTORY);
    return nullptr;
  }
  return std::make_unique<PathDirectory>(*this, WalkPathOf(path));
}

std::unique_ptr<FileReader> ReaderOfDescriptor(int fd) {
  UniqueFd owned(fd);
  struct stat st {};
  if (!owned.Valid() || ::fstat(owned.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return std::make_unique<HostFileReader>(std::move(owned), static_cast<std::uint64_t>(st.st_size));
}

int detail::OpenInside(int dir_fd, const std::string& rel, int flags) {
  return OpenBeneath(dir_fd, rel, flags);
}

bool NoCaseLess::operator()(std::wstring_view a, std::wstring_view b) const {
  return CompareNoCase(a, b) < 0;
}

namespace {

// Calls `part` with each non-empty component of `path` in order, each
// checked as SplitDevicePath checks it; the first refusal's error, or
// ERROR_SUCCESS. Nothing is copied, so a path read many times (an image's
// file table) is looked at in place.
template <typename PartFn>
DWORD ForEachDevicePathPart(std::wstring_view path, bool allow_wildcards, PartFn part) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(L'\\', start);
    if (end == path.npos) end = path.size();
    const std::wstring_view p = path.substr(start, end - start);
    start = end + 1;
    if (p.empty()) continue;
    if (p == L"." || p == L"..") return ERROR_INVALID_NAME;
    if (std::any_of(p.begin(), p.end(), IsInvalidNameChar)) return ERROR_INVALID_NAME;
    const bool last = end == path.size() || path.find_first_not_of(L'\\', end) == path.npos;
    if (HasWildcards(p) && !(allow_wildcards && last)) return ERROR_INVALID_NAME;
    // Plain ASCII is as long in UTF-8; other text is measured by converting.
    const bool ascii = std::all_of(p.begin(), p.end(), [](wchar_t ch) { return ch < 0x80; });
    if ((ascii ? p.size() : WideToUtf8(p).size()) > NAME_MAX) return ERROR_INVALID_NAME;
    part(p);
  }
  return ERROR_SUCCESS;
}

}  // namespace

std::optional<std::vector<std::wstring>> SplitDevicePath(std::wstring_view path,
                                                         bool allow_wildcards, DWORD* error) {
  auto refuse = [&](DWORD code) -> std::optional<std::vector<std::wstring>> {
    if (error) *error = code;
    return std::nullopt;
  };
  if (path.empty()) return refuse(ERROR_PATH_NOT_FOUND);
  std::vector<std::wstring> parts;
  const DWORD code = ForEachDevicePathPart(path, allow_wildcards,
                                           [&](std::wstring_view p) { parts.emplace_back(p); });
  if (code != ERROR_SUCCESS) return refuse(code);
  return parts;
}

namespace {

// "\A\B" form of a non-empty path, or nullopt when a part is refused.
std::optional<std::wstring> JoinedDevicePath(std::wstring_view path, bool allow_wildcards) {
  std::wstring out;
  out.reserve(path.size() + 1);
  const DWORD code = ForEachDevicePathPart(path, allow_wildcards, [&](std::wstring_view p) {
    out += L'\\';
    out += p;
  });
  if (code != ERROR_SUCCESS) return std::nullopt;
  if (out.empty()) out = L"\\";
  return out;
}

}  // namespace

std::wstring NormalizeDevicePath(std::wstring_view path) {
  if (path.empty()) return std::wstring(path);
  auto joined = JoinedDevicePath(path, true);
  return joined ? std::move(*joined) : std::wstring(path);
}

std::optional<std::wstring> CheckedDevicePath(std::wstring_view path) {
  if (path.empty()) return std::nullopt;
  return JoinedDevicePath(path, false);
}

namespace {

// "*" and a plain tail ("*.jpg"), the commonest pattern: whether `name`
// ends with the tail, without regard to case.
bool MatchesStarTail(std::wstring_view tail, std::wstring_view name) {
  if (name.size() < tail.size()) return false;
  const std::wstring_view end = name.substr(name.size() - tail.size());
  return std::equal(tail.begin(), tail.end(), end.begin(),
                    [](wchar_t a, wchar_t b) { return FoldCase(a) == FoldCase(b); });
}

}  // namespace

bool MatchesPattern(std::wstring_view pattern, std::wstring_view name) {
  if (!pattern.empty() && pattern.front() == L'*' &&
      pattern.find_first_of(L"*?", 1) == std::wstring_view::npos)
    return MatchesStarTail(pattern.substr(1), name);
  // Iterative glob with one backtrack point for the last '*'.
  std::size_t p = 0, n = 0, star = std::wstring_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      mark = n;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      break;
    }
  }
  if (n == name.size()) {
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    if (p == pattern.size()) return true;
  }
  // "name.*" also stands for "name" without any extension.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == L".*" &&
      name.find(L'.') == name.npos) {
    return MatchesPattern(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

FILETIME FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
  const std::int64_t since_1601 = seconds + static_cast<std::int64_t>(kFileTimeUnixEpochSeconds);
  if (since_1601 < 0) return {};
  const std::uint64_t v = static_cast<std::uint64_t>(since_1601) * 10000000ULL +
                          static_cast<std::uint64_t>(nanoseconds / 100);
  return FILETIME::FromValue(v);
}

FindHandle::FindHandle(std::vector<WIN32_FIND_DATA> entries)
    : entries_(std::move(entries)), valid_(true) {}

bool FindHandle::Next(WIN32_FIND_DATA& data) {
  if (!valid_) return FailBool(ERROR_INVALID_HANDLE);
  if (next_ >= entries_.size()) return FailBool(ERROR_NO_MORE_FILES);
  data = entries_[next_++];
  return true;
}

void FindHandle::Close() {
  entries_.clear();
  next_ = 0;
  valid_ = false;
}

// ---------------------------------------------------------------------------
// HostFileSystem

struct HostFileSystem::Resolved {
  UniqueFd fd;          // O_PATH descriptor of the entry
  std::string rel;      // host path below the root, real names, "" for the root
  std::wstring device;  // device path with the names as stored, "\" for the root
  std::wstring name;    // last component as stored, "" for the root
  struct stat st {};    // of the entry, links followed
  bool link = false;    // the last component is a symbolic link
};

struct HostFileSystem::Parent {
  std::shared_ptr<Resolved> dir;  // the folder the leaf is in
  std::string leaf;               // host name: the existing one, or the new one
  std::wstring leaf_device;       // the leaf as stored (or as asked for when new)
  bool exists = false;
};

// The folded names of folders searched before, so that asking a large
// folder for names it does not have reads it once. A folder is used only
// while its device, inode and modification time are those it was read with,
// and kept only when that time had settled (IsSettled).
class HostFileSystem::FolderNames {
 public:
  // The names kept for the folder `dir`, if any are still good.
  std::shared_ptr<const FoldedNames> Find(const struct stat& dir) {
    std::lock_guard lock(mutex_);
    const auto it = folders_.find({dir.st_dev, dir.st_ino});
    if (it == folders_.end()) return nullptr;
    if (it->second.mtime.tv_sec != dir.st_mtim.tv_sec ||
        it->second.mtime.tv_nsec != dir.st_mtim.tv_nsec) {
      folders_.erase(it);
      return nullptr;
    }
    return it->second.names;
  }
  void Keep(const struct stat& dir, std::shared_ptr<const FoldedNames> names) {
    constexpr std::size_t kMaxFolders = 256;
    std::lock_guard lock(mutex_);
    if (folders_.size() >= kMaxFolders) folders_.clear();
    folders_[{dir.st_dev, dir.st_ino}] = Folder{dir.st_mtim, std::move(names)};
  }

 private:
  struct Folder {
    timespec mtime{};
    std::shared_ptr<const FoldedNames> names;
  };
  std::mutex mutex_;
  std::map<std::pair<dev_t, ino_t>, Folder> folders_;
};

HostFileSystem::HostFileSystem(const std::filesystem::path& root,
                               const FileOverrideTable& overrides, std::vector<VolumeSpace> volumes)
    : HostFileSystem(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC), root, overrides,
                     std::move(volumes)) {}

HostFileSystem::HostFileSystem(int root_fd, std::filesystem::path root,
                               const FileOverrideTable& overrides, std::vector<VolumeSpace> volumes)
    : root_(std::move(root)), root_fd_(root_fd), folder_names_(std::make_unique<FolderNames>()) {
  SetOverrides(overrides);
  SetVolumes(std::move(volumes));
}

HostFileSystem::~HostFileSystem() {
  if (root_fd_ >= 0) ::close(root_fd_);
}

void HostFileSystem::SetOverrides(const FileOverrideTable& overrides) {
  // The table comes in order and its paths are nearly always normal
  // already, so each goes in at the end without a search.
  FileOverrideTable normalized;
  for (const auto& [path, entry] : overrides)
    normalized.insert_or_assign(normalized.end(), NormalizeDevicePath(path), entry);
  std::lock_guard lock(mutex_);
  overrides_ = std::move(normalized);
}

void HostFileSystem::SetVolumes(std::vector<VolumeSpace> volumes) {
  for (auto& v : volumes) v.folder = NormalizeDevicePath(v.folder);
  std::lock_guard lock(mutex_);
  volumes_ = std::move(volumes);
}

// The host name of `name` in the folder `dir_fd`, matched case-insensitively.
// The exact spelling wins; among other matches the first in byte order.
std::optional<std::string> HostFileSystem::FindHostName(int dir_fd, std::wstring_view name) const {
  const std::string exact = WideToUtf8(name);
  struct stat st {};
  if (::fstatat(dir_fd, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return exact;
  struct stat dir {};
  const bool known = ::fstat(dir_fd, &dir) == 0;
  std::shared_ptr<const FoldedNames> names = known ? folder_names_->Find(dir) : nullptr;
  if (!names) {
    auto read = ReadFoldedNames(dir_fd);
    if (!read) return std::nullopt;
    names = std::make_shared<const FoldedNames>(std::move(*read));
    if (known && IsSettled(dir.st_mtim)) folder_names_->Keep(dir, names);
  }
  const auto it = names->find(ToUpper(name));
  if (it == names->end()) return std::nullopt;
  return it->second;
}

// A name that is no link is opened relative to its folder, which is inside
// the image, so it is too; a link goes through OpenBeneath from the root, so
// that it may lead anywhere inside the image and nowhere outside.
int HostFileSystem::OpenChild(int dir_fd, const std::string& rel, const std::string& host,
                              int flags, struct stat& st, bool& link) const {
  // O_NOFOLLOW refuses a link with ELOOP, or ENOTDIR with O_DIRECTORY;
  // with O_PATH alone it opens the link itself.
  UniqueFd fd(::openat(dir_fd, host.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.Valid() && errno != ELOOP && errno != ENOTDIR) return -1;
  if (fd.Valid() && ::fstat(fd.Get(), &st) != 0) return -1;
  link = !fd.Valid() || S_ISLNK(st.st_mode);
  if (!link) return fd.Release();
  fd.Reset(OpenBeneath(root_fd_, JoinHost(rel, host), flags));
  if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0) return -1;
  return fd.Release();
}

// Walks the components from the root, each matched case-insensitively and
// opened relative to the folder before it.
std::optional<HostFileSystem::Resolved> HostFileSystem::ResolveParts(
    const std::vector<std::wstring>& parts, DWORD* error) const {
  auto fail = [&](DWORD code) -> std::optional<Resolved> {
    *error = code;
    return std::nullopt;
  };
  if (root_fd_ < 0) return fail(ERROR_PATH_NOT_FOUND);
  Resolved r;
  r.fd.Reset(OpenBeneath(root_fd_, "", O_PATH | O_DIRECTORY));
  if (!r.fd.Valid() || ::fstat(r.fd.Get(), &r.st) != 0) return fail(ERROR_PATH_NOT_FOUND);
  r.device = L"\\";
  std::size_t i = ResumeAtKnownFolder(parts, r);
  // Whether every name so far was found as asked, so the folder may be kept.
  bool exact = true;
  for (; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (!S_ISDIR(r.st.st_mode)) return fail(ERROR_PATH_NOT_FOUND);
    const auto host = FindHostName(r.fd.Get(), parts[i]);
    if (!host) return fail(last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    bool link = false;
    UniqueFd fd(OpenChild(r.fd.Get(), r.rel, *host, O_PATH, r.st, link));
    if (!fd.Valid()) return fail(ErrorFromErrno(errno, last));
    const std::string rel = JoinHost(r.rel, *host);
    if (last) r.link = link;
    r.fd = std::move(fd);
    r.rel = rel;
    r.name = Utf8ToWide(*host);
    r.device = JoinDevice(r.device, r.name);
    exact = exact && r.name == parts[i];
    if (exact && i + 2 == parts.size() && S_ISDIR(r.st.st_mode)) RememberFolder(r);
  }
  return r;
}

// Opens the folder of the last part from the known folders when it is
// there: the parts used up, or 0 (and `r` untouched) when not.
std::size_t HostFileSystem::ResumeAtKnownFolder(const std::vector<std::wstring>& parts,
                                                Resolved& r) const {
  if (parts.size() < 2) return 0;
  std::string rel;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) rel = JoinHost(rel, WideToUtf8(parts[i]));
  KnownFolder known;
  {
    std::lock_guard lock(known_mutex_);
    const auto it = known_folders_.find(rel);
    if (it == known_folders_.end()) return 0;
    known = it->second;
  }
  UniqueFd fd(OpenBeneath(root_fd_, rel, O_PATH | O_DIRECTORY));
  struct stat st {};
  if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 ||
      static_cast<std::uint64_t>(st.st_dev) != known.device ||
      static_cast<std::uint64_t>(st.st_ino) != known.inode) {
    std::lock_guard lock(known_mutex_);
    known_folders_.erase(rel);
    return 0;
  }
  r.fd = std::move(fd);
  r.st = st;
  r.rel = std::move(rel);
  r.device = std::move(known.device_path);
  return parts.size() - 1;
}

void HostFileSystem::RememberFolder(const Resolved& r) const {
  constexpr std::size_t kMaxKnownFolders = 4096;
  std::lock_guard lock(known_mutex_);
  if (known_folders_.size() >= kMaxKnownFolders) known_folders_.clear();
  known_folders_[r.rel] = KnownFolder{static_cast<std::uint64_t>(r.st.st_dev),
                                      static_cast<std::uint64_t>(r.st.st_ino), r.device};
}

std::optional<HostFileSystem::Resolved> HostFileSystem::Resolve(std::wstring_view path,
                                                                DWORD* error) const {
  const auto parts = SplitDevicePath(path, false, error);
  if (!parts) return std::nullopt;
  return ResolveParts(*parts, error);
}

std::optional<HostFileSystem::Parent> HostFileSystem::ResolveParent(std::wstring_view path,
                                                                    DWORD* error) const {
  auto parts = SplitDevicePath(path, false, error);
  if (!parts) return std::nullopt;
  if (parts->empty()) {
    *error = ERROR_ACCESS_DENIED;  // the root itself
    return std::nullopt;
  }
  Parent out;
  out.leaf_device = parts->back();
  parts->pop_back();
  auto dir = ResolveParts(*parts, error);
  if (!dir) {
    if (*error == ERROR_FILE_NOT_FOUND) *error = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  if (!S_ISDIR(dir->st.st_mode)) {
    *error = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  out.dir = std::make_shared<Resolved>(std::move(*dir));
  const auto host = FindHostName(out.dir->fd.Get(), out.leaf_device);
  if (host) {
    out.leaf = *host;
    out.exists = true;
    out.leaf_device = Utf8ToWide(*host);
  } else {
    out.leaf = WideToUtf8(out.leaf_device);
  }
  return out;
}

DWORD HostFileSystem::ApplyOverrides(const std::wstring& device_path, DWORD host,
                                     FILETIME* creation) const {
  std::lock_guard lock(mutex_);
  const auto it = overrides_.find(device_path);
  DWORD attributes = 0;
  if (it != overrides_.end() && it->second.attributes) {
    attributes = (*it->second.attributes & ~FILE_ATTRIBUTE_DIRECTORY) | host;
  } else {
    attributes = (host & FILE_ATTRIBUTE_DIRECTORY) ? host : host | FILE_ATTRIBUTE_ARCHIVE;
  }
  if (it != overrides_.end() && it->second.creation && creation) *creation = *it->second.creation;
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

WIN32_FIND_DATA HostFileSystem::MakeFindData(const std::wstring& device_path,
                                             const std::wstring& name, const struct stat& st,
                                             bool link) const {
  WIN32_FIND_DATA d;
  d.cFileName = name;
  d.host.device = static_cast<std::uint64_t>(st.st_dev);
  d.host.inode = static_cast<std::uint64_t>(st.st_ino);
  d.host.regular = S_ISREG(st.st_mode);
  d.host.link = link;
  d.ftLastWriteTime = FileTimeOf(st.st_mtim);
  d.ftLastAccessTime = FileTimeOf(st.st_atim);
  d.ftCreationTime = d.ftLastWriteTime;
  d.dwFileAttributes = ApplyOverrides(device_path, HostAttributes(st), &d.ftCreationTime);
  if (!S_ISDIR(st.st_mode)) {
    const auto size = static_cast<std::uint64_t>(st.st_size);
    d.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    d.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  }
  return d;
}

bool HostFileSystem::IsProtected(DWORD attributes) {
  return (attributes &
          (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_ROMMODULE)) != 0;
}

void HostFileSystem::ForgetOverride(const std::wstring& device_path) {
  std::lock_guard lock(mutex_);
  overrides_.erase(device_path);
}

FindHandle HostFileSystem::FindFirstFile(std::wstring_view pattern, WIN32_FIND_DATA& first) {
  DWORD error = ERROR_SUCCESS;
  auto parts = SplitDevicePath(pattern, true, &error);
  if (!parts) return SetLastError(error), FindHandle();
  // The root and "folder\" name no entry.
  if (parts->empty() || pattern.back() == L'\\') {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FindHandle();
  }
  const std::wstring name_pattern = parts->back();
  parts->pop_back();
  auto dir = ResolveParts(*parts, &error);
  if (!dir || !S_ISDIR(dir->st.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FindHandle();
  }
  const std::wstring_view one[] = {name_pattern};
  auto entries = ListMatching(dir->fd.Get(), dir->rel, dir->device, one, false, &error);
  if (!entries) {
    SetLastError(error);
    return FindHandle();
  }
  if (entries->empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FindHandle();
  }
  FindHandle handle(std::move(*entries));
  handle.Next(first);
  return handle;
}

namespace {

// A listing's patterns, each looked at once rather than for every name: a
// plain tail ("*.jpg") is kept folded, so that a name is matched against
// it by comparing its end alone.
class ListingPatterns {
 public:
  explicit ListingPatterns(std::span<const std::wstring_view> patterns) {
    for (std::wstring_view pattern : patterns) {
      const bool tail_only = !pattern.empty() && pattern.front() == L'*' &&
                             pattern.find_first_of(L"*?", 1) == std::wstring_view::npos;
      Pattern one{pattern, tail_only, {}};
      if (tail_only)
        for (wchar_t c : pattern.substr(1)) one.folded_tail += FoldCase(c);
      patterns_.push_back(std::move(one));
    }
  }

  bool MatchesAny(std::wstring_view name) const {
    return std::any_of(patterns_.begin(), patterns_.end(),
                       [name](const Pattern& p) { return p.Matches(name); });
  }

 private:
  struct Pattern {
    std::wstring_view pattern;
    bool tail_only;
    std::wstring folded_tail;

    bool Matches(std::wstring_view name) const {
      if (!tail_only) return MatchesPattern(pattern, name);
      if (name.size() < folded_tail.size()) return false;
      const std::wstring_view end = name.substr(name.size() - folded_tail.size());
      return std::equal(folded_tail.begin(), folded_tail.end(), end.begin(),
                        [](wchar_t folded, wchar_t c) { return folded == FoldCase(c); });
    }
  };
  std::vector<Pattern> patterns_;
};

}  // namespace

std::optional<std::vector<WIN32_FIND_DATA>> HostFileSystem::ListMatching(
    int dir_fd, const std::string& rel, const std::wstring& device,
    std::span<const std::wstring_view> patterns, bool folders_too, DWORD* error,
    bool in_place) const {
  const auto names =
      ListNames(dir_fd, in_place ? ListFrom::kThisDescriptor : ListFrom::kOwnDescriptor);
  if (!names) {
    *error = ErrorFromErrno(errno, false);
    return std::nullopt;
  }
  const ListingPatterns matching(patterns);
  std::vector<std::pair<std::string, WIN32_FIND_DATA>> found;
  for (const auto& [host, type] : *names) {
    const auto name = DeviceNameOf(host.c_str());
    if (!name) continue;
    // A plain file that does not match needs no status; a folder, link or
    // name of unknown type is looked at when folders are asked for too.
    const bool maybe_folder = folders_too && type != DT_REG;
    if (!maybe_folder && !matching.MatchesAny(*name)) continue;
    struct stat st {};
    if (::fstatat(dir_fd, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const bool link = S_ISLNK(st.st_mode);
    if (link) {
      // Listed only when the link leads somewhere inside the image.
      UniqueFd target(OpenBeneath(root_fd_, JoinHost(rel, host), O_PATH));
      if (!target.Valid() || ::fstat(target.Get(), &st) != 0) continue;
    }
    if (!S_ISDIR(st.st_mode) && !matching.MatchesAny(*name)) continue;
    found.emplace_back(host, MakeFindData(JoinDevice(device, *name), *name, st, link));
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    const int c = CompareNoCase(a.second.cFileName, b.second.cFileName);
    return c != 0 ? c < 0 : a.first < b.first;
  });
  std::vector<WIN32_FIND_DATA> entries;
  entries.reserve(found.size());
  for (auto& f : found) entries.push_back(std::move(f.second));
  return entries;
}

std::optional<WIN32_FIND_DATA> HostFileSystem::GetFileData(std::wstring_view path) {
  DWORD error = ERROR_SUCCESS;
  const auto r = Resolve(path, &error);
  if (!r) return Fail<WIN32_FIND_DATA>(error);
  return MakeFindData(r->device, r->name, r->st, r->link);
}

DWORD HostFileSystem::GetFileAttributes(std::wstring_view path) {
  const auto data = GetFileData(path);
  return data ? data->dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

std::optional<std::uint64_t> HostFileSystem::GetFileSize(std::wstring_view path) {
  const auto data = GetFileData(path);
  if (!data) return std::nullopt;
  return data->FileSize();
}

std::unique_ptr<FileReader> HostFileSystem::OpenForReading(std::wstring_view path) {
  auto fail = [](DWORD code) -> std::unique_ptr<FileReader> {
    SetLastError(code);
    return nullptr;
  };
  DWORD error = ERROR_SUCCESS;
  const auto r = Resolve(path, &error);
  if (!r) return fail(error);
  // The type from the look-up first: a FIFO or device is never opened.
  if (!S_ISREG(r->st.st_mode)) return fail(ERROR_ACCESS_DENIED);
  // Should the entry have been swapped since, O_NONBLOCK keeps the open of a
  // FIFO from waiting for a writer, and the type is checked again below.
  UniqueFd fd(OpenBeneath(root_fd_, r->rel, O_RDONLY | O_NONBLOCK | O_NOCTTY));
  if (!fd.Valid()) return fail(ErrorFromErrno(errno, true));
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
  return std::make_unique<HostFileReader>(std::move(fd), static_cast<std::uint64_t>(st.st_size));
}

std::optional<std::vector<std::uint8_t>> HostFileSystem::ReadRange(std::wstring_view path,
                                                                   std::uint64_t offset,
                                                                   std::size_t length) {
  const auto file = OpenForReading(path);
  if (!file) return std::nullopt;
  return file->ReadAt(offset, length);
}

std::optional<std::vector<std::uint8_t>> HostFileSystem::ReadFile(std::wstring_view path,
                                                                  std::uint64_t max_bytes) {
  const auto file = OpenForReading(path);
  if (!file) return std::nullopt;
  const std::uint64_t size = file->Size();
  if (size > max_bytes || size > SIZE_MAX) {
    return Fail<std::vector<std::uint8_t>>(ERROR_NOT_ENOUGH_MEMORY);
  }
  return file->ReadAt(0, static_cast<std::size_t>(size));
}

bool HostFileSystem::WriteFile(std::wstring_view path, std::span<const std::uint8_t> data) {
  DWORD error = ERROR_SUCCESS;
  const auto p = ResolveParent(path, &error);
  if (!p) return FailBool(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
  const int dir_fd = p->dir->fd.Get();
  const std::wstring device = JoinDevice(p->dir->device, p->leaf_device);
  struct stat st {};
  if (p->exists) {
    UniqueFd old(OpenBeneath(root_fd_, JoinHost(p->dir->rel, p->leaf), O_PATH));
    if (!old.Valid() || ::fstat(old.Get(), &st) != 0) return FailBool(ERROR_ACCESS_DENIED);
    if (!S_ISREG(st.st_mode)) return FailBool(ERROR_ACCESS_DENIED);
    if (IsProtected(ApplyOverrides(device, HostAttributes(st), nullptr))) {
      return FailBool(ERROR_ACCESS_DENIED);
    }
  }
  static std::atomic<unsigned> counter{0};
  const std::string temp =
      ".~kv" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
  UniqueFd out(
      ::openat(dir_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!out.Valid()) return FailBool(ErrorFromErrno(errno, true));
  // The replaced file keeps its permissions.
  if (p->exists) ::fchmod(out.Get(), st.st_mode & 07777);
  if (!WriteAll(out.Get(), data) || ::fsync(out.Get()) != 0) {
    const DWORD code = ErrorFromErrno(errno, true);
    ::unlinkat(dir_fd, temp.c_str(), 0);
    return FailBool(code);
  }
  out.Reset();
  if (::renameat(dir_fd, temp.c_str(), dir_fd, p->leaf.c_str()) != 0) {
    const DWORD code = ErrorFromErrno(errno, true);
    ::unlinkat(dir_fd, temp.c_str(), 0);
    return FailBool(code);
  }
  return true;
}

bool HostFileSystem::DeleteFile(std::wstring_view path) {
  DWORD error = ERROR_SUCCESS;
  const auto p = ResolveParent(path, &error);
  if (!p) return FailBool(error);
  if (!p->exists) return FailBool(ERROR_FILE_NOT_FOUND);
  const int dir_fd = p->dir->fd.Get();
  struct stat st {};
  if (::fstatat(dir_fd, p->leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return FailBool(ErrorFromErrno(errno, true));
  }
  if (S_ISLNK(st.st_mode)) {
    // Removing the link never touches its target; judge it by the target
    // when that lies inside the image.
    UniqueFd target(OpenBeneath(root_fd_, JoinHost(p->dir->rel, p->leaf), O_PATH));
    if (target.Valid()) ::fstat(target.Get(), &st);
  }
  if (S_ISDIR(st.st_mode)) return FailBool(ERROR_ACCESS_DENIED);
  const std::wstring device = JoinDevice(p->dir->device, p->leaf_device);
  if (IsProtected(ApplyOverrides(device, HostAttributes(st), nullptr))) {
    return FailBool(ERROR_ACCESS_DENIED);
  }
  if (::unlinkat(dir_fd, p->leaf.c_str(), 0) != 0) return FailBool(ErrorFromErrno(errno, true));
  ForgetOverride(device);
  return true;
}

bool HostFileSystem::CreateDirectory(std::wstring_view path) {
  DWORD error = ERROR_SUCCESS;
  const auto p = ResolveParent(path, &error);
  if (!p) return FailBool(error == ERROR_ACCESS_DENIED ? ERROR_ALREADY_EXISTS : error);
  if (p->exists) return FailBool(ERROR_ALREADY_EXISTS);
  if (::mkdirat(p->dir->fd.Get(), p->leaf.c_str(), 0755) != 0) {
    return FailBool(ErrorFromErrno(errno, true));
  }
  return true;
}

bool HostFileSystem::RemoveDirectory(std::wstring_view path) {
  DWORD error = ERROR_SUCCESS;
  const auto p = ResolveParent(path, &error);
  if (!p) return FailBool(error);
  if (!p->exists) return FailBool(ERROR_FILE_NOT_FOUND);
  const int dir_fd = p->dir->fd.Get();
  struct stat st {};
  if (::fstatat(dir_fd, p->leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return FailBool(ErrorFromErrno(errno, true));
  }
  if (!S_ISDIR(st.st_mode)) return FailBool(ERROR_DIRECTORY);
  const std::wstring device = JoinDevice(p->dir->device, p->leaf_device);
  const DWORD attributes = ApplyOverrides(device, HostAttributes(st), nullptr);
  if (attributes & (FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_ROMMODULE)) {
    return FailBool(ERROR_ACCESS_DENIED);
  }
  if (::unlinkat(dir_fd, p->leaf.c_str(), AT_REMOVEDIR) != 0) {
    return FailBool(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(errno, true));
  }
  ForgetOverride(device);
  return true;
}

std::optional<DiskFreeSpace> HostFileSystem::GetDiskFreeSpaceEx(std::wstring_view path) {
  DWORD error = ERROR_SUCCESS;
  const auto r = Resolve(path, &error);
  if (!r) return Fail<DiskFreeSpace>(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
  {
    std::lock_guard lock(mutex_);
    const VolumeSpace* best = nullptr;
    for (const auto& v : volumes_) {
      if (PathWithin(r->device, v.folder) && (!best || v.folder.size() > best->folder.size())) {
        best = &v;
      }
    }
    if (best) return best->space;
  }
  struct statvfs vfs {};
  if (::fstatvfs(r->fd.Get(), &vfs) != 0) return Fail<DiskFreeSpace>(ErrorFromErrno(errno, true));
  const std::uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  return DiskFreeSpace{vfs.f_bavail * unit, vfs.f_blocks * unit, vfs.f_bfree * unit};
}

std::optional<std::filesystem::path> HostFileSystem::HostPath(std::wstring_view path) {
  DWORD error = ERROR_SUCCESS;
  const auto r = Resolve(path, &error);
  if (!r) return Fail<std::filesystem::path>(error);
  // The descriptor names where the walk really ended, links resolved.
  std::error_code ec;
  const auto real =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(r->fd.Get()), ec);
  const auto root = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(root_fd_), ec);
  if (ec) return root_ / r->rel;
  const auto rel = real.lexically_relative(root);
  if (rel.empty() || *rel.begin() == "..") return Fail<std::filesystem::path>(ERROR_ACCESS_DENIED);
  return real;
}

// A folder held as an O_PATH descriptor: listed through it, its files and
// folders opened relative to it (links from the root, inside the image).
class HostFileSystem::Directory : public WalkDirectory {
 public:
  // `unread` when `fd` was opened for reading and not read: its first
  // listing then reads it instead of opening the folder again.
  Directory(const HostFileSystem& fs, UniqueFd fd, std::string rel, std::wstring device,
            bool unread = false)
      : fs_(fs),
        fd_(std::move(fd)),
        rel_(std::move(rel)),
        device_(std::move(device)),
        unread_(unread) {}

  std::optional<std::vector<WIN32_FIND_DATA>> List(std::wstring_view files, DWORD* error) override {
    const std::wstring_view one[] = {files};
    return ListAny(one, error);
  }
  std::optional<std::vector<WIN32_FIND_DATA>> ListAny(std::span<const std::wstring_view> patterns,
                                                      DWORD* error) override {
    const bool in_place = std::exchange(unread_, false);
    return fs_.ListMatching(fd_.Get(), rel_, device_, patterns, true, error, in_place);
  }

  std::unique_ptr<WalkDirectory> OpenFolder(const WIN32_FIND_DATA& entry) override {
    const std::string host = WideToUtf8(entry.cFileName);
    struct stat st {};
    bool link = false;
    // Opened for reading, so that its listing needs no second open; a
    // folder that may be entered but not read is held without reading.
    bool readable = true;
    UniqueFd fd(fs_.OpenChild(fd_.Get(), rel_, host, O_RDONLY | O_DIRECTORY, st, link));
    if (!fd.Valid() && errno == EACCES) {
      readable = false;
      fd.Reset(fs_.OpenChild(fd_.Get(), rel_, host, O_PATH | O_DIRECTORY, st, link));
    }
    if (!fd.Valid()) return FailWith(ErrorFromErrno(errno, false));
    // Swapped since it was listed: not the folder the walk decided to enter.
    if (!S_ISDIR(st.st_mode) || !entry.host.SameAs(HostOf(st))) {
      return FailWith(ERROR_PATH_NOT_FOUND);
    }
    return std::make_unique<Directory>(fs_, std::move(fd), JoinHost(rel_, host),
                                       JoinDevice(device_, entry.cFileName), readable);
  }

  // Its listing and opens go through descriptors and guarded tables only.
  bool ListsFromAnyThread() const override { return true; }

  std::unique_ptr<FileReader> OpenFile(const WIN32_FIND_DATA& entry) override {
    // A FIFO or device is never opened; O_NONBLOCK keeps one swapped in
    // since the listing from waiting for a writer.
    if (!entry.host.regular) return FailWith<FileReader>(ERROR_ACCESS_DENIED);
    struct stat st {};
    bool link = false;
    UniqueFd fd(fs_.OpenChild(fd_.Get(), rel_, WideToUtf8(entry.cFileName),
                              O_RDONLY | O_NONBLOCK | O_NOCTTY, st, link));
    if (!fd.Valid()) return FailWith<FileReader>(ErrorFromErrno(errno, true));
    if (!S_ISREG(st.st_mode)) return FailWith<FileReader>(ERROR_ACCESS_DENIED);
    return std::make_unique<HostFileReader>(std::move(fd), static_cast<std::uint64_t>(st.st_size));
  }

 private:
  template <typename T = WalkDirectory>
  static std::unique_ptr<T> FailWith(DWORD error) {
    SetLastError(error);
    return nullptr;
  }
  static HostEntry HostOf(const struct stat& st) {
    HostEntry e;
    e.device = static_cast<std::uint64_t>(st.st_dev);
    e.inode = static_cast<std::uint64_t>(st.st_ino);
    return e;
  }

  const HostFileSystem& fs_;
  UniqueFd fd_;
  std::string rel_;
  std::wstring device_;  // "\" for the root, as JoinDevice takes it
  bool unread_;
};

std::unique_ptr<WalkDirectory> HostFileSystem::OpenWalkDirectory(std::wstring_view path) {
  DWORD error = ERROR_SUCCESS;
  auto r = Resolve(path.empty() ? std::wstring_view(L"\\") : path, &error);
  if (!r) {
    SetLastError(error);
    return nullptr;
  }
  if (!S_ISDIR(r->st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return nullptr;
  }
  return std::make_unique<Directory>(*this, std::move(r->fd), std::move(r->rel),
                                     std::move(r->device));
}

}  // namespace ce
