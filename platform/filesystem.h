// The device's file system: device paths ("\Windows\coredll.dll") over a
// host folder that stands for the device's root "\".
//
// Device paths: components resolve case-insensitively, repeated '\' count as
// one, a trailing '\' is allowed on folders, a path without a leading '\'
// starts at the root (the device has no current folder). '/', ':', '*', '?',
// '"', '<', '>', '|', control characters and NUL are invalid in a name, and
// "." and ".." components are refused (ERROR_INVALID_NAME), so no device path
// reaches the host outside the image. Symbolic links on the host are followed
// only while they stay inside the image.
//
// Every operation sets the thread's last error (ce::SetLastError) on
// failure, as the device's functions do, because callers read GetLastError.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/error.h"
#include "platform/file_attributes.h"
#include "platform/time_types.h"

struct stat;  // the host's file status, for a private helper

namespace ce {

// Where an entry lives on the host, links resolved. The device has no such
// field: walks use it to enter a folder once and to read regular files only.
struct HostEntry {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool regular = false;  // a regular file: not a folder, FIFO, device or socket
  bool link = false;     // named by a symbolic link

  bool SameAs(const HostEntry& o) const { return device == o.device && inode == o.inode; }
};

// One entry as FindFirstFile/FindNextFile report it.
struct WIN32_FIND_DATA {
  DWORD dwFileAttributes = 0;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh = 0;
  DWORD nFileSizeLow = 0;
  std::wstring cFileName;  // the name only, as stored (case kept)
  HostEntry host;

  std::uint64_t FileSize() const { return (std::uint64_t{nFileSizeHigh} << 32) | nFileSizeLow; }
  bool IsDirectory() const { return (dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};

// Case-insensitive ordering of device names and paths (ce::CompareNoCase).
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(std::wstring_view a, std::wstring_view b) const;
};

// What the image's attribute table says about one device path.
struct FileOverride {
  std::optional<DWORD> attributes;  // replaces the default archive bit
  std::optional<FILETIME> creation;
};
// Keyed by device path ("\Windows\coredll.dll"), case-insensitively; keys
// are normalised (single '\', leading '\', no trailing '\') when looked up.
using FileOverrideTable = std::map<std::wstring, FileOverride, NoCaseLess>;

// GetDiskFreeSpaceEx's three numbers.
struct DiskFreeSpace {
  std::uint64_t free_bytes_available = 0;  // free to the caller
  std::uint64_t total_bytes = 0;
  std::uint64_t total_free_bytes = 0;
};
// A volume: "\" (the object store) or a storage-card folder ("\Storage Card").
// A path belongs to the volume with the longest folder containing it.
struct VolumeSpace {
  std::wstring folder;
  DiskFreeSpace space;
};

// Splits and checks a device path. Returns the components from the root, or
// nullopt with *error = ERROR_INVALID_NAME for a refused path. With
// allow_wildcards the last component may hold '*' and '?'.
std::optional<std::vector<std::wstring>> SplitDevicePath(std::wstring_view path,
                                                         bool allow_wildcards = false,
                                                         DWORD* error = nullptr);
// "\A\B" form of a path (single separators, no trailing '\', "\" for the
// root), case kept. Invalid paths are returned unchanged.
std::wstring NormalizeDevicePath(std::wstring_view path);
// The path checked as SplitDevicePath checks it (no wildcards) and in the
// form NormalizeDevicePath gives, in one pass; nullopt for a refused path.
std::optional<std::wstring> CheckedDevicePath(std::wstring_view path);
// Windows wildcard match, case-insensitive: '*' any run, '?' one character;
// a pattern ending in ".*" also matches names without a dot ("*.*" matches
// everything).
bool MatchesPattern(std::wstring_view pattern, std::wstring_view name);
// FILETIME of a Unix time (seconds and nanoseconds since 1970).
FILETIME FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds);

// A find handle (FindFirstFile/FindNextFile/FindClose). The entries are
// taken when the handle is opened, in case-insensitive name order; the
// handle closes when destroyed.
class FindHandle {
 public:
  FindHandle() = default;
  explicit FindHandle(std::vector<WIN32_FIND_DATA> entries);
  bool IsValid() const { return valid_; }
  explicit operator bool() const { return valid_; }
  // The next entry; false with ERROR_NO_MORE_FILES at the end (and
  // ERROR_INVALID_HANDLE on a closed or failed handle).
  bool Next(WIN32_FIND_DATA& data);
  void Close();

 private:
  std::vector<WIN32_FIND_DATA> entries_;
  std::size_t next_ = 0;
  bool valid_ = false;
};

// A file opened for reading: every read goes through the one descriptor
// opened, so a scan of a large file looks its path up once.
class FileReader {
 public:
  virtual ~FileReader() = default;
  // Up to `length` bytes from `offset`; shorter at the end of the file,
  // empty at or past it; nullopt (and the last error) when the read fails.
  virtual std::optional<std::vector<std::uint8_t>> ReadAt(std::uint64_t offset,
                                                          std::size_t length) = 0;
  // The size when the file was opened.
  virtual std::uint64_t Size() const = 0;
};

// A folder held open by a walk: listed, and its folders and files opened,
// relative to what was opened for it, so that a walk looks no path up from
// the root again. Entries passed in come from this folder's List.
class WalkDirectory {
 public:
  virtual ~WalkDirectory() = default;
  // The folders and the files matching `files` ("*.*" for all) of the
  // "*.*" listing as FindFirstFile gives it (an empty folder lists as
  // empty); nullopt and *error when the folder cannot be listed.
  virtual std::optional<std::vector<WIN32_FIND_DATA>> List(std::wstring_view files,
                                                           DWORD* error) = 0;
  // The same listing with the files matching any of `patterns`: one pass
  // for several searches, each file looked up only when one matches.
  virtual std::optional<std::vector<WIN32_FIND_DATA>> ListAny(
      std::span<const std::wstring_view> patterns, DWORD* error);
  // A folder of the listing; nullptr and the last error when it does not open.
  virtual std::unique_ptr<WalkDirectory> OpenFolder(const WIN32_FIND_DATA& entry) = 0;
  // A file of the listing, opened for reading under OpenForReading's rules.
  virtual std::unique_ptr<FileReader> OpenFile(const WIN32_FIND_DATA& entry) = 0;
  // Whether its folders may be opened and listed on another thread than
  // the walk's (a walk then lists ahead); not for a file system whose
  // listings tell anyone else (a progress window).
  virtual bool ListsFromAnyThread() const { return false; }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // FindFirstFile: the folder part must exist (else ERROR_PATH_NOT_FOUND)
  // and be readable (else ERROR_ACCESS_DENIED); the last component is a
  // pattern. Nothing matching gives an invalid handle and ERROR_FILE_NOT_FOUND. On success `first`
  // holds the first entry and the handle yields the rest.
  virtual FindHandle FindFirstFile(std::wstring_view pattern, WIN32_FIND_DATA& first) = 0;

  // GetFileAttributes: INVALID_FILE_ATTRIBUTES and the last error
  // (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME...) on failure.
  virtual DWORD GetFileAttributes(std::wstring_view path) = 0;
  // The find data of one file or folder (GetFileAttributesEx); "\" is the root folder.
  virtual std::optional<WIN32_FIND_DATA> GetFileData(std::wstring_view path) = 0;
  virtual std::optional<std::uint64_t> GetFileSize(std::wstring_view path) = 0;

  // Opens a regular file for reading. A folder, FIFO, device or socket is
  // refused with ERROR_ACCESS_DENIED, and never opened in a way that could
  // block. Every read below goes through this.
  virtual std::unique_ptr<FileReader> OpenForReading(std::wstring_view path) = 0;
  // The whole file; a file larger than max_bytes fails with ERROR_NOT_ENOUGH_MEMORY.
  virtual std::optional<std::vector<std::uint8_t>> ReadFile(std::wstring_view path,
                                                            std::uint64_t max_bytes) = 0;
  // Up to `length` bytes from `offset`; shorter at the end of the file,
  // empty at or past it.
  virtual std::optional<std::vector<std::uint8_t>> ReadRange(std::wstring_view path,
                                                             std::uint64_t offset,
                                                             std::size_t length) = 0;
  // Creates the file or replaces its content (written to a temp file beside
  // it and renamed, so a failed write leaves the old content). Read-only and
  // ROM files and folders fail with ERROR_ACCESS_DENIED; a missing folder
  // with ERROR_PATH_NOT_FOUND.
  virtual bool WriteFile(std::wstring_view path, std::span<const std::uint8_t> data) = 0;
  // Files only (a folder gives ERROR_ACCESS_DENIED); read-only and ROM files
  // fail with ERROR_ACCESS_DENIED.
  virtual bool DeleteFile(std::wstring_view path) = 0;
  // ERROR_ALREADY_EXISTS when the name is taken.
  virtual bool CreateDirectory(std::wstring_view path) = 0;
  // Empty folders only (ERROR_DIR_NOT_EMPTY); a file gives ERROR_DIRECTORY;
  // the root and ROM folders ERROR_ACCESS_DENIED.
  virtual bool RemoveDirectory(std::wstring_view path) = 0;

  // GetDiskFreeSpaceEx for an existing path.
  virtual std::optional<DiskFreeSpace> GetDiskFreeSpaceEx(std::wstring_view path) = 0;

  // The host file or folder an existing device path stands for, with links
  // resolved; always inside the image (for handing a file to the desktop).
  virtual std::optional<std::filesystem::path> HostPath(std::wstring_view path) = 0;

  // The folder `path` ("" or "\" for the root) opened for a walk; nullptr
  // and the last error when it is not a folder. This one goes by device
  // paths through the functions above.
  virtual std::unique_ptr<WalkDirectory> OpenWalkDirectory(std::wstring_view path);

  // Whether files may be opened and read (OpenForReading, a walk folder's
  // OpenFile and the readers they give) on several threads at once, while
  // the walk lists on its own. Not unless a file system says so.
  virtual bool ReadsFromAnyThread() const { return false; }
};

// FindNextFile/FindClose spelled as the device's functions.
inline bool FindNextFile(FindHandle& handle, WIN32_FIND_DATA& data) { return handle.Next(data); }
inline void FindClose(FindHandle& handle) { handle.Close(); }

// The file system of a device image: the host folder `root` (the image's
// fs/) is the device's "\".
class HostFileSystem : public FileSystem {
 public:
  explicit HostFileSystem(const std::filesystem::path& root,
                          const FileOverrideTable& overrides = {},
                          std::vector<VolumeSpace> volumes = {});
  // The same over a folder already opened (O_PATH | O_DIRECTORY), which the
  // object then owns; `root` is its path for Root().
  HostFileSystem(int root_fd, std::filesystem::path root, const FileOverrideTable& overrides = {},
                 std::vector<VolumeSpace> volumes = {});
  ~HostFileSystem() override;
  HostFileSystem(const HostFileSystem&) = delete;
  HostFileSystem& operator=(const HostFileSystem&) = delete;

  // False when the root folder could not be opened; every operation then
  // fails with ERROR_PATH_NOT_FOUND.
  bool IsOpen() const { return root_fd_ >= 0; }
  const std::filesystem::path& Root() const { return root_; }

  // Replace the attribute table or the volume table (after the image changed).
  void SetOverrides(const FileOverrideTable& overrides);
  void SetVolumes(std::vector<VolumeSpace> volumes);

  FindHandle FindFirstFile(std::wstring_view pattern, WIN32_FIND_DATA& first) override;
  DWORD GetFileAttributes(std::wstring_view path) override;
  std::optional<WIN32_FIND_DATA> GetFileData(std::wstring_view path) override;
  std::optional<std::uint64_t> GetFileSize(std::wstring_view path) override;
  std::unique_ptr<FileReader> OpenForReading(std::wstring_view path) override;
  std::optional<std::vector<std::uint8_t>> ReadFile(std::wstring_view path,
                                                    std::uint64_t max_bytes) override;
  std::optional<std::vector<std::uint8_t>> ReadRange(std::wstring_view path, std::uint64_t offset,
                                                     std::size_t length) override;
  bool WriteFile(std::wstring_view path, std::span<const std::uint8_t> data) override;
  bool DeleteFile(std::wstring_view path) override;
  bool CreateDirectory(std::wstring_view path) override;
  bool RemoveDirectory(std::wstring_view path) override;
  std::optional<DiskFreeSpace> GetDiskFreeSpaceEx(std::wstring_view path) override;
  std::optional<std::filesystem::path> HostPath(std::wstring_view path) override;
  // Folders and files held by descriptors, opened relative to their folder.
  std::unique_ptr<WalkDirectory> OpenWalkDirectory(std::wstring_view path) override;
  // Its tables and caches are guarded, and each reader owns its descriptor.
  bool ReadsFromAnyThread() const override { return true; }

 private:
  class Directory;
  struct Resolved;
  struct Parent;
  std::optional<Resolved> ResolveParts(const std::vector<std::wstring>& parts, DWORD* error) const;
  std::optional<Resolved> Resolve(std::wstring_view path, DWORD* error) const;
  std::optional<Parent> ResolveParent(std::wstring_view path, DWORD* error) const;
  DWORD ApplyOverrides(const std::wstring& device_path, DWORD host_attributes,
                       FILETIME* creation) const;
  WIN32_FIND_DATA MakeFindData(const std::wstring& device_path, const std::wstring& name,
                               const struct stat& st, bool link) const;
  static bool IsProtected(DWORD attributes);
  // The entries of the folder open as `dir_fd` whose names match any of
  // `patterns` (and with folders_too every folder), in FindFirstFile's
  // order; nullopt and *error when it cannot be listed. `in_place`: read
  // `dir_fd` itself, opened for reading and not read before.
  std::optional<std::vector<WIN32_FIND_DATA>> ListMatching(
      int dir_fd, const std::string& rel, const std::wstring& device,
      std::span<const std::wstring_view> patterns, bool folders_too, DWORD* error,
      bool in_place = false) const;
  // `host` in the folder `dir_fd` (whose path below the root is `rel`) as an
  // O_PATH descriptor with its status; a link is followed only inside the image.
  int OpenChild(int dir_fd, const std::string& rel, const std::string& host, int flags,
                struct stat& st, bool& link) const;
  void ForgetOverride(const std::wstring& device_path);

  std::filesystem::path root_;
  int root_fd_ = -1;
  mutable std::mutex mutex_;  // guards the two tables
  FileOverrideTable overrides_;
  std::vector<VolumeSpace> volumes_;

  // Folders looked up before, by their path below the root, so that the
  // files of one folder are looked up from it and not from the root. Only
  // names found exactly as asked are kept, and a folder is used only while
  // the host still has it there (same device and inode).
  struct KnownFolder {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::wstring device_path;
  };
  std::size_t ResumeAtKnownFolder(const std::vector<std::wstring>& parts, Resolved& r) const;
  void RememberFolder(const Resolved& r) const;
  mutable std::mutex known_mutex_;
  mutable std::unordered_map<std::string, KnownFolder> known_folders_;

  class FolderNames;
  std::optional<std::string> FindHostName(int dir_fd, std::wstring_view name) const;
  std::unique_ptr<FolderNames> folder_names_;
};

// A reader over a host file already opened for reading (for tools), which
// it then owns; nullptr (and the descriptor closed) when it is no regular file.
std::unique_ptr<FileReader> ReaderOfDescriptor(int fd);

namespace detail {
// Makes path resolution walk component by component with O_NOFOLLOW, as on
// kernels without openat2, so tests can cover both ways.
void ForceComponentWalkForTesting(bool on);
// Opens `rel` ('/'-separated) below the folder `dir_fd` with `flags` so that
// no link leads out of it: -1 and errno (EXDEV or ELOOP for a link out).
int OpenInside(int dir_fd, const std::string& rel, int flags);
}  // namespace detail

}  // namespace ce
