// Shortcut files ("<count>#<target>") come from the device's folders.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/shell.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const auto target = ce::ParseShortcut(content);
  if (!target) return 0;
  FUZZ_CHECK(!target->empty());
  // At least the '#' stands before the target, so the target is strictly shorter than the input:
  // "1#a" is 3 bytes and gives "a", a single byte.
  FUZZ_CHECK(target->size() < size);
  FUZZ_CHECK(content.find('#') != std::string_view::npos);
  return 0;
}
