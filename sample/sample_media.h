// Documents and media of the sample device (My Documents, ROM pictures and
// sounds, the storage card) and the browser's cache, history and cookies.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "sample/sample_context.h"

namespace kvgen::sample {

void WriteMedia(SampleContext& ctx);
void WriteBrowserData(SampleContext& ctx);

// Bytes of a file of `size` bytes with the signature of its extension
// ("jpg", "gif", "mp3", ...) and deterministic filler after it. GIFs are
// complete pictures padded with a comment; the others only look the part.
std::vector<std::uint8_t> MediaBytes(std::wstring_view extension, std::size_t size,
                                     std::uint32_t seed);

}  // namespace kvgen::sample
