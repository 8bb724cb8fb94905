#include "platform/reg_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ansi.h"
#include "platform/image_file.h"
#include "platform/reg_store.h"
#include "platform/reg_text.h"
#include "platform/text.h"

namespace ce {
namespace detail {

// What a piece of a file deleted, to be done again on the keys of the
// pieces before it when the pieces are put together.
struct RegPieceLog {
  std::vector<std::pair<RootKey, std::wstring>> deleted_keys;
  std::unordered_multimap<const RegNode*, std::wstring> deleted_values;
};

struct RegAccess {
  static RegNode* Node(const RegKey& key) { return key.node_.get(); }
  static RegStore& Store(Registry& reg) { return *reg.store_; }
  static std::recursive_mutex& Mutex(Registry& reg) { return reg.mutex_; }
  static void TrimValues(Registry& reg, const RegKey& key) {
    std::lock_guard lock(reg.mutex_);
    if (RegNode* node = Node(key)) reg.store_->TrimValues(node);
  }
  static LONG CreateKeyLatin1(Registry& reg, const RegKey& parent, std::string_view subkey,
                              RegKey& out) {
    return reg.CreateKeyLatin1(parent, subkey, out);
  }
  static LONG SetValueLatin1(Registry& reg, const RegKey& key, std::string_view name, DWORD type,
                             const std::vector<std::uint8_t>& data) {
    return reg.SetValueLatin1(key, name, type, data.data(), static_cast<DWORD>(data.size()));
  }
};

}  // namespace detail

namespace {

constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";

bool IsValidUtf8(std::string_view s) {
  const char* end = s.data() + s.size();
  for (const char* p = s.data(); p < end;) {
    if ((*p & 0x80) == 0) {
      ++p;
      continue;
    }
    const std::size_t len = detail::Utf8SequenceLength(p, end);
    if (len == 0) return false;
    p += len;
  }
  return true;
}

// Eight bytes at a time: the lines are long and nearly all ASCII.
bool IsAsciiText(std::string_view s) {
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, s.data() + i, 8);
    if ((word & 0x8080808080808080ull) != 0) return false;
  }
  for (; i < s.size(); ++i) {
    if ((s[i] & 0x80) != 0) return false;
  }
  return true;
}

// A file with lines that are not UTF-8 is Windows-1252, or mixed when
// other lines are UTF-8 beyond ASCII or it starts with a UTF-8 mark.
void SettleEncoding(RegTextEncoding& encoding, bool utf8_beyond_ascii) {
  if (encoding.ansi_lines == 0) return;
  const bool bom = encoding.kind == RegTextEncoding::Kind::Utf8Bom;
  encoding.kind =
      utf8_beyond_ascii || bom ? RegTextEncoding::Kind::Mixed : RegTextEncoding::Kind::Windows1252;
}

// The UTF-8 of UTF-16LE units into `out`; a lone surrogate becomes U+FFFD
// and an odd last byte is left out.
void Utf16LeToUtf8(std::string_view raw, std::string& out) {
  out.clear();
  const auto* u = reinterpret_cast<const std::uint8_t*>(raw.data());
  const std::size_t units = raw.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    char32_t cp = u[2 * i] | (char32_t{u[2 * i + 1]} << 8);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units) {
      const char32_t lo = u[2 * i + 2] | (char32_t{u[2 * i + 3]} << 8);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    AppendUtf8(out, cp);  // U+FFFD for a surrogate left alone
  }
}

// One line without its line end, as the bytes the parser reads: UTF-8, or
// Windows-1252 when `ansi` says so. An ASCII line reads the same either
// way, and its names go to the registry as they stand.
struct RegLine {
  std::string_view text;
  bool ascii = true;
  bool ansi = false;
};

// The lines of a .reg file, one at a time, as bytes. UTF-8 (or ANSI) text
// is classified line by line: a line that is not UTF-8 is read as
// Windows-1252 and counted, so a file written by an ANSI editor still
// reads, and one stray byte in a UTF-8 file changes only its own line.
// UTF-16LE lines are turned into UTF-8 in one reused buffer.
class RegLines {
 public:
  // Lines of text already in memory.
  RegLines(std::string_view bytes, RegTextEncoding& encoding) : encoding_(encoding) {
    bytes_ = bytes;
    at_end_ = true;
    StartEncoding();
  }
  // Lines read from `fd` a piece at a time, refusing more than max_bytes.
  RegLines(int fd, std::uint64_t max_bytes, RegTextEncoding& encoding)
      : encoding_(encoding), fd_(fd), max_bytes_(max_bytes) {
    while (!at_end_ && window_.size() < 3) Refill();
    StartEncoding();
  }

  // The next line without its line end; false after the last. Its text
  // holds until the next call.
  bool Next(RegLine& line) {
    std::string_view raw;
    if (!NextRaw(raw)) return false;
    if (utf16_) {
      Utf16LeToUtf8(raw, buffer_);
      raw = buffer_;
    }
    line.ascii = IsAsciiText(raw);
    line.ansi = !line.ascii && !utf16_ && !Classify(raw);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    line.text = raw;
    return true;
  }

  // Line number of the line Next gave last (1-based).
  int LineNo() const { return line_no_; }
  // Where that line's bytes start and end (before its '\n') in text given
  // in memory, and whether a '\n' ends it.
  std::size_t LineBegin() const { return line_begin_; }
  std::size_t LineEnd() const { return line_end_; }
  bool LineHasEnd() const { return line_end_ < bytes_.size(); }
  // Whether those offsets are into the caller's UTF-8 or ANSI text.
  bool OffsetsIntoText() const { return fd_ < 0 && !utf16_; }
  // Why reading the file stopped early; empty when it did not.
  const std::string& ReadError() const { return read_error_; }

  // Classifies the lines not read yet and settles the encoding.
  void Finish() {
    ClassifyRest();
    SettleEncoding(encoding_, utf8_beyond_ascii_);
  }
  // Classifies the lines not read yet, leaving the encoding's kind as it
  // started: for a piece of a file, whose kinds are settled together.
  void ClassifyRest() {
    std::string_view raw;
    while (!utf16_ && NextRaw(raw)) Classify(raw);
  }
  // Whether a line seen so far was UTF-8 beyond ASCII.
  bool BeyondAscii() const { return utf8_beyond_ascii_; }

 private:
  static constexpr std::size_t kPieceBytes = 1 << 20;

  void StartEncoding() {
    encoding_ = RegTextEncoding{};
    const auto* u = reinterpret_cast<const std::uint8_t*>(bytes_.data());
    if (bytes_.size() >= 2 && u[0] == 0xFF && u[1] == 0xFE) {
      encoding_.kind = RegTextEncoding::Kind::Utf16Le;
      utf16_ = true;
      pos_ = 2;
    } else if (bytes_.size() >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
      encoding_.kind = RegTextEncoding::Kind::Utf8Bom;
      pos_ = 3;
    }
    search_from_ = pos_;
  }

  // Appends the next piece of the file; false at its end or on an error.
  bool Refill() {
    if (at_end_) return false;
    window_.erase(0, pos_);
    search_from_ -= pos_;
    pos_ = 0;
    const std::size_t old = window_.size();
    window_.resize(old + kPieceBytes);
    ssize_t n = 0;
    do {
      n = ::read(fd_, window_.data() + old, kPieceBytes);
    } while (n < 0 && errno == EINTR);
    if (n < 0) read_error_ = ReadFailure(errno);
    window_.resize(old + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    total_ += static_cast<std::uint64_t>(std::max<ssize_t>(n, 0));
    if (total_ > max_bytes_) read_error_ = TooLarge(max_bytes_);  // grew while read
    at_end_ = n <= 0 || !read_error_.empty();
    bytes_ = window_;
    return n > 0 && read_error_.empty();
  }

  bool NextRaw(std::string_view& raw) {
    while (true) {
      const std::size_t end = utf16_ ? FindUtf16Newline() : bytes_.find('\n', search_from_);
      if (end != std::string_view::npos) {
        line_begin_ = pos_;
        line_end_ = end;
        raw = bytes_.substr(pos_, end - pos_);
        pos_ = end + (utf16_ ? 2 : 1);
        search_from_ = pos_;
        ++line_no_;
        return true;
      }
      // No line end yet: look again only at what the next piece adds.
      search_from_ = utf16_ ? bytes_.size() - ((bytes_.size() - pos_) % 2) : bytes_.size();
      if (Refill()) continue;
      if (pos_ >= bytes_.size() || !read_error_.empty()) return false;
      line_begin_ = pos_;
      line_end_ = bytes_.size();
      raw = bytes_.substr(pos_);
      pos_ = bytes_.size();
      search_from_ = pos_;
      ++line_no_;
      return true;
    }
  }

  std::size_t FindUtf16Newline() const {
    for (std::size_t i = search_from_; i + 1 < bytes_.size(); i += 2) {
      if (bytes_[i] == '\n' && bytes_[i + 1] == '\0') return i;
    }
    return std::string_view::npos;
  }

  // Returns false for a line that is not UTF-8, counting it.
  bool Classify(std::string_view raw) {
    if (IsAsciiText(raw)) return true;
    if (IsValidUtf8(raw)) {
      utf8_beyond_ascii_ = true;
      return true;
    }
    if (encoding_.ansi_lines++ == 0) encoding_.first_ansi_line = line_no_;
    return false;
  }

  RegTextEncoding& encoding_;
  int fd_ = -1;
  std::uint64_t max_bytes_ = 0;
  std::uint64_t total_ = 0;
  std::string window_;      // the unread part of the file read so far
  std::string_view bytes_;  // the text being split: window_ or the caller's bytes
  bool at_end_ = false;
  std::string read_error_;
  std::size_t pos_ = 0;          // start of the next line in bytes_
  std::size_t search_from_ = 0;  // where its line end may be
  std::size_t line_begin_ = 0;
  std::size_t line_end_ = 0;
  int line_no_ = 0;
  bool utf16_ = false;
  bool utf8_beyond_ascii_ = false;
  std::string buffer_;  // a UTF-16LE line as UTF-8
};

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// `prefix` is lower-case ASCII.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char ch = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] + 32) : s[i];
    if (ch != prefix[i]) return false;
  }
  return true;
}

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// 1 to max_digits hex digits, nothing else. A byte beyond ASCII is no
// digit, so counting bytes rather than characters changes no answer.
std::optional<DWORD> ParseHexNumber(std::string_view s, std::size_t max_digits) {
  if (s.empty() || s.size() > max_digits) return std::nullopt;
  DWORD v = 0;
  for (char ch : s) {
    const int d = HexDigit(ch);
    if (d < 0) return std::nullopt;
    v = (v << 4) | static_cast<DWORD>(d);
  }
  return v;
}

// "xx,xx,..." with blanks around the bytes; an empty list and one trailing
// comma are accepted.
bool ParseHexList(std::string_view s, std::vector<std::uint8_t>& out) {
  out.clear();
  s = Trim(s);
  // The usual form, "xx,xx,xx", byte by byte; anything else the long way.
  out.reserve(s.size() / 3 + 1);
  std::size_t i = 0;
  while (i + 2 <= s.size()) {
    const int hi = HexDigit(s[i]);
    const int lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0 || (i + 2 < s.size() && s[i + 2] != ',')) break;
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    i += 3;
  }
  if (i >= s.size()) return true;
  out.clear();
  if (s.empty()) return true;
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t comma = s.find(',', start);
    const bool last = comma == std::string_view::npos;
    if (last) comma = s.size();
    const std::string_view token = Trim(s.substr(start, comma - start));
    if (token.empty() && last && !out.empty()) break;  // trailing comma
    auto byte = ParseHexNumber(token, 2);
    if (!byte) return false;
    out.push_back(static_cast<std::uint8_t>(*byte));
    if (last) break;
    start = comma + 1;
  }
  return true;
}

// The code point of the well-formed UTF-8 sequence at text[i] (the line
// was checked whole); advances i past it.
char32_t NextUtf8(std::string_view text, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  const std::size_t len = detail::Utf8SequenceLength(text.data() + i, text.data() + text.size());
  if (len == 0) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = b0 & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k)
    cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
  i += len;
  return cp;
}

// Puts one code point (below U+110000, no surrogate) as UTF-16LE at `at`.
void PutUtf16Le(std::uint8_t* out, std::size_t& at, char32_t cp) {
  const auto unit = [&](char32_t u) {
    out[at++] = static_cast<std::uint8_t>(u & 0xFF);
    out[at++] = static_cast<std::uint8_t>(u >> 8);
  };
  if (cp < 0x10000) {
    unit(cp);
    return;
  }
  cp -= 0x10000;
  unit(0xD800 + (cp >> 10));
  unit(0xDC00 + (cp & 0x3FF));
}

// The registry's form of a string, UTF-16LE with its NUL, straight from
// the line's bytes: ASCII, UTF-8, or Windows-1252 for an ANSI line.
void EncodeUtf16Le(std::string_view text, const RegLine& line, std::vector<std::uint8_t>& out) {
  // No character takes more UTF-16 units than it takes bytes.
  out.resize(text.size() * 2 + 2);
  std::size_t at = 0;
  if (line.ascii) {
    std::uint8_t* p = out.data();  // a byte store may alias the vector itself
    for (std::size_t i = 0; i < text.size(); ++i) {
      p[2 * i] = static_cast<std::uint8_t>(text[i]);
      p[2 * i + 1] = 0;
    }
    at = text.size() * 2;
  } else if (line.ansi) {
    for (wchar_t ch : Windows1252ToWide(text))
      PutUtf16Le(out.data(), at, static_cast<char32_t>(ch));
  } else {
    for (std::size_t i = 0; i < text.size();) PutUtf16Le(out.data(), at, NextUtf8(text, i));
  }
  out[at++] = 0;
  out[at++] = 0;
  out.resize(at);
}

// Bytes of a line as wide text, for the registry's calls that take it.
std::wstring Widen(std::string_view text, bool ansi) {
  return ansi ? Windows1252ToWide(text) : Utf8ToWide(text);
}

// Bytes of a line as an error quotes them, in UTF-8.
std::string QuoteUtf8(std::string_view text, bool ansi) {
  return Excerpt(ansi ? WideToUtf8(Windows1252ToWide(text)) : std::string(text));
}

// A quoted string starting at s[pos] == '"'. Only \\ and \" are escapes; a
// backslash before anything else is kept as written. Returns the position
// after the closing quote, or npos when the line ends first. Both escapes
// are ASCII, which no byte of a longer UTF-8 sequence is.
std::size_t ParseQuoted(std::string_view s, std::size_t pos, std::string& out) {
  out.clear();
  std::size_t i = pos + 1;
  while (true) {
    // The bytes up to the next quote or backslash go in one piece.
    std::size_t stop = i;
    while (stop < s.size() && s[stop] != '"' && s[stop] != '\\') ++stop;
    out.append(s.data() + i, stop - i);
    if (stop == s.size()) return std::string_view::npos;
    if (s[stop] == '"') return stop + 1;
    if (stop + 1 < s.size() && (s[stop + 1] == '\\' || s[stop + 1] == '"')) {
      out += s[stop + 1];
      i = stop + 2;
    } else {
      out += '\\';
      i = stop + 1;
    }
  }
}

// The end of the quoted text at raw[at] == '"' when it is quoted as the
// export quotes: printable ASCII, with '\\' only before '\\' or '"'. npos
// when it is not (or may not be).
std::size_t ExportQuotedEnd(std::string_view raw, std::size_t at) {
  for (std::size_t i = at + 1; i < raw.size(); ++i) {
    const auto c = static_cast<unsigned char>(raw[i]);
    if (c == '"') return i + 1;
    if (c < 0x20 || c >= 0x7F) return std::string_view::npos;
    if (c == '\\') {
      if (i + 1 >= raw.size() || (raw[i + 1] != '\\' && raw[i + 1] != '"'))
        return std::string_view::npos;
      ++i;
    }
  }
  return std::string_view::npos;
}

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Whether a value line is surely what the export writes for the value it
// set, judged from its text alone: a plain string or a dword written the
// export's way. False says only that it takes a closer look.
bool IsPlainlyExportForm(std::string_view raw, DWORD type) {
  std::size_t at = 0;
  if (raw.starts_with("@=")) {
    at = 2;
  } else {
    at = raw.starts_with('"') ? ExportQuotedEnd(raw, 0) : std::string_view::npos;
    // An empty name is written as @.
    if (at == std::string_view::npos || at == 2 || at >= raw.size() || raw[at] != '=') return false;
    ++at;
  }
  const std::string_view data = raw.substr(at);
  if (type == REG_SZ) return data.starts_with('"') && ExportQuotedEnd(data, 0) == data.size();
  if (type == REG_DWORD) {
    return data.size() == 14 && data.starts_with("dword:") &&
           std::all_of(data.begin() + 6, data.end(), IsLowerHex);
  }
  return false;
}

class RegTextParser {
 public:
  RegTextParser(RegLines& lines, const std::string& name, Registry& reg, ParseError* error)
      : reg_(reg), name_(name), error_(error), lines_(lines) {}

  // For a piece of a file after its header: the lines start at a key, and
  // the deletions, which reach keys and values of the pieces before, are
  // noted in `log` too.
  void StartAfterHeader(bool single_byte_strings, detail::RegPieceLog* log) {
    have_header_ = true;
    single_byte_strings_ = single_byte_strings;
    log_ = log;
  }
  // The lines are `whole` from offset `at` on, and `whole` stays with the
  // registry: note on each key whose text there is exactly what the export
  // writes where that text is.
  void NoteSourceOf(std::string_view whole, std::size_t at) {
    if (!lines_.OffsetsIntoText()) return;
    source_ = whole;
    source_at_ = at;
  }

  bool Run() {
    // Held for the whole text, so that setting each key and value takes
    // the lock again without waiting.
    std::lock_guard lock(detail::RegAccess::Mutex(reg_));
    RegLine raw;
    while (lines_.Next(raw)) {
      line_no_ = lines_.LineNo();
      const std::string_view line = Trim(raw.text);
      if (!have_header_) {
        if (line.empty()) continue;
        if (!ReadHeader(line)) return false;
        continue;
      }
      if (line.empty() || line.front() == ';') continue;
      const bool ok = line.front() == '[' ? KeyLine(line, raw.ansi) : ValueLine(line, raw);
      if (!ok) return false;
    }
    EndBlock();
    if (!have_header_)
      return Fail("empty file: missing \"Windows Registry Editor Version 5.00\" header");
    return true;
  }

 private:
  bool Fail(std::string message) {
    *error_ = ParseError{name_, line_no_, "", std::move(message)};
    return false;
  }

  bool ReadHeader(std::string_view line) {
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

  // A key line's bytes are UTF-8, or Windows-1252 when `ansi`.
  bool KeyLine(std::string_view line, bool ansi) {
    if (line.size() < 2 || line.back() != ']') return Fail("key line without closing ']'");
    std::string_view path = line.substr(1, line.size() - 2);
    const bool remove = !path.empty() && path.front() == '-';
    if (remove) path.remove_prefix(1);
    const std::size_t sep = path.find('\\');
    const std::string_view root_name = path.substr(0, sep);
    const auto root = ParseRootKey(root_name);
    if (!root) return Fail("unknown root key '" + QuoteUtf8(root_name, ansi) + "'");
    const std::string_view subkey =
        sep == std::string_view::npos ? std::string_view{} : path.substr(sep + 1);
    if (sep != std::string_view::npos && subkey.empty()) return BadKeyName(path, ansi);
    EndBlock();
    if (key_) detail::RegAccess::TrimValues(reg_, key_);
    key_.Close();
    if (remove) {
      EndBlock();
      last_path_.clear();
      if (subkey.empty()) return Fail("a root key cannot be deleted");
      std::wstring wide = Widen(subkey, ansi);
      const LONG rc = reg_.DeleteKey(reg_.Root(*root), wide);
      if (rc == ERROR_INVALID_PARAMETER) return BadKeyName(path, ansi);
      if (log_ != nullptr) log_->deleted_keys.emplace_back(*root, std::move(wide));
      return true;
    }
    if (!CreateKey(path, ansi, *root, subkey)) return BadKeyName(path, ansi);
    StartBlock();
    return true;
  }

  // The text of the key just opened, from the '\n' before its line, if
  // it can be what the export writes.
  void StartBlock() {
    block_ = Block{};
    if (source_.empty()) return;
    detail::RegNode* node = detail::RegAccess::Node(key_);
    const bool fresh = node->value_count == 0 && !node->HasSource();
    node->DropSource();  // a key given twice is written from its values
    const std::size_t begin = source_at_ + lines_.LineBegin();
    const std::size_t end = source_at_ + lines_.LineEnd();
    if (!fresh || !lines_.LineHasEnd() || begin == 0 || source_[begin - 1] != '\n' ||
        source_[begin] != '[' || source_[end - 1] != ']') {
      return;
    }
    block_ = Block{node, begin - 1, end + 1, 0, true};
  }

  // Whether the value just set, whose text started at line offset
  // `line_begin`, leaves the key's text what the export writes.
  void NoteValue(std::size_t line_begin, bool narrow, DWORD type,
                 const std::vector<std::uint8_t>& bytes) {
    if (!block_.exact) return;
    const std::size_t begin = source_at_ + line_begin;
    const std::size_t end = source_at_ + lines_.LineEnd();
    ++block_.values;
    block_.exact =
        begin == block_.end && lines_.LineHasEnd() && block_.node->value_count == block_.values;
    if (!block_.exact) return;
    const std::string_view text = source_.substr(begin, end - begin);
    if (!IsPlainlyExportForm(text, type)) {
      expected_.clear();
      if (narrow) {
        detail::AppendRegValue(expected_, name_buffer_, type, bytes.data(), bytes.size());
      } else {
        detail::AppendRegValue(expected_, wide_name_, type, bytes.data(), bytes.size());
      }
      block_.exact = text == expected_;
    }
    block_.end = end + 1;
  }

  void EndBlock() {
    if (block_.exact && block_.node->value_count == block_.values) {
      block_.node->source_at = static_cast<std::uint32_t>(block_.begin);
      block_.node->source_size = static_cast<std::uint32_t>(block_.end - block_.begin);
    }
    block_ = Block{};
  }

  // Files list a key's subkeys right after it, so a key below the one
  // before is made from that one rather than from the root ("[A\]" right
  // after "[A]" is A again). Equal bytes are equal names only within one
  // encoding; after a line in the other the paths compare as characters.
  bool CreateKey(std::string_view path, bool ansi, RootKey root, std::string_view subkey) {
    if (!last_path_.empty() && ansi != last_path_ansi_) {
      return CreateKeyAfterOtherEncoding(path, ansi, root, subkey);
    }
    const bool below_last = !last_path_.empty() && path.size() > last_path_.size() &&
                            path[last_path_.size()] == '\\' && path.starts_with(last_path_);
    const RegKey parent = below_last ? last_key_ : reg_.Root(root);
    const std::string_view rest = below_last ? path.substr(last_path_.size() + 1) : subkey;
    const LONG rc = IsAsciiText(rest) ? detail::RegAccess::CreateKeyLatin1(reg_, parent, rest, key_)
                                      : reg_.CreateKey(parent, Widen(rest, ansi), key_);
    return NoteCreated(rc, path, ansi);
  }

  bool CreateKeyAfterOtherEncoding(std::string_view path, bool ansi, RootKey root,
                                   std::string_view subkey) {
    const std::wstring wide = Widen(path, ansi);
    const std::wstring last = Widen(last_path_, last_path_ansi_);
    const bool below_last =
        wide.size() > last.size() && wide[last.size()] == L'\\' && wide.starts_with(last);
    const LONG rc =
        below_last
            ? reg_.CreateKey(last_key_, std::wstring_view(wide).substr(last.size() + 1), key_)
            : reg_.CreateKey(root, Widen(subkey, ansi), key_);
    return NoteCreated(rc, path, ansi);
  }

  // Keeps the key just made, and its path, for the key line after.
  bool NoteCreated(LONG rc, std::string_view path, bool ansi) {
    if (rc != ERROR_SUCCESS) {
      last_path_.clear();
      return false;
    }
    last_path_.assign(path);
    last_path_ansi_ = ansi;
    last_key_ = key_;
    return true;
  }

  bool BadKeyName(std::string_view path, bool ansi) {
    return Fail("invalid key name '" + QuoteUtf8(path, ansi) +
                "' (empty part, control character, part over 255 characters or over 512 levels)");
  }

  bool ValueLine(std::string_view line, const RegLine& raw) {
    const std::size_t line_begin = lines_.LineBegin();
    std::string& name = name_buffer_;
    name.clear();
    std::size_t pos = 0;
    if (line.front() == '@') {
      pos = 1;
    } else if (line.front() == '"') {
      pos = ParseQuoted(line, 0, name);
      if (pos == std::string_view::npos) return Fail("unterminated value name");
    } else {
      return Fail("expected a [key] or a value");
    }
    if (!key_) return Fail("value outside a key");
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] != '=') return Fail("expected '=' after the value name");
    // The name goes to the registry as its bytes when they are ASCII.
    const bool narrow = raw.ascii;
    const bool ansi = raw.ansi;
    if (!narrow) wide_name_ = Widen(name, ansi);
    const std::string_view data = Trim(line.substr(pos + 1));
    if (data == "-") {
      block_.exact = false;
      if (narrow) wide_name_ = Widen(name, ansi);
      reg_.DeleteValue(key_, wide_name_);  // deleting a missing value is fine
      if (log_ != nullptr) log_->deleted_values.emplace(detail::RegAccess::Node(key_), wide_name_);
      return true;
    }
    DWORD type = REG_NONE;
    std::vector<std::uint8_t>& bytes = data_buffer_;
    // The line's text is gone once a hex list reads its continuation lines.
    if (!ReadData(data, raw, type, bytes)) return false;
    const LONG rc = narrow ? detail::RegAccess::SetValueLatin1(reg_, key_, name, type, bytes)
                           : reg_.SetValue(key_, wide_name_, type, bytes.data(),
                                           static_cast<DWORD>(bytes.size()));
    if (rc != ERROR_SUCCESS) {
      return Fail("invalid value name \"" + QuoteUtf8(name, ansi) +
                  "\" (control character or over 255 characters)");
    }
    NoteValue(line_begin, narrow, type, bytes);
    return true;
  }

  bool ReadData(std::string_view data, const RegLine& raw, DWORD& type,
                std::vector<std::uint8_t>& bytes) {
    if (!data.empty() && data.front() == '"') {
      std::string& text = text_buffer_;
      const std::size_t end = ParseQuoted(data, 0, text);
      if (end == std::string_view::npos) return Fail("unterminated string");
      if (!Trim(data.substr(end)).empty()) return Fail("unexpected text after the string");
      type = REG_SZ;
      EncodeUtf16Le(text, raw, bytes);
      return true;
    }
    if (StartsWithNoCase(data, "dword:")) {
      auto v = ParseHexNumber(Trim(data.substr(6)), 8);
      if (!v) return Fail("bad dword value (expected up to 8 hex digits)");
      type = REG_DWORD;
      bytes = {static_cast<std::uint8_t>(*v), static_cast<std::uint8_t>(*v >> 8),
               static_cast<std::uint8_t>(*v >> 16), static_cast<std::uint8_t>(*v >> 24)};
      return true;
    }
    if (StartsWithNoCase(data, "hex")) return ReadHex(data.substr(3), type, bytes);
    return Fail("unrecognised value data");
  }

  // After "hex": ":" for binary or "(N):" with N in hex, then the byte list,
  // which may continue over lines ending in '\'. A byte list is ASCII, so
  // the encoding of its lines does not matter.
  bool ReadHex(std::string_view rest, DWORD& type, std::vector<std::uint8_t>& bytes) {
    type = REG_BINARY;
    if (!rest.empty() && rest.front() == '(') {
      const std::size_t close = rest.find(')');
      auto n = close == std::string_view::npos ? std::nullopt
                                               : ParseHexNumber(rest.substr(1, close - 1), 8);
      if (!n) return Fail("bad hex(N) type");
      type = *n;
      rest.remove_prefix(close + 1);
    }
    if (rest.empty() || rest.front() != ':') return Fail("expected ':' after hex");
    std::string& list = text_buffer_;
    list.assign(Trim(rest.substr(1)));
    RegLine next;
    while (!list.empty() && list.back() == '\\') {
      list.pop_back();
      if (!lines_.Next(next)) return Fail("continuation line missing at end of file");
      list += Trim(next.text);
    }
    if (!ParseHexList(list, bytes)) {
      return Fail("bad hex data (expected comma-separated two-digit hex bytes)");
    }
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
  // A key's lines in the source, while they are what the export writes.
  struct Block {
    detail::RegNode* node = nullptr;
    std::size_t begin = 0;  // the '\n' before "[path]"
    std::size_t end = 0;    // after the '\n' of its last line so far
    std::uint32_t values = 0;
    bool exact = false;
  };

  RegLines& lines_;
  detail::RegPieceLog* log_ = nullptr;
  std::string_view source_;
  std::size_t source_at_ = 0;
  Block block_;
  std::string expected_;
  int line_no_ = 0;
  bool have_header_ = false;
  bool single_byte_strings_ = false;
  RegKey key_;
  std::string last_path_;  // of last_key_, as the file wrote it
  bool last_path_ansi_ = false;
  RegKey last_key_;
  // Reused from line to line.
  std::string name_buffer_;
  std::wstring wide_name_;  // the name, for a line beyond ASCII
  std::string text_buffer_;
  std::vector<std::uint8_t> data_buffer_;
};

}  // namespace

namespace {

// Pieces are cut only where a file is large, and into at most this many.
constexpr std::size_t kMaxPieces = 8;
// How far back a cut looks for the line before it.
constexpr std::size_t kMaxLookBack = 1 << 16;

bool IsBlankByte(char c) { return c == ' ' || c == '\t'; }

// The line [begin, end) as the parser compares it: one '\r' and the
// blanks around it gone.
std::string_view TrimmedLine(std::string_view bytes, std::size_t begin, std::size_t end) {
  if (end > begin && bytes[end - 1] == '\r') --end;
  while (end > begin && IsBlankByte(bytes[end - 1])) --end;
  while (begin < end && IsBlankByte(bytes[begin])) ++begin;
  return bytes.substr(begin, end - begin);
}

// Whether the line starting at `at` is read as a line of its own: the
// nearest line before it that is not blank does not end in '\', so it
// cannot be the continuation of a hex list.
bool StartsOwnLine(std::string_view bytes, std::size_t at, std::size_t floor) {
  std::size_t end = at - 1;  // the '\n' ending the line before
  while (end > floor && at - end < kMaxLookBack) {
    std::size_t begin = bytes.rfind('\n', end - 1);
    begin = begin == std::string_view::npos || begin < floor ? floor : begin + 1;
    const std::string_view line = TrimmedLine(bytes, begin, end);
    if (!line.empty()) return line.back() != '\\';
    if (begin == floor) return true;
    end = begin - 1;
  }
  return end <= floor;
}

// Whether the line at `at` ends in "\]": a key line read only right after
// the key it names again, so no piece may start with it.
bool EndsInSeparator(std::string_view bytes, std::size_t at) {
  const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
  return TrimmedLine(bytes, at, end).ends_with("\\]");
}

// Where the text after its header starts, and whether the header is the
// REGEDIT4 one; nullopt for text the pieces are not for (UTF-16, or no
// header: the single parse says what is wrong).
std::optional<std::pair<std::size_t, bool>> FindBody(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return std::nullopt;
  std::size_t begin = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (begin < bytes.size()) {
    std::size_t end = bytes.find('\n', begin);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = TrimmedLine(bytes, begin, end);
    if (!line.empty()) {
      if (line == "Windows Registry Editor Version 5.00") return std::pair{end + 1, false};
      if (line == "REGEDIT4") return std::pair{end + 1, true};
      return std::nullopt;
    }
    begin = end + 1;
  }
  return std::nullopt;
}

// The offsets where pieces after the first start: each a '[' at the start
// of a line that is read as a line of its own, and the same at the start
// of a piece as after the lines before it.
std::vector<std::size_t> FindCuts(std::string_view bytes, std::size_t body, std::size_t pieces) {
  std::vector<std::size_t> cuts;
  std::size_t from = body;
  for (std::size_t k = 1; k < pieces; ++k) {
    std::size_t at = std::max(from, body + (bytes.size() - body) / pieces * k);
    while (true) {
      at = bytes.find("\n[", at == 0 ? 0 : at - 1);
      if (at == std::string_view::npos) return cuts;
      ++at;  // the '['
      if (at > from && StartsOwnLine(bytes, at, body) && !EndsInSeparator(bytes, at)) break;
      ++at;
    }
    cuts.push_back(at);
    from = at + 1;
  }
  return cuts;
}

struct Piece {
  std::string_view text;
  std::unique_ptr<Registry> reg;
  detail::RegPieceLog log;
  RegTextEncoding encoding;
  bool beyond_ascii = false;
  bool ok = false;
};

void ParsePiece(Piece& piece, const std::string& name, bool single_byte_strings,
                std::string_view source) {
  RegLines lines(piece.text, piece.encoding);
  ParseError error;
  RegTextParser parser(lines, name, *piece.reg, &error);
  parser.StartAfterHeader(single_byte_strings, &piece.log);
  if (!source.empty())
    parser.NoteSourceOf(source, static_cast<std::size_t>(piece.text.data() - source.data()));
  piece.ok = parser.Run();
  lines.ClassifyRest();
  piece.beyond_ascii = lines.BeyondAscii();
}

// Puts `piece` after what `reg` holds, as if its text had followed.
void MergePiece(Registry& reg, Piece& piece) {
  for (const auto& [root, subkey] : piece.log.deleted_keys) reg.DeleteKey(reg.Root(root), subkey);
  detail::RegStore& store = detail::RegAccess::Store(reg);
  const auto& deleted_values = piece.log.deleted_values;
  store.MergeFrom(detail::RegAccess::Store(*piece.reg),
                  [&](detail::RegNode* into, const detail::RegNode* from) {
                    if (deleted_values.empty()) return;
                    auto [first, last] = deleted_values.equal_range(from);
                    for (auto it = first; it != last; ++it) store.DeleteValue(into, it->second);
                  });
}

// The encoding of the whole text from that of its first piece (as read
// from the start of the file) and the others.
void CombineEncodings(RegTextEncoding& whole, bool beyond_ascii, const std::vector<Piece>& pieces,
                      std::string_view bytes) {
  for (const Piece& piece : pieces) {
    beyond_ascii = beyond_ascii || piece.beyond_ascii;
    if (piece.encoding.ansi_lines == 0) continue;
    if (whole.ansi_lines == 0) {
      const auto start = static_cast<std::size_t>(piece.text.data() - bytes.data());
      const auto lines_before = std::count(bytes.begin(), bytes.begin() + start, '\n');
      whole.first_ansi_line = static_cast<int>(lines_before) + piece.encoding.first_ansi_line;
    }
    whole.ansi_lines += piece.encoding.ansi_lines;
  }
  SettleEncoding(whole, beyond_ascii);
}

}  // namespace

bool ParseRegTextInPieces(std::string_view bytes, const std::string& name, Registry& reg,
                          ParseError* error, RegTextEncoding* encoding, std::size_t piece_bytes,
                          bool bytes_stay) {
  const std::string_view source = bytes_stay ? bytes : std::string_view{};
  RegTextEncoding local;
  RegTextEncoding& whole = encoding != nullptr ? *encoding : local;
  const std::size_t wanted =
      std::min(kMaxPieces, bytes.size() / std::max<std::size_t>(piece_bytes, 1));
  const auto body = wanted > 1 ? FindBody(bytes) : std::nullopt;
  const std::vector<std::size_t> cuts =
      body ? FindCuts(bytes, body->first, wanted) : std::vector<std::size_t>{};
  if (cuts.empty()) {
    RegLines lines(bytes, whole);
    ParseError local_error;
    RegTextParser parser(lines, name, reg, error != nullptr ? error : &local_error);
    parser.NoteSourceOf(source, 0);
    const bool ok = parser.Run();
    lines.Finish();
    return ok;
  }

  std::vector<Piece> pieces(cuts.size());
  std::vector<std::thread> threads;
  std::vector<Piece*> without_thread;  // when no more threads could be started
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    const std::size_t end = k + 1 < cuts.size() ? cuts[k + 1] : bytes.size();
    pieces[k].text = bytes.substr(cuts[k], end - cuts[k]);
    pieces[k].reg = std::make_unique<Registry>();
    try {
      threads.emplace_back(ParsePiece, std::ref(pieces[k]), std::cref(name), body->second, source);
    } catch (const std::system_error&) {
      without_thread.push_back(&pieces[k]);
    }
  }
  // The first piece, with the header, goes straight into `reg`.
  RegLines lines(bytes.substr(0, cuts[0]), whole);
  ParseError first_error;
  RegTextParser first(lines, name, reg, &first_error);
  first.NoteSourceOf(source, 0);
  bool ok = first.Run();
  lines.ClassifyRest();
  for (Piece* piece : without_thread) ParsePiece(*piece, name, body->second, source);
  for (auto& thread : threads) thread.join();

  ok = ok && std::all_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.ok; });
  if (!ok) {
    // The single parse of the whole text says which error comes first.
    Registry scratch;
    ParseError local_error;
    ParseRegText(bytes, name, scratch, error != nullptr ? error : &local_error, encoding);
    return false;
  }
  for (Piece& piece : pieces) MergePiece(reg, piece);
  CombineEncodings(whole, lines.BeyondAscii(), pieces, bytes);
  return true;
}

bool ParseRegText(std::string_view bytes, const std::string& name, Registry& reg, ParseError* error,
                  RegTextEncoding* encoding) {
  RegTextEncoding local;
  RegLines lines(bytes, encoding != nullptr ? *encoding : local);
  const bool ok = RegTextParser(lines, name, reg, error).Run();
  lines.Finish();
  return ok;
}

bool ParseRegFile(int fd, std::uint64_t max_bytes, const std::string& name, Registry& reg,
                  ParseError* error, RegTextEncoding* encoding) {
  RegTextEncoding local;
  RegLines lines(fd, max_bytes, encoding != nullptr ? *encoding : local);
  bool ok = RegTextParser(lines, name, reg, error).Run();
  lines.Finish();
  // A file cut short by a failed read may still parse, or fail for its end:
  // either way the read is what went wrong.
  if (!lines.ReadError().empty()) {
    *error = ParseError{name, 0, "", lines.ReadError()};
    ok = false;
  }
  return ok;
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

std::string WriteRegText(const Registry& reg) { return reg.ExportText(); }

std::string WriteRegText(const Registry& reg, const RegKey& key, const std::wstring& path) {
  return reg.ExportText(key, path);
}

std::string FormatRegValue(const RegValue& value) {
  std::string out;
  detail::AppendRegValue(out, value.name, value.type, value.data.data(), value.data.size());
  return out;
}

}  // namespace ce
