/*
 * Reads .reg text by widening each line before parsing it, a plain reader to hold the byte-based
 * one against. WideLines cuts the bytes into lines, decodes each and notes the encoding;
 * WideParser pulls lines from it, checks the header, tracks the open key and stores values in the
 * registry as it goes. ParseRegTextWide runs the parser and then Finish, even after a failure,
 * because the encoding must cover lines the parser did not reach. The fuzz target compares error
 * text and line number with ce::ParseRegText, so messages and the order of checks have to change
 * in both together.
 */
#include "tests/fuzz/wide_reg_reader.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ansi.h"
#include "platform/reg_text.h"
#include "platform/text.h"

namespace fuzz {
namespace {

using ce::DWORD;
using ce::RegTextEncoding;

constexpr std::wstring_view kHeader5 = L"Windows Registry Editor Version 5.00";
constexpr std::wstring_view kHeader4 = L"REGEDIT4";

bool IsValidUtf8(std::string_view s) {
  const char* end = s.data() + s.size();
  for (const char* p = s.data(); p < end;) {
    if ((*p & 0x80) == 0) {
      ++p;
      continue;
    }
    const std::size_t len = ce::detail::Utf8SequenceLength(p, end);
    if (len == 0) return false;
    p += len;
  }
  return true;
}

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if ((c & 0x80) != 0) return false;
  }
  return true;
}

// Every line decoded on its own into wide text: UTF-16LE after its mark,
// else UTF-8, or Windows-1252 for a line that is not UTF-8.
class WideLines {
 public:
  WideLines(std::string_view bytes, RegTextEncoding& encoding)
      : bytes_(bytes), encoding_(encoding) {
    encoding_ = RegTextEncoding{};
    if (bytes_.starts_with("\xFF\xFE")) {
      encoding_.kind = RegTextEncoding::Kind::Utf16Le;
      utf16_ = true;
      // Skips the mark, which would otherwise become part of the first line and fail the header
      // comparison.
      pos_ = 2;
    } else if (bytes_.starts_with("\xEF\xBB\xBF")) {
      encoding_.kind = RegTextEncoding::Kind::Utf8Bom;
      pos_ = 3;
    }
  }

  bool Next(std::wstring& line) {
    std::string_view raw;
    if (!NextRaw(raw)) return false;
    if (utf16_) {
      line =
          ce::Utf16LeToWide(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size(), false);
    } else {
      // One bad byte turns the whole line to Windows-1252: in a line holding C3 A9 and later a
      // lone E9, the pair C3 A9 is read as two characters too. Classify also counts, so it must
      // run once per line.
      line = Classify(raw) ? ce::Utf8ToWide(raw) : ce::Windows1252ToWide(raw);
    }
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    return true;
  }

  int LineNo() const { return line_no_; }

  // Classifies the lines not read and settles the file's encoding.
  void Finish() {
    // A failed parse stops early, so the remaining lines are still run through Classify. UTF-16
    // lines are not classified and need no such pass.
    std::string_view raw;
    while (!utf16_ && NextRaw(raw)) Classify(raw);
    if (encoding_.ansi_lines == 0) return;
    // Windows-1252 lines together with a UTF-8 mark or a line of non-ASCII UTF-8 make Mixed; when
    // the other lines are plain ASCII, the file counts as Windows-1252.
    const bool bom = encoding_.kind == RegTextEncoding::Kind::Utf8Bom;
    encoding_.kind =
        beyond_ascii_ || bom ? RegTextEncoding::Kind::Mixed : RegTextEncoding::Kind::Windows1252;
  }

 private:
  bool NextRaw(std::string_view& raw) {
    // A newline at the very end starts no further line, and empty input gives none, leaving the
    // line number at 0.
    if (pos_ >= bytes_.size()) return false;
    std::size_t end = std::string_view::npos;
    if (utf16_) {
      // Steps by whole units from an even offset. A byte search would split U+0A00 U+4100, stored
      // as 00 0A 00 41, at the 0A 00 in the middle.
      for (std::size_t i = pos_; i + 1 < bytes_.size(); i += 2) {
        if (bytes_[i] == '\n' && bytes_[i + 1] == '\0') {
          end = i;
          break;
        }
      }
    } else {
      end = bytes_.find('\n', pos_);
    }
    const std::size_t stop = end == std::string_view::npos ? bytes_.size() : end;
    raw = bytes_.substr(pos_, stop - pos_);
    pos_ = end == std::string_view::npos ? bytes_.size() : end + (utf16_ ? 2 : 1);
    ++line_no_;
    return true;
  }

  // False for a line that is not UTF-8, counting it.
  bool Classify(std::string_view raw) {
    if (IsAscii(raw)) return true;
    if (IsValidUtf8(raw)) {
      beyond_ascii_ = true;
      return true;
    }
    if (encoding_.ansi_lines++ == 0) encoding_.first_ansi_line = line_no_;
    return false;
  }

  std::string_view bytes_;
  RegTextEncoding& encoding_;
  std::size_t pos_ = 0;
  int line_no_ = 0;
  bool utf16_ = false;
  bool beyond_ascii_ = false;
};

bool IsBlank(wchar_t ch) { return ch == L' ' || ch == L'\t'; }

std::wstring_view Trim(std::wstring_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool StartsWithNoCase(std::wstring_view s, std::wstring_view lower_prefix) {
  if (s.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    const wchar_t ch = s[i] >= L'A' && s[i] <= L'Z' ? static_cast<wchar_t>(s[i] + 32) : s[i];
    if (ch != lower_prefix[i]) return false;
  }
  return true;
}

int HexDigit(wchar_t ch) {
  if (ch >= L'0' && ch <= L'9') return ch - L'0';
  if (ch >= L'a' && ch <= L'f') return ch - L'a' + 10;
  if (ch >= L'A' && ch <= L'F') return ch - L'A' + 10;
  return -1;
}

// The limit counts leading zeros too, and at most 8 digits keep the value within 32 bits. 2a gives
// 2 * 16 + 10 = 42.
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

// Comma-separated bytes, each trimmed; an empty list and one trailing
// comma after a byte are fine.
bool ParseHexList(std::wstring_view s, std::vector<std::uint8_t>& out) {
  out.clear();
  s = Trim(s);
  if (s.empty()) return true;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = s.find(L',', start);
    const bool last = comma == std::wstring_view::npos;
    if (last) comma = s.size();
    const std::wstring_view token = Trim(s.substr(start, comma - start));
    // 01,02, gives two bytes; 01,,02 fails at the empty middle token, which is not the last.
    if (token.empty() && last && !out.empty()) return true;
    auto byte = ParseHexNumber(token, 2);
    if (!byte) return false;
    out.push_back(static_cast<std::uint8_t>(*byte));
    if (last) return true;
    start = comma + 1;
  }
}

// Only \\ and \" are escapes; npos when the line ends before the quote.
std::size_t ParseQuoted(std::wstring_view s, std::size_t pos, std::wstring& out) {
  out.clear();
  // pos is the index of the opening quote, and the result is the index after the closing one. A
  // backslash before any other character stays in the text.
  for (std::size_t i = pos + 1; i < s.size(); ++i) {
    if (s[i] == L'"') return i + 1;
    if (s[i] == L'\\' && i + 1 < s.size() && (s[i + 1] == L'\\' || s[i + 1] == L'"')) ++i;
    out += s[i];
  }
  return std::wstring_view::npos;
}

// Stops at the first error. Keys and values from the lines before it stay in the registry, and
// error must not be null, as Fail writes through it.
class WideParser {
 public:
  WideParser(WideLines& lines, const std::string& name, ce::Registry& reg, ce::ParseError* error)
      : lines_(lines), name_(name), reg_(reg), error_(error) {}

  bool Run() {
    std::wstring raw;
    while (lines_.Next(raw)) {
      // Set here and not while ReadHex pulls continuation lines, so an error in a long hex value
      // names the line it starts on.
      line_no_ = lines_.LineNo();
      const std::wstring line(Trim(raw));
      if (!have_header_) {
        // Blank lines may come before the header, but a comment line there fails as a bad header.
        if (line.empty()) continue;
        if (!ReadHeader(line)) return false;
        continue;
      }
      if (line.empty() || line.front() == L';') continue;
      if (!(line.front() == L'[' ? KeyLine(line) : ValueLine(line))) return false;
    }
    if (!have_header_)
      return Fail("empty file: missing \"Windows Registry Editor Version 5.00\" header");
    return true;
  }

 private:
  bool Fail(std::string message) {
    *error_ = ce::ParseError{name_, line_no_, "", std::move(message)};
    return false;
  }

  bool ReadHeader(std::wstring_view line) {
    if (line != kHeader5 && line != kHeader4) {
      return Fail(
          "missing header: expected \"Windows Registry Editor Version 5.00\" or "
          "\"REGEDIT4\"");
    }
    single_byte_strings_ = line == kHeader4;
    have_header_ = true;
    return true;
  }

  bool BadKeyName(std::wstring_view path) {
    return Fail("invalid key name '" + ce::Excerpt(ce::WideToUtf8(path)) +
                "' (empty part, control character, part over 255 characters or over 512 levels)");
  }

  bool KeyLine(std::wstring_view line) {
    // The last character closes the key, so a ] inside a name is kept as part of it.
    if (line.size() < 2 || line.back() != L']') return Fail("key line without closing ']'");
    std::wstring_view path = line.substr(1, line.size() - 2);
    const bool remove = path.starts_with(L'-');
    if (remove) path.remove_prefix(1);
    const std::size_t sep = path.find(L'\\');
    const std::wstring_view root_name = path.substr(0, sep);
    const auto root = ce::ParseRootKey(root_name);
    if (!root) return Fail("unknown root key '" + ce::Excerpt(ce::WideToUtf8(root_name)) + "'");
    const std::wstring_view subkey =
        sep == std::wstring_view::npos ? std::wstring_view{} : path.substr(sep + 1);
    // [HKEY_CURRENT_USER] names the root itself, but with a backslash before the ] it has an empty
    // part and is refused.
    if (sep != std::wstring_view::npos && subkey.empty()) return BadKeyName(path);
    // With the key closed, a value line after a deletion fails as outside a key instead of landing
    // in the key before.
    key_.Close();
    if (remove) {
      // The deleted key may be the last one made or hold it, so the next key must start from the
      // root again.
      last_path_.clear();
      if (subkey.empty()) return Fail("a root key cannot be deleted");
      // Just an invalid name is an error; any other result of the deletion is passed over.
      if (reg_.DeleteKey(reg_.Root(*root), subkey) == ce::ERROR_INVALID_PARAMETER)
        return BadKeyName(path);
      return true;
    }
    if (!CreateKey(path, *root, subkey)) return BadKeyName(path);
    return true;
  }

  // A key right below the key before is made from that one: "[A\\]"
  // right after "[A]" is A again.
  bool CreateKey(std::wstring_view path, ce::RootKey root, std::wstring_view subkey) {
    // The length test comes first because it guards the index. After [HKCU\a], [HKCU\a\b\c] is
    // made as b\c below it, while [HKCU\ab] lacks the backslash and starts from the root, as does
    // a path in other letter case.
    const bool below_last = !last_path_.empty() && path.size() > last_path_.size() &&
                            path[last_path_.size()] == L'\\' && path.starts_with(last_path_);
    const ce::LONG rc = below_last
                            ? reg_.CreateKey(last_key_, path.substr(last_path_.size() + 1), key_)
                            : reg_.CreateKey(root, subkey, key_);
    last_path_ = rc == ce::ERROR_SUCCESS ? std::wstring(path) : std::wstring();
    last_key_ = key_;
    return rc == ce::ERROR_SUCCESS;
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
    // Tested after the name is parsed, so an unterminated name outside a key is reported as
    // unterminated.
    if (!key_) return Fail("value outside a key");
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] != L'=') return Fail("expected '=' after the value name");
    const std::wstring_view data = Trim(line.substr(pos + 1));
    if (data == L"-") {
      reg_.DeleteValue(key_, name);
      return true;
    }
    DWORD type = ce::REG_NONE;
    std::vector<std::uint8_t> bytes;
    if (!ReadData(data, type, bytes)) return false;
    if (reg_.SetValue(key_, name, type, bytes.data(), static_cast<DWORD>(bytes.size())) !=
        ce::ERROR_SUCCESS) {
      return Fail("invalid value name \"" + ce::Excerpt(ce::WideToUtf8(name)) +
                  "\" (control character or over 255 characters)");
    }
    return true;
  }

  bool ReadData(std::wstring_view data, DWORD& type, std::vector<std::uint8_t>& bytes) {
    if (data.starts_with(L'"')) {
      std::wstring text;
      const std::size_t end = ParseQuoted(data, 0, text);
      if (end == std::wstring_view::npos) return Fail("unterminated string");
      if (!Trim(data.substr(end)).empty()) return Fail("unexpected text after the string");
      type = ce::REG_SZ;
      // The terminating NUL is stored too: "ab" takes 6 bytes.
      bytes = ce::WideToUtf16Le(text, true);
      return true;
    }
    if (StartsWithNoCase(data, L"dword:")) {
      auto v = ParseHexNumber(Trim(data.substr(6)), 8);
      if (!v) return Fail("bad dword value (expected up to 8 hex digits)");
      type = ce::REG_DWORD;
      // Lowest byte first: 0000002a becomes 2A 00 00 00.
      bytes = {static_cast<std::uint8_t>(*v), static_cast<std::uint8_t>(*v >> 8),
               static_cast<std::uint8_t>(*v >> 16), static_cast<std::uint8_t>(*v >> 24)};
      return true;
    }
    if (StartsWithNoCase(data, L"hex")) return ReadHex(data.substr(3), type, bytes);
    return Fail("unrecognised value data");
  }

  bool ReadHex(std::wstring_view rest, DWORD& type, std::vector<std::uint8_t>& bytes) {
    type = ce::REG_BINARY;
    if (rest.starts_with(L'(')) {
      const std::size_t close = rest.find(L')');
      // The type is a hex number, so hex(10) means type 16; empty parentheses fail.
      auto n = close == std::wstring_view::npos ? std::nullopt
                                                : ParseHexNumber(rest.substr(1, close - 1), 8);
      if (!n) return Fail("bad hex(N) type");
      type = *n;
      rest.remove_prefix(close + 1);
    }
    if (!rest.starts_with(L':')) return Fail("expected ':' after hex");
    std::wstring list(Trim(rest.substr(1)));
    std::wstring next;
    // Joins the pieces before parsing: 01,02, with a backslash and then 03 on the next line
    // becomes 01,02,03. The next line is taken whatever it holds, so a comment there ends up as
    // bad hex data.
    while (!list.empty() && list.back() == L'\\') {
      list.pop_back();
      if (!lines_.Next(next)) return Fail("continuation line missing at end of file");
      list += Trim(next);
    }
    if (!ParseHexList(list, bytes)) {
      return Fail("bad hex data (expected comma-separated two-digit hex bytes)");
    }
    const bool string_type =
        type == ce::REG_SZ || type == ce::REG_EXPAND_SZ || type == ce::REG_MULTI_SZ;
    // Under REGEDIT4 these types hold one Windows-1252 byte per character: 80,00 becomes AC 20 00
    // 00. No NUL is added, so the list must carry its own.
    if (single_byte_strings_ && string_type) {
      bytes =
          ce::WideToUtf16Le(ce::Windows1252ToWide(std::string(bytes.begin(), bytes.end())), false);
    }
    return true;
  }

  WideLines& lines_;
  const std::string& name_;
  ce::Registry& reg_;
  ce::ParseError* error_;
  int line_no_ = 0;
  bool have_header_ = false;
  bool single_byte_strings_ = false;
  ce::RegKey key_;
  std::wstring last_path_;  // of last_key_, as the text wrote it
  ce::RegKey last_key_;
};

}  // namespace

bool ParseRegTextWide(std::string_view bytes, const std::string& name, ce::Registry& reg,
                      ce::ParseError* error, ce::RegTextEncoding* encoding) {
  // encoding must not be null; it is reset before reading, so nothing in it survives from an
  // earlier call.
  WideLines lines(bytes, *encoding);
  const bool ok = WideParser(lines, name, reg, error).Run();
  lines.Finish();
  return ok;
}

}  // namespace fuzz
