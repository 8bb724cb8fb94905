#include "platform/reg_source.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/image_file.h"

namespace ce::detail {
namespace {

// Reads to the end of the file straight into `out`, sized for `expected`
// bytes and grown when the file has more.
bool ReadAll(int fd, std::uint64_t max_bytes, std::size_t expected, std::string& out,
             std::string* error) {
  out.resize(expected + 1);
  std::size_t size = 0;
  while (true) {
    if (size == out.size()) out.resize(out.size() * 2);
    const ssize_t n = ::read(fd, out.data() + size, out.size() - size);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = ReadFailure(errno);
      return false;
    }
    size += static_cast<std::size_t>(n);
    if (size > max_bytes) {  // grew while read
      *error = TooLarge(max_bytes);
      return false;
    }
  }
  out.resize(size);
  return true;
}

}  // namespace

std::shared_ptr<const RegSource> RegSource::Read(int fd, std::uint64_t max_bytes, bool may_map,
                                                 std::string* error) {
  std::shared_ptr<RegSource> source(new RegSource());
  struct stat st {};
  const bool sized = ::fstat(fd, &st) == 0 && st.st_size > 0 &&
                     static_cast<std::uint64_t>(st.st_size) <= max_bytes;
  const std::size_t expected = sized ? static_cast<std::size_t>(st.st_size) : 0;
  if (sized && may_map) {
    // Not populated here: the threads that read the pieces fault their own
    // pages in side by side, where populating would map them one by one.
    void* at = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (at != MAP_FAILED) {
      source->map_ = at;
      source->data_ = static_cast<const char*>(at);
      source->size_ = static_cast<std::size_t>(st.st_size);
      return source;
    }
  }
  if (!ReadAll(fd, max_bytes, expected, source->copy_, error)) return nullptr;
  source->data_ = source->copy_.data();
  source->size_ = source->copy_.size();
  return source;
}

std::shared_ptr<const RegSource> RegSource::Copy(std::string_view text) {
  std::shared_ptr<RegSource> source(new RegSource());
  source->copy_.assign(text);
  source->data_ = source->copy_.data();
  source->size_ = source->copy_.size();
  return source;
}

RegSource::~RegSource() {
  if (map_ != nullptr) ::munmap(map_, size_);
}

}  // namespace ce::detail
