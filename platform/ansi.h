// Single-byte text for report files (ISO-8859-1, which the XML reports
// declare) and for single-byte input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ce {

enum class Latin1Unmappable {
  // "&#NNNN;" with the decimal code point: for HTML and XML text and
  // attribute values. A character beyond U+FFFF gives one reference (a
  // UTF-16 surrogate pair in the input is joined first); a lone surrogate or
  // a value beyond U+10FFFF gives "&#65533;".
  CharacterReference,
  // '?' per character (a surrogate pair counts as one): for places where a
  // reference would not be read back as the character — element and tag
  // names, comments, plain text files, file names.
  QuestionMark,
};

// Wide -> ISO-8859-1 bytes. U+0000..U+00FF map to the byte of the same value;
// nothing is dropped. Markup characters ('&', '<') are passed through: escaping
// them is the report writer's job.
std::string WideToLatin1(std::wstring_view text,
                         Latin1Unmappable mode = Latin1Unmappable::CharacterReference);

// ISO-8859-1 bytes -> wide (every byte is the code point of the same value).
std::wstring Latin1ToWide(std::string_view bytes);
std::wstring Latin1ToWide(const std::uint8_t* data, std::size_t size);

// Windows code page 1252 (the device's ANSI code page, used by ANSI .reg
// files) -> wide: as ISO-8859-1 except 0x80..0x9F, which hold typographic
// characters (0x80 is U+20AC); the five unassigned bytes keep their value,
// as the device's own conversion does.
std::wstring Windows1252ToWide(std::string_view bytes);

}  // namespace ce
