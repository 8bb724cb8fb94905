/*
 * Converts between wide and single-byte text, one character at a time. Going out, NextCodePoint
 * first joins the input into whole code points, so WideToLatin1 writes one substitute per
 * character whether wchar_t has 16 or 32 bits. Coming in, each byte gives exactly one wide
 * character, so the length stays the same.
 */
#include "platform/ansi.h"

namespace ce {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Reads one character at text[i], joining a UTF-16 surrogate pair that came
// in as two wide characters; advances i past it.
char32_t NextCodePoint(std::wstring_view text, std::size_t& i) {
  const auto c = static_cast<char32_t>(text[i++]);
  if (IsHighSurrogate(c) && i < text.size() && IsLowSurrogate(static_cast<char32_t>(text[i]))) {
    const auto low = static_cast<char32_t>(text[i++]);
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
  }
  // A high surrogate without its low half uses up one unit; the next is read on its own.
  if (IsHighSurrogate(c) || IsLowSurrogate(c) || c > 0x10FFFF) return kReplacement;
  return c;
}

}  // namespace

std::string WideToLatin1(std::wstring_view text, Latin1Unmappable mode) {
  std::string out;
  // Just a starting size: U+20AC as "&#8364;" takes seven bytes.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = NextCodePoint(text, i);
    if (c <= 0xFF) {
      out += static_cast<char>(c);
    } else if (mode == Latin1Unmappable::QuestionMark) {
      out += '?';
    } else {
      out += "&#" + std::to_string(static_cast<std::uint32_t>(c)) + ';';
    }
  }
  return out;
}

std::wstring Latin1ToWide(const std::uint8_t* data, std::size_t size) {
  return std::wstring(data, data + size);
}

std::wstring Latin1ToWide(std::string_view bytes) {
  // Read as unsigned, so 0xE9 becomes U+00E9 even where char is signed.
  return Latin1ToWide(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::wstring Windows1252ToWide(std::string_view bytes) {
  // 0x80..0x9F; the unassigned 0x81, 0x8D, 0x8F, 0x90 and 0x9D keep their value.
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
  };
  std::wstring out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    // Unsigned for the range test and the index: 0x99 picks kHigh[25], U+2122.
    const auto b = static_cast<unsigned char>(ch);
    out +=
        (b >= 0x80 && b <= 0x9F) ? static_cast<wchar_t>(kHigh[b - 0x80]) : static_cast<wchar_t>(b);
  }
  return out;
}

}  // namespace ce
