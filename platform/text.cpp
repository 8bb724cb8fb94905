/*
 * Converts text between UTF-8, UTF-16LE bytes and wide strings, and folds the case of ASCII and
 * Latin-1 letters. Wide strings are the common middle form, with one code point per element, so
 * surrogate pairs are joined on the way in and split on the way out. Malformed input becomes
 * U+FFFD instead of stopping a conversion. Comparison and upper-casing share FoldCase, so they
 * agree on which letters match.
 */
#include "platform/text.h"

#include <algorithm>

namespace ce {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// Decodes one UTF-8 sequence at text[i]; advances i. Overlong forms,
// surrogates and truncated sequences give U+FFFD and consume one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra = 0;
  char32_t cp = 0;
  // Smallest code point that needs this sequence length. C0 80 decodes to 0, below 0x80, so it is
  // rejected as overlong.
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  if (i + extra >= text.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || IsSurrogate(cp)) {
    ++i;
    return kReplacement;
  }
  i += extra + 1;
  return cp;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) out += static_cast<wchar_t>(DecodeUtf8(utf8, i));
  return out;
}

std::string WideToUtf8(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t ch : wide) AppendUtf8(out, static_cast<char32_t>(ch));
  return out;
}

std::wstring Utf16LeToWide(const std::uint8_t* data, std::size_t size, bool stop_at_nul) {
  std::wstring out;
  const std::size_t units = size / 2;
  out.reserve(units);
  for (std::size_t u = 0; u < units; ++u) {
    char32_t cu = data[2 * u] | (data[2 * u + 1] << 8);
    if (cu == 0 && stop_at_nul) break;
    if (cu >= 0xD800 && cu <= 0xDBFF && u + 1 < units) {
      // The low half is taken only when it completes a pair: D83D DE00 gives 0x10000 + 0xF400 +
      // 0x200 = U+1F600. Any other unit is left for the next turn, to be decoded by itself.
      const char32_t lo = data[2 * u + 2] | (data[2 * u + 3] << 8);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        out += static_cast<wchar_t>(0x10000 + ((cu - 0xD800) << 10) + (lo - 0xDC00));
        ++u;
        continue;
      }
    }
    out += static_cast<wchar_t>(IsSurrogate(cu) ? kReplacement : cu);
  }
  return out;
}

std::wstring Utf16LeToWide(const std::vector<std::uint8_t>& data, bool stop_at_nul) {
  return Utf16LeToWide(data.data(), data.size(), stop_at_nul);
}

std::vector<std::uint8_t> WideToUtf16Le(std::wstring_view wide, bool with_nul) {
  std::vector<std::uint8_t> out;
  out.reserve((wide.size() + 1) * 2);
  auto put = [&out](char32_t unit) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
  };
  for (wchar_t ch : wide) {
    auto cp = static_cast<char32_t>(ch);
    if (cp > 0x10FFFF || IsSurrogate(cp)) cp = kReplacement;
    if (cp >= 0x10000) {
      // Reverses the pair arithmetic: U+1F600 leaves 0xF600, whose top bits 0x3D and low bits
      // 0x200 give D83D DE00.
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  if (with_nul) put(0);
  return out;
}

// Must agree with WideToUtf16Le: values past U+10FFFF count as one unit because they are written
// as U+FFFD.
std::size_t Utf16Length(std::wstring_view wide) {
  std::size_t n = 0;
  for (wchar_t ch : wide)
    n += static_cast<char32_t>(ch) >= 0x10000 && static_cast<char32_t>(ch) <= 0x10FFFF ? 2 : 1;
  return n;
}

wchar_t FoldCase(wchar_t ch) {
  if (ch >= L'a' && ch <= L'z') return static_cast<wchar_t>(ch - 32);
  // Latin-1 lower-case letters, except the division sign and y-diaeresis.
  if (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7) return static_cast<wchar_t>(ch - 32);
  // The capital of y-diaeresis lies outside Latin-1, so subtracting 32 would give the wrong
  // letter.
  if (ch == 0xFF) return 0x178;
  return ch;
}

// Orders by folded upper-case value, so '_' (0x5F) sorts after letters of either case. When one
// text is a prefix of the other, the shorter comes first.
int CompareNoCase(std::wstring_view a, std::wstring_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;  // paths share long prefixes: skip folding them
    const wchar_t x = FoldCase(a[i]);
    const wchar_t y = FoldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  // The size check rejects unequal lengths without scanning; folding maps one character to one, so
  // it cannot change a length.
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

std::wstring ToUpper(std::wstring_view text) {
  std::wstring out(text);
  for (auto& ch : out) ch = FoldCase(ch);
  return out;
}

std::wstring ToLower(std::wstring_view text) {
  std::wstring out(text);
  for (auto& ch : out) {
    const bool ascii_upper = ch >= L'A' && ch <= L'Z';
    const bool latin1_upper =
        ch >= 0xC0 && ch <= 0xDE && ch != 0xD7;  // not the multiplication sign
    if (ascii_upper || latin1_upper) ch = static_cast<wchar_t>(ch + 32);
  }
  return out;
}

}  // namespace ce
