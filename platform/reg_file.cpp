#include "platform/reg_file.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/ansi.h"
#include "platform/text.h"

namespace ce {
namespace {

constexpr std::wstring_view kHeader5 = L"Windows Registry Editor Version 5.00";
constexpr std::wstring_view kHeader4 = L"REGEDIT4";

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF)
      len = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
      len = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
      len = 4, cp = c & 0x07;
    else
      return false;
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += len;
  }
  return true;
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
}

// UTF-8 (or ANSI) text decoded a line at a time: a line that is not UTF-8
// is read as Windows-1252 and counted, so a file written by an ANSI editor
// still reads, and one stray byte in a UTF-8 file changes only its own line.
std::wstring DecodeLines(std::string_view bytes, RegTextEncoding& encoding) {
  std::wstring out;
  out.reserve(bytes.size());
  bool utf8_beyond_ascii = false;
  int line_no = 0;
  std::size_t start = 0;
  while (start < bytes.size()) {
    ++line_no;
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(start, end - start);
    if (IsValidUtf8(line)) {
      utf8_beyond_ascii = utf8_beyond_ascii || !IsAscii(line);
      out += Utf8ToWide(line);
    } else {
      if (encoding.ansi_lines++ == 0) encoding.first_ansi_line = line_no;
      out += Windows1252ToWide(line);
    }
    if (end < bytes.size()) out += L'\n';
    start = end + 1;
  }
  if (encoding.ansi_lines > 0) {
    const bool bom = encoding.kind == RegTextEncoding::Kind::Utf8Bom;
    encoding.kind = utf8_beyond_ascii || bom ? RegTextEncoding::Kind::Mixed
                                             : RegTextEncoding::Kind::Windows1252;
  }
  return out;
}

std::wstring DecodeText(std::string_view bytes, RegTextEncoding& encoding) {
  encoding = RegTextEncoding{};
  const auto* u = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (bytes.size() >= 2 && u[0] == 0xFF && u[1] == 0xFE) {
    encoding.kind = RegTextEncoding::Kind::Utf16Le;
    return Utf16LeToWide(u + 2, bytes.size() - 2, false);
  }
  if (bytes.size() >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
    encoding.kind = RegTextEncoding::Kind::Utf8Bom;
    bytes.remove_prefix(3);
  }
  return DecodeLines(bytes, encoding);
}

bool IsBlank(wchar_t ch) { return ch == L' ' || ch == L'\t'; }

std::wstring_view Trim(std::wstring_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool StartsWithNoCase(std::wstring_view s, std::wstring_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

int HexDigit(wchar_t ch) {
  if (ch >= L'0' && ch <= L'9') return ch - L'0';
  if (ch >= L'a' && ch <= L'f') return ch - L'a' + 10;
  if (ch >= L'A' && ch <= L'F') return ch - L'A' + 10;
  return -1;
}

// 1 to max_digits hex digits, nothing else.
std::optional<DWORD> ParseHexNumber(std::wstring_view s, std::size_t max_digits) {
  if (s.empty() || s.size() > max_digits) return std::nullopt;
  DWORD v = 0;
  for (wchar_t ch : s) {
    const int d = HexDigit(ch);
    if (d < 0) return std::nullopt;
    v = (v << 4) | static_cast<DWORD>(d);
  }
  return v;
}

// "xx,xx,..." with blanks around the bytes; an empty list and one trailing
// comma are accepted.
std::optional<std::vector<std::uint8_t>> ParseHexList(std::wstring_view s) {
  std::vector<std::uint8_t> out;
  s = Trim(s);
  if (s.empty()) return out;
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t comma = s.find(L',', start);
    const bool last = comma == std::wstring_view::npos;
    if (last) comma = s.size();
    const std::wstring_view token = Trim(s.substr(start, comma - start));
    if (token.empty() && last && !out.empty()) break;  // trailing comma
    auto byte = ParseHexNumber(token, 2);
    if (!byte) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(*byte));
    if (last) break;
    start = comma + 1;
  }
  return out;
}

// A quoted string starting at s[pos] == '"'. Only \\ and \" are escapes; a
// backslash before anything else is kept as written. Returns the position
// after the closing quote, or npos when the line ends first.
std::size_t ParseQuoted(std::wstring_view s, std::size_t pos, std::wstring& out) {
  out.clear();
  for (std::size_t i = pos + 1; i < s.size(); ++i) {
    const wchar_t ch = s[i];
    if (ch == L'"') return i + 1;
    if (ch == L'\\' && i + 1 < s.size() && (s[i + 1] == L'\\' || s[i + 1] == L'"')) {
      out += s[++i];
      continue;
    }
    out += ch;
  }
  return std::wstring_view::npos;
}

class RegTextParser {
 public:
  RegTextParser(std::wstring_view text, const std::string& name, Registry& reg, ParseError* error)
      : reg_(reg), name_(name), error_(error) {
    SplitLines(text);
  }

  bool Run() {
    for (index_ = 0; index_ < lines_.size(); ++index_) {
      line_no_ = static_cast<int>(index_) + 1;
      const std::wstring_view line = Trim(lines_[index_]);
      if (!have_header_) {
        if (line.empty()) continue;
        if (!ReadHeader(line)) return false;
        continue;
      }
      if (line.empty() || line.front() == L';') continue;
      const bool ok = line.front() == L'[' ? KeyLine(line) : ValueLine(line);
      if (!ok) return false;
    }
    if (!have_header_)
      return Fail("empty file: missing \"Windows Registry Editor Version 5.00\" header");
    return true;
  }

 private:
  void SplitLines(std::wstring_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find(L'\n', start);
      if (end == std::wstring_view::npos) end = text.size();
      std::wstring_view line = text.substr(start, end - start);
      if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
      lines_.push_back(line);
      start = end + 1;
    }
  }

  bool Fail(std::string message) {
    *error_ = ParseError{name_, line_no_, "", std::move(message)};
    return false;
  }

  bool ReadHeader(std::wstring_view line) {
    if (line == kHeader5) {
      single_byte_strings_ = false;
    } else if (line == kHeader4) {
      single_byte_strings_ = true;
    } else {
      return Fail(
          "missing header: expected \"Windows Registry Editor Version 5.00\" or "
          "\"REGEDIT4\"");
    }
    have_header_ = true;
    return true;
  }

  bool KeyLine(std::wstring_view line) {
    if (line.size() < 2 || line.back() != L']') return Fail("key line without closing ']'");
    std::wstring_view path = line.substr(1, line.size() - 2);
    const bool remove = !path.empty() && path.front() == L'-';
    if (remove) path.remove_prefix(1);
    const std::size_t sep = path.find(L'\\');
    const std::wstring_view root_name = path.substr(0, sep);
    const auto root = ParseRootKey(root_name);
    if (!root) return Fail("unknown root key '" + Excerpt(WideToUtf8(root_name)) + "'");
    const std::wstring_view subkey =
        sep == std::wstring_view::npos ? std::wstring_view{} : path.substr(sep + 1);
    if (sep != std::wstring_view::npos && subkey.empty()) return BadKeyName(path);
    key_.Close();
    if (remove) {
      if (subkey.empty()) return Fail("a root key cannot be deleted");
      const LONG rc = reg_.DeleteKey(reg_.Root(*root), subkey);
      if (rc == ERROR_INVALID_PARAMETER) return BadKeyName(path);
      return true;
    }
    if (reg_.CreateKey(*root, subkey, key_) != ERROR_SUCCESS) return BadKeyName(path);
    return true;
  }

  bool BadKeyName(std::wstring_view path) {
    return Fail("invalid key name '" + Excerpt(WideToUtf8(path)) +
                "' (empty part, control character, part over 255 characters or over 512 levels)");
  }

  bool ValueLine(std::wstring_view line) {
    std::wstring name;
    std::size_t pos = 0;
    if (line.front() == L'@') {
      pos = 1;
    } else if (line.front() == L'"') {
      pos = ParseQuoted(line, 0, name);
      if (pos == std::wstring_view::npos) return Fail("unterminated value name");
    } else {
      return Fail("expected a [key] or a value");
    }
    if (!key_) return Fail("value outside a key");
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] != L'=') return Fail("expected '=' after the value name");
    const std::wstring_view data = Trim(line.substr(pos + 1));
    if (data == L"-") {
      reg_.DeleteValue(key_, name);  // deleting a missing value is fine
      return true;
    }
    DWORD type = REG_NONE;
    std::vector<std::uint8_t> bytes;
    if (!ReadData(data, type, bytes)) return false;
    const LONG rc = reg_.SetValue(key_, name, type, bytes.data(), static_cast<DWORD>(bytes.size()));
    if (rc != ERROR_SUCCESS) {
      return Fail("invalid value name \"" + Excerpt(WideToUtf8(name)) +
                  "\" (control character or over 255 characters)");
    }
    return true;
  }

  bool ReadData(std::wstring_view data, DWORD& type, std::vector<std::uint8_t>& bytes) {
    if (!data.empty() && data.front() == L'"') {
      std::wstring text;
      const std::size_t end = ParseQuoted(data, 0, text);
      if (end == std::wstring_view::npos) return Fail("unterminated string");
      if (!Trim(data.substr(end)).empty()) return Fail("unexpected text after the string");
      type = REG_SZ;
      bytes = WideToUtf16Le(text, true);
      return true;
    }
    if (StartsWithNoCase(data, L"dword:")) {
      auto v = ParseHexNumber(Trim(data.substr(6)), 8);
      if (!v) return Fail("bad dword value (expected up to 8 hex digits)");
      type = REG_DWORD;
      bytes = {static_cast<std::uint8_t>(*v), static_cast<std::uint8_t>(*v >> 8),
               static_cast<std::uint8_t>(*v >> 16), static_cast<std::uint8_t>(*v >> 24)};
      return true;
    }
    if (StartsWithNoCase(data, L"hex")) return ReadHex(data.substr(3), type, bytes);
    return Fail("unrecognised value data");
  }

  // After "hex": ":" for binary or "(N):" with N in hex, then the byte list,
  // which may continue over lines ending in '\'.
  bool ReadHex(std::wstring_view rest, DWORD& type, std::vector<std::uint8_t>& bytes) {
    type = REG_BINARY;
    if (!rest.empty() && rest.front() == L'(') {
      const std::size_t close = rest.find(L')');
      auto n = close == std::wstring_view::npos ? std::nullopt
                                                : ParseHexNumber(rest.substr(1, close - 1), 8);
      if (!n) return Fail("bad hex(N) type");
      type = *n;
      rest.remove_prefix(close + 1);
    }
    if (rest.empty() || rest.front() != L':') return Fail("expected ':' after hex");
    std::wstring list(Trim(rest.substr(1)));
    while (!list.empty() && list.back() == L'\\') {
      list.pop_back();
      if (index_ + 1 >= lines_.size()) return Fail("continuation line missing at end of file");
      list += Trim(lines_[++index_]);
    }
    auto parsed = ParseHexList(list);
    if (!parsed) return Fail("bad hex data (expected comma-separated two-digit hex bytes)");
    bytes = std::move(*parsed);
    if (single_byte_strings_ && (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)) {
      // REGEDIT4 keeps string types as ANSI bytes; the registry holds UTF-16LE.
      const std::string ansi(bytes.begin(), bytes.end());
      bytes = WideToUtf16Le(Windows1252ToWide(ansi), false);
    }
    return true;
  }

  Registry& reg_;
  const std::string& name_;
  ParseError* error_;
  std::vector<std::wstring_view> lines_;
  std::size_t index_ = 0;
  int line_no_ = 0;
  bool have_header_ = false;
  bool single_byte_strings_ = false;
  RegKey key_;
};

void AppendEscaped(std::string& out, std::wstring_view text) {
  for (char c : WideToUtf8(text)) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
}

// A REG_SZ is written as "text" only when reading that back gives the same
// bytes: one NUL at the end, none inside, no line breaks or other control
// characters, and no unpaired surrogates. Anything else goes out as hex(1).
std::optional<std::wstring> PlainString(const std::vector<std::uint8_t>& data) {
  if (data.size() < 2 || data.size() % 2 != 0) return std::nullopt;
  if (data[data.size() - 1] != 0 || data[data.size() - 2] != 0) return std::nullopt;
  std::wstring text = Utf16LeToWide(data.data(), data.size() - 2, false);
  for (wchar_t ch : text) {
    if (ch < 0x20 || ch == 0x7F) return std::nullopt;
  }
  if (WideToUtf16Le(text, true) != data) return std::nullopt;
  return text;
}

void AppendHexList(std::string& out, std::size_t line_start,
                   const std::vector<std::uint8_t>& data) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::size_t column = out.size() - line_start;
  for (std::size_t i = 0; i < data.size(); ++i) {
    // Wrap like regedit: lines of at most 80 columns, ending in ",\".
    if (i > 0 && column > 76) {
      out += "\\\n  ";
      column = 2;
    }
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 0xF];
    column += 2;
    if (i + 1 < data.size()) {
      out += ',';
      ++column;
    }
  }
}

void AppendValue(std::string& out, const RegValue& value) {
  const std::size_t line_start = out.size();
  if (value.name.empty()) {
    out += '@';
  } else {
    out += '"';
    AppendEscaped(out, value.name);
    out += '"';
  }
  out += '=';
  if (value.type == REG_SZ) {
    if (auto text = PlainString(value.data)) {
      out += '"';
      AppendEscaped(out, *text);
      out += '"';
      return;
    }
  }
  if (value.type == REG_DWORD && value.data.size() == 4) {
    const auto& d = value.data;
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x",
                  static_cast<unsigned>(d[0] | (d[1] << 8) | (d[2] << 16) | (DWORD{d[3]} << 24)));
    out += buf;
    return;
  }
  if (value.type == REG_BINARY) {
    out += "hex:";
  } else {
    char buf[24];
    std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(value.type));
    out += buf;
  }
  AppendHexList(out, line_start, value.data);
}

void AppendKey(std::string& out, const Registry& reg, const RegKey& key, const std::wstring& path) {
  out += "\n[";
  out += WideToUtf8(path);
  out += "]\n";
  RegValue value;
  for (DWORD i = 0; reg.EnumValue(key, i, value) == ERROR_SUCCESS; ++i) {
    AppendValue(out, value);
    out += '\n';
  }
  std::wstring name;
  for (DWORD i = 0; reg.EnumKey(key, i, name, 0xFFFFFFFF) == ERROR_SUCCESS; ++i) {
    RegKey child;
    if (reg.OpenKey(key, name, child) == ERROR_SUCCESS) {
      std::wstring child_path = path;
      child_path += L'\\';
      child_path += name;
      AppendKey(out, reg, child, child_path);
    }
  }
}

constexpr const char kHeaderLine[] = "Windows Registry Editor Version 5.00\n";

}  // namespace

bool ParseRegText(std::string_view bytes, const std::string& name, Registry& reg, ParseError* error,
                  RegTextEncoding* encoding) {
  RegTextEncoding local;
  const std::wstring text = DecodeText(bytes, encoding != nullptr ? *encoding : local);
  return RegTextParser(text, name, reg, error).Run();
}

std::string RegTextEncoding::Describe() const {
  const std::string first = "line " + std::to_string(first_ansi_line);
  switch (kind) {
    case Kind::Utf8:
      return "UTF-8";
    case Kind::Utf8Bom:
      return "UTF-8 with a byte-order mark";
    case Kind::Utf16Le:
      return "UTF-16LE";
    case Kind::Windows1252:
      return "Windows-1252 (ANSI): " + first + " is the first that is not UTF-8";
    case Kind::Mixed:
      return "UTF-8, but " + std::to_string(ansi_lines) +
             (ansi_lines == 1 ? " line is" : " lines are") +
             " not UTF-8 and read as Windows-1252 (ANSI): the first is " + first;
  }
  return "unknown";
}

std::string WriteRegText(const Registry& reg) {
  std::string out = kHeaderLine;
  for (RootKey root : {RootKey::LocalMachine, RootKey::CurrentUser, RootKey::ClassesRoot}) {
    AppendKey(out, reg, reg.Root(root), Utf8ToWide(RootKeyName(root)));
  }
  return out;
}

std::string WriteRegText(const Registry& reg, const RegKey& key, const std::wstring& path) {
  std::string out = kHeaderLine;
  AppendKey(out, reg, key, path);
  return out;
}

std::string FormatRegValue(const RegValue& value) {
  std::string out;
  AppendValue(out, value);
  return out;
}

}  // namespace ce
