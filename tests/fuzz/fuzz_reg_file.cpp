// .reg files are the device image's registry, written by hand or by other
// tools. Whatever parses must write back to text that parses to the same
// registry, or a flush would change or lose data.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/reg_file.h"
#include "platform/registry.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string name = "fuzz.reg";
  ce::Registry reg;
  ce::ParseError error;
  const bool ok = ce::ParseRegText(bytes, name, reg, &error);
  if (!ok) {
    FUZZ_CHECK(error.file == name);
    FUZZ_CHECK(!error.message.empty());
    FUZZ_CHECK(error.line >= 0);
    return 0;
  }
  const std::string text = ce::WriteRegText(reg);
  ce::Registry again;
  ce::ParseError again_error;
  if (!ce::ParseRegText(text, name, again, &again_error)) {
    std::fprintf(stderr, "written text does not parse: %s\n", again_error.ToString().c_str());
    FUZZ_CHECK(false);
  }
  FUZZ_CHECK(ce::WriteRegText(again) == text);
  return 0;
}
