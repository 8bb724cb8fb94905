// A broken property of a parser's output is a finding like a crash: report
// it and abort, which libFuzzer and the replay program both treat as failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                               \
  do {                                                                                 \
    if (!(cond)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (false)

namespace fuzz {

// True when [part, part + part_size) lies within [whole, whole + whole_size).
inline bool Within(const void* part, std::size_t part_size, const void* whole,
                   std::size_t whole_size) {
  if (part_size == 0) return true;
  const auto p = reinterpret_cast<std::uintptr_t>(part);
  const auto w = reinterpret_cast<std::uintptr_t>(whole);
  return p >= w && p - w <= whole_size && part_size <= whole_size - (p - w);
}

}  // namespace fuzz
