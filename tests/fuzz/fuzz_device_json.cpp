// device.json is the image's description beside the registry: any text must
// either parse or be refused with errors that name the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device_json.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string file = "device.json";
  std::vector<ce::ParseError> errors;
  const auto device = ce::ParseDeviceJson(text, file, &errors);
  FUZZ_CHECK(device.has_value() == errors.empty());
  for (const ce::ParseError& e : errors) {
    FUZZ_CHECK(e.file == file);
    FUZZ_CHECK(!e.message.empty());
  }
  // Time stamps in the file are read by ParseUtcTime; short inputs try it
  // directly too.
  if (size <= 64) (void)ce::ParseUtcTime(text);
  return 0;
}
