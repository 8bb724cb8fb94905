// Recognises .reg text that is already, byte for byte, what the registry's
// export writes for the keys and values it describes, so that a program
// which only exports can write the file's bytes without building the keys.
// Internal to the registry.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/registry.h"

namespace ce::detail {

// Whether parsing `text` and exporting the registry it makes gives `text`
// again: the 5.00 header, every key once in enumeration order after its
// parent, each as a blank line, "[path]" and its values written the
// export's way, no value set twice. False means only "not surely": such
// text may still be valid. Text over two `piece_bytes` is checked in
// pieces on threads of their own.
bool IsRegExportText(std::string_view text, std::size_t piece_bytes = kRegPieceBytes);

}  // namespace ce::detail
