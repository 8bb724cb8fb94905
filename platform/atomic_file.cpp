#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ce {
namespace {

FileLayer g_real_layer;
std::atomic<FileLayer*> g_layer{&g_real_layer};

FileLayer& Layer() { return *g_layer.load(); }

// Temp files are "<name>.tmp-XXXXXX" in the target's folder: the same file
// system, so the rename is atomic, and a unique name per writer.
std::string TempPrefix(const std::filesystem::path& file) {
  return file.filename().string() + ".tmp-";
}

std::filesystem::path Folder(const std::filesystem::path& file) {
  auto parent = file.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = Layer().Write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

mode_t NewFileMode(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

int SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int rc = Layer().Sync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return rc;
}

// The standard output or error descriptor when `st` is the same file.
int StandardStreamOf(const struct stat& st) {
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat own {};
    if (::fstat(fd, &own) == 0 && own.st_dev == st.st_dev && own.st_ino == st.st_ino) return fd;
  }
  return -1;
}

// A device, FIFO or other target that is not a file, opened and written
// where it is: never renamed over, no temp file beside it.
int WriteInPlace(const std::filesystem::path& file, std::string_view bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int rc = WriteAll(fd, bytes);
  if (Layer().Close(fd) != 0 && rc == 0) rc = errno;
  return rc;
}

}  // namespace

int FileLayer::MakeTemp(char* name_template) { return ::mkostemp(name_template, O_CLOEXEC); }
ssize_t FileLayer::Write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}
int FileLayer::ChangeMode(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FileLayer::Sync(int fd) { return ::fsync(fd); }
int FileLayer::Close(int fd) { return ::close(fd); }
int FileLayer::Rename(const char* from, const char* to) { return ::rename(from, to); }

void detail::SetFileLayerForTesting(FileLayer* layer) {
  g_layer = layer != nullptr ? layer : &g_real_layer;
}

namespace {

int ReplaceRegularFile(const std::filesystem::path& file, std::string_view bytes) {
  const std::filesystem::path folder = Folder(file);
  std::string templ = (folder / (TempPrefix(file) + "XXXXXX")).string();
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  FileLayer& layer = Layer();
  const int fd = layer.MakeTemp(name.data());
  if (fd < 0) return errno;
  const std::string temp(name.data());
  int rc = WriteAll(fd, bytes);
  if (rc == 0 && layer.ChangeMode(fd, NewFileMode(file)) != 0) rc = errno;
  if (rc == 0 && layer.Sync(fd) != 0) rc = errno;
  if (layer.Close(fd) != 0 && rc == 0) rc = errno;
  if (rc == 0 && layer.Rename(temp.c_str(), file.c_str()) != 0) rc = errno;
  if (rc != 0) {
    ::unlink(temp.c_str());
    return rc;
  }
  // The rename is only durable once the folder itself is on disk.
  return SyncFolder(folder);
}

}  // namespace

int WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
  struct stat entry {};
  if (::lstat(file.c_str(), &entry) != 0) {
    return errno == ENOENT ? ReplaceRegularFile(file, bytes) : errno;
  }
  if (S_ISREG(entry.st_mode)) return ReplaceRegularFile(file, bytes);
  struct stat target {};
  if (::stat(file.c_str(), &target) == 0) {
    if (const int stream = StandardStreamOf(target); stream >= 0) return WriteAll(stream, bytes);
    if (S_ISREG(target.st_mode)) {
      // A link to a file: the file is replaced and the link kept.
      std::error_code ec;
      const std::filesystem::path real = std::filesystem::canonical(file, ec);
      if (!ec) return ReplaceRegularFile(real, bytes);
    }
  }
  return WriteInPlace(file, bytes);
}

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the lock file, created when missing: not through a link, and never
// blocking on a FIFO put in its place.
int OpenLockFile(const std::string& path) {
  constexpr int kFlags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  const int fd = ::open(path.c_str(), O_RDWR | kFlags, 0666);
  if (fd >= 0 || errno != EACCES) return fd;
  return ::open(path.c_str(), O_RDONLY | kFlags, 0666);
}

int LockExclusive(int fd) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

WriterLock::WriterLock(const std::filesystem::path& file) : path_(file.string() + ".lock") {
  // The holder removes the file when done, so a lock won on a file that is
  // no longer the one at the path is worth nothing: try again.
  while (true) {
    const int fd = OpenLockFile(path_);
    if (fd < 0) {
      error_ = errno;
      return;
    }
    if (const int rc = LockExclusive(fd); rc != 0) {
      ::close(fd);
      error_ = rc;
      return;
    }
    struct stat locked {};
    struct stat current {};
    if (::fstat(fd, &locked) == 0 && ::lstat(path_.c_str(), &current) == 0 &&
        SameFile(locked, current)) {
      fd_ = fd;
      return;
    }
    ::close(fd);
  }
}

WriterLock::~WriterLock() {
  if (fd_ < 0) return;
  // Removed while still held, so that no lock file stays in the image.
  ::unlink(path_.c_str());
  ::close(fd_);
}

int RemoveStaleTempFiles(const std::filesystem::path& file) {
  const std::string prefix = TempPrefix(file);
  std::error_code ec;
  int removed = 0;
  for (std::filesystem::directory_iterator it(Folder(file), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
        it->is_regular_file(ec) && ::unlink(it->path().c_str()) == 0) {
      ++removed;
    }
  }
  return removed;
}

int ReadWholeFile(const std::filesystem::path& file, std::string& bytes) {
  bytes.clear();
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int rc = 0;
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      rc = errno;
      break;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return rc;
}

std::string ErrnoText(int err) { return std::strerror(err); }

}  // namespace ce
