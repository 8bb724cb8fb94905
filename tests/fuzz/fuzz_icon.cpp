// Icon images: raw DIBs as stored in RT_ICON resources, and .ico files.
// Every decoded image must hold exactly width*height RGBA pixels.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/icon.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void CheckImage(const ce::IconImage& icon) {
  FUZZ_CHECK(icon.width > 0 && icon.height > 0);
  FUZZ_CHECK(icon.rgba.size() == static_cast<std::size_t>(icon.width) * icon.height * 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (const auto dib = ce::DecodeIconDib(bytes)) CheckImage(*dib);
  for (int want : {16, 32}) {
    const auto icon = ce::ExtractIconFromIco(bytes, want);
    if (!icon) continue;
    CheckImage(*icon);
    FUZZ_CHECK(icon->width == want && icon->height == want);
  }
  return 0;
}
