/*
 * Opens an image folder's files and subfolders by descriptor and words the reason when one is
 * refused. OpenFolder gives a descriptor for the folder, detail::OpenInside opens the name
 * relative to it, and the type and size checks run on the opened descriptor, so they describe the
 * very file that is read. ReadImageFile builds on OpenImageFile and checks the size again after
 * reading, since the file may grow in between.
 */
#include "platform/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/filesystem.h"

namespace ce {
namespace {

// Owns one descriptor, with a negative value for none. Copying is deleted because two owners would
// close the same number twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "another kind of entry";
}

// Only whole multiples are shortened: 268435456 gives "256 MiB", 1000 gives "1000 bytes".
std::string Mebibytes(std::uint64_t bytes) {
  if (bytes % (1u << 20) != 0) return std::to_string(bytes) + " bytes";
  return std::to_string(bytes >> 20) + " MiB";
}

std::string OpenFailure(int err) {
  if (err == EXDEV || err == ELOOP) {
    return "leads out of the image folder through a link (registry.reg, device.json and fs/ "
           "must be inside it)";
  }
  return std::strerror(err);
}

// The image folder itself, wherever the caller's path leads.
int OpenFolder(const std::filesystem::path& dir) {
  // An empty path would make open fail, so it is taken as the current folder.
  const std::filesystem::path folder = dir.empty() ? std::filesystem::path(".") : dir;
  return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Reads to the end straight into `bytes`, sized for `expected` bytes and
// one more, so that a file of that size ends in the first read; a file
// that grew past max_bytes while read stops one byte over it (the caller
// refuses it).
bool ReadUpTo(int fd, std::uint64_t expected, std::uint64_t max_bytes, std::string& bytes,
              int* err) {
  // For an expected 100 bytes the buffer holds 101: the data leaves one byte free, and the next
  // read can report the end without the buffer growing.
  bytes.resize(static_cast<std::size_t>(std::min(expected, max_bytes)) + 1);
  std::size_t got = 0;
  while (true) {
    if (got == bytes.size()) {
      if (got > max_bytes) return true;
      // `got` is at most max_bytes here, so the new size is larger than `got` and the next read
      // has room. A read of zero bytes would look like the end of the file.
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(2 * got, max_bytes + 1)));
    }
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      // A signal interrupted the read before any data came; nothing is lost by trying again.
      if (errno == EINTR) continue;
      *err = errno;
      return false;
    }
    if (n == 0) {
      bytes.resize(got);
      return true;
    }
    got += static_cast<std::size_t>(n);
  }
}

}  // namespace

int OpenImageFile(const std::filesystem::path& dir, const std::string& name,
                  std::uint64_t max_bytes, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return -1;
  };
  const Fd folder(OpenFolder(dir));
  if (folder.Get() < 0) return fail("cannot open the image folder: " + OpenFailure(errno));
  // Non-blocking, so that a FIFO is refused rather than waited on.
  Fd fd(detail::OpenInside(folder.Get(), name, O_RDONLY | O_NONBLOCK | O_NOCTTY));
  if (fd.Get() < 0) {
    // Saved first, because building the message could change errno.
    const int err = errno;
    if (err == EXDEV || err == ELOOP) return fail(OpenFailure(err));
    return fail(std::string("cannot read the file: ") + std::strerror(err));
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) {
    return fail(std::string("is not a regular file but ") + KindOf(st.st_mode));
  }
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return fail(TooLarge(max_bytes));
  // Without the release, the destructor would close the descriptor being returned.
  return fd.Release();
}

std::string TooLarge(std::uint64_t max_bytes) {
  return "is larger than " + Mebibytes(max_bytes) +
         ", the limit for an image's registry.reg and device.json";
}

std::string ReadFailure(int err) {
  return std::string("cannot read the file: ") + std::strerror(err);
}

bool ReadImageFile(const std::filesystem::path& dir, const std::string& name,
                   std::uint64_t max_bytes, std::string& bytes, std::string* error) {
  bytes.clear();
  const Fd fd(OpenImageFile(dir, name, max_bytes, error));
  // OpenImageFile has already filled in *error.
  if (fd.Get() < 0) return false;
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    bytes.clear();
    return false;
  };
  struct stat st {};
  // The size is only a hint for the first buffer. If fstat fails, reading starts with one byte and
  // doubles from there.
  const std::uint64_t expected =
      ::fstat(fd.Get(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  int err = 0;
  if (!ReadUpTo(fd.Get(), expected, max_bytes, bytes, &err)) return fail(ReadFailure(err));
  if (bytes.size() > max_bytes) return fail(TooLarge(max_bytes));
  return true;
}

int OpenImageFolder(const std::filesystem::path& dir, const std::string& name, std::string* error) {
  const Fd folder(OpenFolder(dir));
  if (folder.Get() < 0) {
    if (error) *error = "cannot open the image folder: " + OpenFailure(errno);
    return -1;
  }
  Fd fd(detail::OpenInside(folder.Get(), name, O_PATH | O_DIRECTORY));
  if (fd.Get() < 0) {
    if (error) *error = errno == ENOTDIR ? "is not a folder" : OpenFailure(errno);
    return -1;
  }
  return fd.Release();
}

}  // namespace ce
