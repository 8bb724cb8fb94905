// The .reg text format of the device image's registry: reading both
// "Windows Registry Editor Version 5.00" and "REGEDIT4" files, and writing
// the 5.00 form in UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/parse_error.h"
#include "platform/registry.h"

namespace ce {

// Applies .reg text to `reg`: keys are created, "[-KEY]" and "name"=-
// delete. The text may be UTF-16LE with a BOM, UTF-8 with or without one,
// or ANSI (code page 1252), decided line by line (see RegTextEncoding),
// which *encoding receives when given. On a problem returns false and
// fills *error with `name`, the line and what is wrong; `reg` may then hold
// part of the file, so parse into a registry that is thrown away on failure.
bool ParseRegText(std::string_view bytes, const std::string& name, Registry& reg, ParseError* error,
                  RegTextEncoding* encoding = nullptr);

// The same into the empty registry `reg`, with large text cut at key lines
// into pieces of about `piece_bytes` that are parsed on threads of their
// own and then put together: the keys, values, their order, the encoding
// and any error are those ParseRegText gives. With bytes_stay, `bytes`
// become the registry's source text (it must keep them): each key notes
// where they hold its text as the export writes it.
bool ParseRegTextInPieces(std::string_view bytes, const std::string& name, Registry& reg,
                          ParseError* error, RegTextEncoding* encoding = nullptr,
                          std::size_t piece_bytes = kRegPieceBytes, bool bytes_stay = false);

// The same for the open file `fd`, read a piece at a time so the file is
// never held whole; a failed read or a file growing past max_bytes is an
// error at line 0.
bool ParseRegFile(int fd, std::uint64_t max_bytes, const std::string& name, Registry& reg,
                  ParseError* error, RegTextEncoding* encoding = nullptr);

// The whole registry, or `key` (whose full path is `path`, starting with
// the root's name) and its subtree, as 5.00 text with LF line ends.
std::string WriteRegText(const Registry& reg);
std::string WriteRegText(const Registry& reg, const RegKey& key, const std::wstring& path);

// One value as its .reg entry without the final line end, e.g.
// "Size"=dword:00000010. Long hex lists are wrapped with "\" continuations.
std::string FormatRegValue(const RegValue& value);

}  // namespace ce
