/*
 * Writes stored keys and values as .reg text in UTF-8. The tree walk visits a key before its
 * subkeys and extends one shared path string as it goes down. For each key it either reuses the
 * bytes of the loaded file, if they still name the key by its present path, or formats the values
 * anew. Each value takes the most readable form that fits its type and bytes, with a hex list for
 * the rest.
 */
#include "platform/reg_text.h"

#include "platform/reg_store.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace ce::detail {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// A character inside quotes: only '\' and '"' are escaped.
void AppendQuotedChar(std::string& out, char32_t cp) {
  if (cp == U'\\' || cp == U'"') out += '\\';
  AppendUtf8(out, cp);
}

template <typename CharAt>
void AppendQuoted(std::string& out, std::size_t size, CharAt at) {
  out += '"';
  for (std::size_t i = 0; i < size; ++i) {
    const auto cp = static_cast<char32_t>(at(i));
    if (cp < 0x80 && cp != U'\\' && cp != U'"') {
      out += static_cast<char>(cp);
    } else {
      AppendQuotedChar(out, cp);
    }
  }
  out += '"';
}

std::uint32_t UnitAt(const std::uint8_t* data, std::size_t unit) {
  return data[2 * unit] | (std::uint32_t{data[2 * unit + 1]} << 8);
}

// Call only when IsPlainRegString holds: it makes size at least 2, so dropping the final NUL
// cannot underflow, and it guarantees the low half read after each high surrogate.
void AppendPlainString(std::string& out, const std::uint8_t* data, std::size_t size) {
  const std::size_t units = size / 2 - 1;
  out += '"';
  // ASCII without a character to escape is copied in one go.
  std::size_t plain = 0;
  while (plain < units && data[2 * plain + 1] == 0 && data[2 * plain] < 0x80 &&
         data[2 * plain] != '\\' && data[2 * plain] != '"') {
    ++plain;
  }
  const std::size_t at = out.size();
  out.resize(at + plain);
  for (std::size_t u = 0; u < plain; ++u) out[at + u] = static_cast<char>(data[2 * u]);
  for (std::size_t u = plain; u < units; ++u) {
    char32_t cp = UnitAt(data, u);
    // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; ++u skips the low half.
    if (cp >= 0xD800 && cp <= 0xDBFF)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (UnitAt(data, ++u) - 0xDC00);
    AppendQuotedChar(out, cp);
  }
  out += '"';
}

void AppendHexList(std::string& out, std::size_t line_start, const std::uint8_t* data,
                   std::size_t size) {
  std::size_t column = out.size() - line_start;
  // At most "xx," per byte and "\\\n  " per wrap, written through a pointer.
  const std::size_t at = out.size();
  // A continuation line takes 25 bytes, as 2 + 25 * 3 = 77 is the first column past 76. One wrap
  // per 20 bytes plus one is therefore enough, even when a long name forces a wrap after the first
  // byte.
  out.resize(at + size * 3 + (size / 20 + 1) * 4);
  char* p = out.data() + at;
  // A byte starts at column 76 at the latest, so "xx," and the backslash end at 80. The first byte
  // stays on the name's line however long that is.
  for (std::size_t i = 0; i < size; ++i) {
    // Wrap like regedit: lines of at most 80 columns, ending in ",\".
    if (i > 0 && column > 76) {
      *p++ = '\\';
      *p++ = '\n';
      *p++ = ' ';
      *p++ = ' ';
      column = 2;
    }
    *p++ = kHexDigits[data[i] >> 4];
    *p++ = kHexDigits[data[i] & 0xF];
    column += 2;
    if (i + 1 < size) {
      *p++ = ',';
      ++column;
    }
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
}

// Digits are collected lowest first and then written in reverse. 0x2a gives "0000002a" with
// min_digits 8 and "2a" with 1; `buf` allows at most 8.
void AppendHexNumber(std::string& out, DWORD value, int min_digits) {
  char buf[8];
  int n = 0;
  do {
    buf[n++] = kHexDigits[value & 0xF];
    value >>= 4;
  } while (value != 0 || n < min_digits);
  while (n > 0) out += buf[--n];
}

void AppendData(std::string& out, std::size_t line_start, DWORD type, const std::uint8_t* data,
                std::size_t size) {
  out += '=';
  if (type == REG_SZ && IsPlainRegString(data, size)) {
    AppendPlainString(out, data, size);
    return;
  }
  if (type == REG_DWORD && size == 4) {
    out += "dword:";
    // The lowest byte comes first, so 01 02 00 00 is written as 00000201. The cast keeps the top
    // byte from being shifted into an int's sign bit.
    AppendHexNumber(out, data[0] | (data[1] << 8) | (data[2] << 16) | (DWORD{data[3]} << 24), 8);
    return;
  }
  if (type == REG_BINARY) {
    out += "hex:";
  } else {
    out += "hex(";
    AppendHexNumber(out, type, 1);
    out += "):";
  }
  AppendHexList(out, line_start, data, size);
}

void AppendKeyLine(std::string& out, std::string_view path) {
  out += "\n[";
  out += path;
  out += "]\n";
}

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if ((c & 0x80) != 0) return false;
  }
  return true;
}

// The key's text in the loaded file, when it has it as the export writes
// it: it must name the key by `path`, the names as they are now.
std::string_view SourceText(const RegTextOut& out, const RegNode& node, std::string_view path) {
  // The source range must be an offset and length in this same text. The 4 counts "\n[" and "]\n"
  // around the path. The comparison is exact, so a key now named "Software" does not reuse text
  // that says "software".
  if (out.source.empty() || !node.HasSource()) return {};
  const std::string_view text = out.source.substr(node.source_at, node.source_size);
  if (text.size() < path.size() + 4 || text.compare(2, path.size(), path) != 0 ||
      text.compare(2 + path.size(), 2, "]\n") != 0) {
    return {};
  }
  return text;
}

void AppendKeyAndValues(std::string& out, const RegNode& node, std::string_view path) {
  AppendKeyLine(out, path);
  for (std::uint32_t i = 0; i < node.value_count; ++i) {
    const RegValueSlot& value = node.values[i];
    const std::size_t line_start = out.size();
    if (value.name.Empty()) {
      out += '@';
    } else {
      AppendQuoted(out, value.name.Size(), [&](std::size_t k) { return value.name.At(k); });
    }
    AppendData(out, line_start, value.type, value.data, value.size);
    out += '\n';
  }
}

// `path` is the key's path in UTF-8; children extend it in place.
void AppendTree(RegTextOut& text_out, const RegNode& node, std::string& path) {
  // This may send `text` while source text is still pending; the order holds because pending
  // always follows `text`.
  text_out.FlushIfLarge();
  if (const std::string_view text = SourceText(text_out, node, path); !text.empty()) {
    text_out.AppendSource(text);
  } else {
    // Text() first puts the pending source text out, so this key lands after it.
    AppendKeyAndValues(text_out.Text(), node, path);
  }
  for (std::uint32_t i = 0; i < node.child_count; ++i) {
    const RegName& name = node.children[i]->name;
    const std::size_t path_size = path.size();
    path += '\\';
    // Narrow() is empty for a wide name and would pass as ASCII, so IsWide must be tested too.
    if (IsAscii(name.Narrow()) && !name.IsWide()) {
      path += name.Narrow();
    } else {
      for (std::size_t k = 0; k < name.Size(); ++k)
        AppendUtf8(path, static_cast<char32_t>(name.At(k)));
    }
    AppendTree(text_out, *node.children[i], path);
    // Cuts the path back to this key, ready for the next subkey.
    path.resize(path_size);
  }
}

}  // namespace

// `p` must be before `end`, as the lead byte is read at once. E2 82 AC yields 0x20AC and length 3;
// a sequence cut off by `end` gives 0 before its other bytes are read.
std::size_t Utf8SequenceLength(const char* p, const char* end) {
  const auto c = static_cast<unsigned char>(*p);
  std::size_t len = 0;
  std::uint32_t cp = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, cp = c & 0x07;
  } else {
    return 0;
  }
  if (static_cast<std::size_t>(end - p) < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto cc = static_cast<unsigned char>(p[k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return len;
}

// A REG_SZ is written as "text" only when reading that back gives the same
// bytes: one NUL at the end, none inside, no line breaks or other control
// characters, and every surrogate in a pair. Anything else goes out as hex(1).
bool IsPlainRegString(const std::uint8_t* data, std::size_t size) {
  // Two zero bytes are a plain empty string, while data of size 0 is not plain and goes out as
  // hex(1).
  if (size < 2 || size % 2 != 0 || data[size - 1] != 0 || data[size - 2] != 0) return false;
  const std::size_t units = size / 2 - 1;
  for (std::size_t u = 0; u < units; ++u) {
    const std::uint32_t cu = UnitAt(data, u);
    if (cu < 0x20 || cu == 0x7F) return false;
    if (cu >= 0xDC00 && cu <= 0xDFFF) return false;  // a low half without its high half
    if (cu >= 0xD800 && cu <= 0xDBFF) {
      if (u + 1 >= units) return false;
      const std::uint32_t lo = UnitAt(data, u + 1);
      if (lo < 0xDC00 || lo > 0xDFFF) return false;
      ++u;
    }
  }
  return true;
}

void AppendRegHeader(std::string& out) { out += "Windows Registry Editor Version 5.00\n"; }

// Does not flush at the end: text may remain collected or pending in `out` until its Flush is
// called.
void AppendRegTree(RegTextOut& out, const RegNode& node, std::wstring_view path) {
  std::string utf8;
  for (wchar_t ch : path) AppendUtf8(utf8, static_cast<char32_t>(ch));
  AppendTree(out, node, utf8);
}

void AppendRegValue(std::string& out, std::string_view latin1_name, DWORD type,
                    const std::uint8_t* data, std::size_t size) {
  const std::size_t line_start = out.size();
  if (latin1_name.empty()) {
    out += '@';
  } else {
    AppendQuoted(out, latin1_name.size(),
                 [&](std::size_t k) { return static_cast<unsigned char>(latin1_name[k]); });
  }
  AppendData(out, line_start, type, data, size);
}

void AppendRegValue(std::string& out, std::wstring_view name, DWORD type, const std::uint8_t* data,
                    std::size_t size) {
  const std::size_t line_start = out.size();
  if (name.empty()) {
    out += '@';
  } else {
    AppendQuoted(out, name.size(), [&](std::size_t k) { return name[k]; });
  }
  AppendData(out, line_start, type, data, size);
}

}  // namespace ce::detail
