// Recognises .reg text that is already, byte for byte, what the registry's
// export writes for the keys and values it describes, so that a program
// which only exports can write the file's bytes without building the keys.
// Internal to the registry.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/registry.h"

namespace ce::detail {

// Pieces smaller than a thread's share, so that threads that start late
// leave their share to those that run.
inline constexpr std::size_t kExportCheckPieceBytes = 128 << 10;

// Whether parsing `text` and exporting the registry it makes gives `text`
// again: the 5.00 header, every key once in enumeration order after its
// parent, each as a blank line, "[path]" and its values written the
// export's way, no value set twice. False means only "not surely": such
// text may still be valid. Text over two `piece_bytes` is checked in
// pieces of about that size, on a few threads.
bool IsRegExportText(std::string_view text, std::size_t piece_bytes = kExportCheckPieceBytes);

}  // namespace ce::detail
