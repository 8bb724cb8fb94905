// A plain reader of .reg text that widens every line before it reads it,
// built on the registry's public calls only. The registry's own reader
// works on the bytes; on every input both must accept and refuse alike,
// with the same error and line, and build the same keys and values.
#pragma once

#include <string>
#include <string_view>

#include "platform/parse_error.h"
#include "platform/registry.h"

namespace fuzz {

// Applies .reg text to `reg` as ce::ParseRegText does.
bool ParseRegTextWide(std::string_view bytes, const std::string& name, ce::Registry& reg,
                      ce::ParseError* error, ce::RegTextEncoding* encoding);

}  // namespace fuzz
