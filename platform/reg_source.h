// The bytes of a loaded .reg file, read once. The registry keeps them after
// the parse so that an export can write a key's text as the file had it
// (see RegNode's source span). Internal to the registry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ce::detail {

class RegSource {
 public:
  // The whole of the open regular file `fd`, or null with *error saying
  // why: a failed read, or a file that grew past max_bytes. With may_map
  // the file is mapped read-only from the page cache rather than copied:
  // only for a program that ends soon, as a file rewritten in place while
  // mapped would change (or, cut short, fault) what is written from it.
  static std::shared_ptr<const RegSource> Read(int fd, std::uint64_t max_bytes, bool may_map,
                                               std::string* error);
  // A copy of text already in memory.
  static std::shared_ptr<const RegSource> Copy(std::string_view text);
  ~RegSource();
  RegSource(const RegSource&) = delete;
  RegSource& operator=(const RegSource&) = delete;

  std::string_view Text() const { return {data_, size_}; }
  // Whether the bytes are the page cache's (mapped) rather than a copy.
  bool Mapped() const { return map_ != nullptr; }

 private:
  RegSource() = default;

  const char* data_ = nullptr;
  std::size_t size_ = 0;
  void* map_ = nullptr;
  std::string copy_;  // when the file could not be mapped
};

}  // namespace ce::detail
