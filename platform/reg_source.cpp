#include "platform/reg_source.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/image_file.h"

namespace ce::detail {
namespace {

bool ReadAll(int fd, std::uint64_t max_bytes, std::string& out, std::string* error) {
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = ReadFailure(errno);
      return false;
    }
    out.append(buffer, static_cast<std::size_t>(n));
    if (out.size() > max_bytes) {  // grew while read
      *error = TooLarge(max_bytes);
      return false;
    }
  }
}

}  // namespace

std::shared_ptr<const RegSource> RegSource::Read(int fd, std::uint64_t max_bytes,
                                                 std::string* error) {
  std::shared_ptr<RegSource> source(new RegSource());
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) <= max_bytes) {
    // Populated at once: the parse reads every page anyway.
    void* at = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ,
                      MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (at != MAP_FAILED) {
      source->map_ = at;
      source->data_ = static_cast<const char*>(at);
      source->size_ = static_cast<std::size_t>(st.st_size);
      return source;
    }
  }
  if (!ReadAll(fd, max_bytes, source->copy_, error)) return nullptr;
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
