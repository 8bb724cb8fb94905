// Whole-file replacement that survives a crash at any moment: the new
// content goes to a temp file beside the target, is synced, and is renamed
// over it, so the target is always the old or the new file. Writers of one
// file share a lock so that one never takes another's temp file for stale.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace ce {

// Replaces the file `file` with `bytes` (or creates it). Returns 0, or the
// errno of the step that failed (the target is then untouched and the temp
// file removed). A new file gets the usual 0666 & ~umask mode; a replaced
// one keeps its mode. A link to a file replaces the file and keeps the link.
// Only files are replaced so: anything else (/dev/null, a FIFO, a terminal)
// is opened for writing and written in place, never renamed over and with
// no temp file beside it; and a path that names this process's standard
// output or error (/dev/stdout, /dev/fd/2) writes to that descriptor, so an
// appending redirection keeps appending.
int WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// An exclusive lock that every writer of `file` takes around its save
// (flock on "<file>.lock" beside it, created for the save and removed
// after it); readers take none. Held while the object lives.
class WriterLock {
 public:
  explicit WriterLock(const std::filesystem::path& file);
  ~WriterLock();
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  bool Held() const { return fd_ >= 0; }
  // errno of the failure when not held.
  int Error() const { return error_; }

 private:
  std::string path_;
  int fd_ = -1;
  int error_ = 0;
};

// Removes the temp files an interrupted WriteFileAtomically of `file` left
// behind. Only a writer holding the file's WriterLock may call it: the lock
// guarantees no other save is using one of them. Returns how many were removed.
int RemoveStaleTempFiles(const std::filesystem::path& file);

// Reads a whole file. Returns 0 or errno.
int ReadWholeFile(const std::filesystem::path& file, std::string& bytes);

// strerror text for an errno value.
std::string ErrnoText(int err);

// The system calls a save makes, one virtual each, so that tests can make
// any one of them fail. Each returns what the system call returns and
// leaves errno set on failure.
class FileLayer {
 public:
  virtual ~FileLayer() = default;
  virtual int MakeTemp(char* name_template);
  virtual ssize_t Write(int fd, const void* data, std::size_t size);
  virtual int ChangeMode(int fd, mode_t mode);
  virtual int Sync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
};

namespace detail {
// Makes every later save go through `layer` (nullptr: the real calls).
void SetFileLayerForTesting(FileLayer* layer);
}  // namespace detail

}  // namespace ce
