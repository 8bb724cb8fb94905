// Conversions between the suite's wide strings and the encodings found on
// the device and on the host. Wide strings hold one code point per wchar_t;
// on the device they are UTF-16LE, which the conversions below produce.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ce {

// UTF-8 (host file names, JSON, console) <-> wide. Invalid UTF-8 bytes
// decode to U+FFFD; lone surrogates in wide text encode as U+FFFD.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

// UTF-16LE bytes (registry strings, uninstall logs, version resources) <->
// wide. Decoding stops at the first NUL code unit when stop_at_nul is set; an
// odd trailing byte is ignored; unpaired surrogates decode to U+FFFD.
std::wstring Utf16LeToWide(const std::uint8_t* data, std::size_t size, bool stop_at_nul = true);
std::wstring Utf16LeToWide(const std::vector<std::uint8_t>& data, bool stop_at_nul = true);
// Encodes with surrogate pairs above U+FFFF; with_nul appends one NUL unit.
std::vector<std::uint8_t> WideToUtf16Le(std::wstring_view wide, bool with_nul = true);
// Number of UTF-16 code units the text takes on the device (no NUL).
std::size_t Utf16Length(std::wstring_view wide);

// Case folding the way the device compares names (registry keys, file
// names): simple per-character upper-casing of the Latin-1 and basic
// ranges, locale-independent.
wchar_t FoldCase(wchar_t ch);
int CompareNoCase(std::wstring_view a, std::wstring_view b);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
std::wstring ToUpper(std::wstring_view text);
std::wstring ToLower(std::wstring_view text);

// Appends the UTF-8 of one code point; surrogates and values past U+10FFFF
// become U+FFFD. Inline: the registry export writes every character
// through it.
inline void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace ce
