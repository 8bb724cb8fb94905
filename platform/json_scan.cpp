/*
 * Turns JSON text into a read-only tree in one pass. Read winds the arena back and runs a Parse,
 * whose loop pulls one token at a time from Scan into last_ and keeps open containers on an
 * explicit stack instead of recursing. Finished children wait on shared stacks until their
 * container closes, then move as one contiguous run into the arena. Strings point into the text
 * or, if they held escapes, into the arena, so both must outlive the tree. A failure is recorded
 * in the result and ends the loop by returning false.
 */
#include "platform/json_scan.h"

#include <locale.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ce {

// ---- values ---------------------------------------------------------------

JsonValue::JsonValue(JsonKind kind, std::size_t count)
    : kind_(kind), count_(static_cast<std::uint32_t>(count)) {}

JsonValue JsonValue::OfBoolean(bool value) {
  JsonValue v(JsonKind::kBool);
  v.payload_.boolean = value;
  return v;
}

JsonValue JsonValue::OfUnsigned(std::uint64_t value) {
  JsonValue v(JsonKind::kUnsigned);
  v.payload_.unsigned_number = value;
  return v;
}

JsonValue JsonValue::OfSigned(std::int64_t value) {
  JsonValue v(JsonKind::kSigned);
  v.payload_.signed_number = value;
  return v;
}

JsonValue JsonValue::OfFloat(double value) {
  JsonValue v(JsonKind::kFloat);
  v.payload_.float_number = value;
  return v;
}

// Keeps only the pointer and the length, so the bytes must outlive the value.
JsonValue JsonValue::OfString(std::string_view text) {
  JsonValue v(JsonKind::kString, text.size());
  v.payload_.chars = text.data();
  return v;
}

// The elements are not copied: they must be contiguous and outlive the value. CloseArray passes a
// run it has just placed in the arena; an empty array has a null pointer and a count of 0.
JsonValue JsonValue::OfArray(const JsonValue* elements, std::size_t count) {
  JsonValue v(JsonKind::kArray, count);
  v.payload_.elements = elements;
  return v;
}

// Takes the members as they are. They must already be sorted bytewise with each key once, because
// Find searches larger objects by halves; CloseObject sees to both.
JsonValue JsonValue::OfObject(const JsonMember* members, std::size_t count) {
  JsonValue v(JsonKind::kObject, count);
  v.payload_.members = members;
  return v;
}

// The kind is checked first because the payload is a union: for another kind the pointer would be
// read from unrelated bits. A value that is no array gives an empty span.
std::span<const JsonValue> JsonValue::Elements() const {
  if (!IsArray()) return {};
  return {payload_.elements, count_};
}

std::span<const JsonMember> JsonValue::Members() const {
  if (!IsObject()) return {};
  return {payload_.members, count_};
}

// Gives null both for a missing key and for a value that is no object, since Members is then
// empty. The result points into the tree and lives as long as it does.
const JsonValue* JsonValue::Find(std::string_view key) const {
  const auto members = Members();
  if (members.size() <= 16) {  // most objects: a scan that compares lengths first is quicker
    for (const JsonMember& m : members) {
      // The sizes are equal by the time the first bytes are compared, so testing key for emptiness
      // also keeps m.key[0] from being read on an empty key.
      if (m.key.size() == key.size() && (key.empty() || m.key[0] == key[0]) && m.key == key) {
        return &m.value;
      }
    }
    return nullptr;
  }
  // Relies on the bytewise order that KeyLess gave the members; string_view's < compares bytes as
  // unsigned too, so the two orders agree.
  const auto it =
      std::lower_bound(members.begin(), members.end(), key,
                       [](const JsonMember& m, std::string_view k) { return m.key < k; });
  return it != members.end() && it->key == key ? &it->value : nullptr;
}

const JsonValue& JsonValue::operator[](std::string_view key) const {
  // One shared null for all misses. As it is static the returned reference stays valid, and
  // lookups can be chained through absent keys, each step finding null again.
  static const JsonValue null = JsonValue::Null();
  const JsonValue* found = Find(key);
  return found ? *found : null;
}

const char* JsonValue::TypeName() const {
  switch (kind_) {
    case JsonKind::kNull:
      return "null";
    case JsonKind::kBool:
      return "boolean";
    case JsonKind::kUnsigned:
    case JsonKind::kSigned:
    case JsonKind::kFloat:
      return "number";
    case JsonKind::kString:
      return "string";
    case JsonKind::kArray:
      return "array";
    case JsonKind::kObject:
      return "object";
  }
  return "null";
}

// ---- arena ----------------------------------------------------------------

// Bump allocation in blocks that are kept for reuse when the arena is wound
// back (a streamed element's tree is dropped as soon as it is handed over).
class JsonReader::Arena {
 public:
  // A point to wind back to. Blocks before it and the first `used` bytes of its own block stay
  // untouched; what was allocated later may be overwritten.
  struct Mark {
    std::size_t block = 0;
    std::size_t used = 0;
  };

  // Returns raw memory aligned for any ordinary type. Addresses stay valid when more blocks are
  // added, because blocks_ moves the owning pointers and not the bytes. No destructor is run on
  // what is placed here, so it must not own anything.
  void* Allocate(std::size_t bytes) {
    // Rounds up to the next multiple of kAlign, which must be a power of two for the mask to work:
    // with an alignment of 16, 20 becomes (20 + 15) & ~15 = 32.
    used_ = (used_ + kAlign - 1) & ~(kAlign - 1);
    if (blocks_.empty() || used_ + bytes > blocks_[current_].size) NextBlock(bytes);
    void* at = blocks_[current_].data.get() + used_;
    used_ += bytes;
    return at;
  }

  template <typename T>
  T* Copy(const T* from, std::size_t count) {
    // An empty run takes no space and is null; callers pair the pointer with a count of 0.
    if (count == 0) return nullptr;
    T* to = static_cast<T*>(Allocate(count * sizeof(T)));
    std::uninitialized_copy_n(from, count, to);
    return to;
  }

  Mark Position() const { return {current_, used_}; }
  // Only moves the position back: the blocks stay allocated, and NextBlock walks through them
  // again before it adds new ones.
  void Release(Mark mark) {
    current_ = mark.block;
    used_ = mark.used;
  }
  void Clear() { Release({}); }

 private:
  static constexpr std::size_t kAlign = alignof(std::max_align_t);
  // Blocks start small and double up to kBlockBytes, so that a small
  // document does not hold a large block it never fills.
  static constexpr std::size_t kFirstBlockBytes = std::size_t{16} * 1024;
  static constexpr std::size_t kBlockBytes = std::size_t{256} * 1024;

  struct Block {
    std::unique_ptr<std::byte[]> data;
    std::size_t size = 0;
  };

  // Moves on to a block with at least `bytes` of room, leaving the tail of the current one unused.
  // A kept block is reused if it is large enough; otherwise a new one is put in front of it, so
  // the kept block is still there for later. Blocks up to current_ keep their indices, which
  // earlier marks depend on.
  void NextBlock(std::size_t bytes) {
    const std::size_t next = blocks_.empty() ? 0 : current_ + 1;
    if (next >= blocks_.size() || blocks_[next].size < bytes) {
      // The size follows the number of blocks held: 16 KiB for the first, then 32, 64, 128 and
      // from the fifth on 256 KiB. A single larger request gets a block of exactly its own size.
      const std::size_t room =
          std::min(kBlockBytes, kFirstBlockBytes << std::min<std::size_t>(blocks_.size(), 4));
      const std::size_t size = std::max(room, bytes);
      blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(next),
                     Block{std::make_unique_for_overwrite<std::byte[]>(size), size});
    }
    current_ = next;
    used_ = 0;
  }

  std::vector<Block> blocks_;
  std::size_t current_ = 0;
  std::size_t used_ = 0;
};

// ---- lexer and parser -----------------------------------------------------

namespace {

// Scan never returns kLiteralOrValue; it serves only as the expectation in an error message.
// kUninitialized is the state before the first scan and, passed to SyntaxError, means that no
// expectation is named.
enum class Token : std::uint8_t {
  kUninitialized,
  kTrue,
  kFalse,
  kNull,
  kString,
  kUnsigned,
  kSigned,
  kFloat,
  kBeginArray,
  kBeginObject,
  kEndArray,
  kEndObject,
  kNameSeparator,
  kValueSeparator,
  kParseError,
  kEndOfInput,
  kLiteralOrValue,
};

// These names go straight into the messages SyntaxError builds, so changing one changes the error
// text callers see. The three number kinds share one name.
const char* TokenName(Token token) {
  switch (token) {
    case Token::kUninitialized:
      return "<uninitialized>";
    case Token::kTrue:
      return "true literal";
    case Token::kFalse:
      return "false literal";
    case Token::kNull:
      return "null literal";
    case Token::kString:
      return "string literal";
    case Token::kUnsigned:
    case Token::kSigned:
    case Token::kFloat:
      return "number literal";
    case Token::kBeginArray:
      return "'['";
    case Token::kBeginObject:
      return "'{'";
    case Token::kEndArray:
      return "']'";
    case Token::kEndObject:
      return "'}'";
    case Token::kNameSeparator:
      return "':'";
    case Token::kValueSeparator:
      return "','";
    case Token::kParseError:
      return "<parse error>";
    case Token::kEndOfInput:
      return "end of input";
    case Token::kLiteralOrValue:
      return "'[', '{', or a literal";
  }
  return "unknown token";
}

// Bytes a string holds as they are: U+0020..U+007F but the quote and the
// backslash.
constexpr std::array<bool, 256> PlainStringBytes() {
  // Bytes from 0x80 up stay false so that they reach Utf8Sequence, and control bytes stay false so
  // that they are refused.
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return plain;
}
constexpr std::array<bool, 256> kPlainStringByte = PlainStringBytes();

constexpr bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// "invalid string: control character U+000A (LF) must be escaped to \u000A or \n".
std::string ControlCharacterMessage(unsigned char c) {
  // Indexed by the byte itself, so c must be below 0x20; ScanString checks that before it calls.
  static constexpr std::array<const char*, 32> kNames = {
      "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
      "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
      "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
  const char* shorthand = c == 0x08   ? " or \\b"
                          : c == 0x09 ? " or \\t"
                          : c == 0x0A ? " or \\n"
                          : c == 0x0C ? " or \\f"
                          : c == 0x0D ? " or \\r"
                                      : "";
  char buf[120];
  std::snprintf(buf, sizeof buf,
                "invalid string: control character U+%04X (%s) must be escaped to \\u%04X%s", c,
                kNames[c], c, shorthand);
  return buf;
}

// Expects a code point up to U+10FFFF that is no surrogate, which UnicodeEscape ensures. U+20AC,
// for example, takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// A number's text as C reads it, whatever the program's locale.
double ParseDouble(std::string_view digits) {
  // Created once and kept for the program's life. Under a locale with a decimal comma plain strtod
  // would stop at the point and read 1.5 as 1.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  // strtod_l needs a terminating NUL, and the view usually ends in the middle of the text. A
  // number too large for a double, such as 1e400, comes back infinite; ParseValue refuses it
  // there.
  const std::string terminated(digits);
  return strtod_l(terminated.c_str(), nullptr, c_locale);
}

}  // namespace

// One read of one text: a lexer that keeps the position and the bytes of the
// current token for errors, and the event loop that builds the tree.
class JsonReader::Parse {
 public:
  Parse(std::string_view text, const JsonScanHooks& hooks, std::size_t max_depth, Arena& arena)
      : text_(text), hooks_(hooks), max_depth_(max_depth), arena_(arena) {}

  // Reads the first token, since ParseValue starts from last_, then the one value, then demands
  // the end of the input: "1 2" fails on the second number. Call it once per Parse, because the
  // result is moved out.
  JsonScanResult Run() {
    last_ = Scan();
    if (ParseValue()) {
      Next();
      if (last_ != Token::kEndOfInput) SyntaxError(Token::kEndOfInput, "value");
    }
    if (result_.failure != JsonScanResult::Failure::kNone) {
      // Repeats found before the failure are dropped, so a failed result carries the failure
      // alone.
      result_.duplicates.clear();
      return std::move(result_);
    }
    // Repeats are recorded as objects close, inner objects first and by key within one object, so
    // they have to be put back into the order of the text.
    std::stable_sort(
        result_.duplicates.begin(), result_.duplicates.end(),
        [](const JsonDuplicateKey& a, const JsonDuplicateKey& b) { return a.offset < b.offset; });
    // root_ dies with this Parse, so the caller gets a copy that lives in the arena with the rest
    // of the tree.
    result_.root = arena_.Copy(&root_, 1);
    return std::move(result_);
  }

 private:
  // A member waiting for its object to close, with the offset of its key's opening quote, which is
  // needed if the key turns out to be a repeat.
  struct PendingMember {
    JsonMember member;
    std::size_t offset = 0;
  };

  // An open array or object.
  struct Frame {
    bool array = false;
    bool streamed = false;
    std::size_t first = 0;  // its children's start in values_ or members_
    std::size_t count = 0;  // elements read so far (arrays)
    std::string_view key;   // the member being read (objects)
    std::size_t key_offset = 0;
    Arena::Mark mark;  // streamed arrays: where each element's tree starts
  };

  // ---- lexer ----

  Token Next() { return last_ = Scan(); }

  // Reads one token and leaves pos_ just after it. Strings and numbers also leave their value in
  // str_, unsigned_, signed_ or float_, valid only until the next token of that kind. On
  // kParseError, error_ holds the reason.
  Token Scan() {
    if (!started_) {
      started_ = true;
      if (!SkipByteOrderMark()) {
        error_ = "invalid BOM; must be 0xEF 0xBB 0xBF if given";
        return Token::kParseError;
      }
    }
    SkipWhitespace();
    if (pos_ >= text_.size()) return Token::kEndOfInput;
    switch (text_[pos_++]) {
      case '[':
        return Token::kBeginArray;
      case ']':
        return Token::kEndArray;
      case '{':
        return Token::kBeginObject;
      case '}':
        return Token::kEndObject;
      case ':':
        return Token::kNameSeparator;
      case ',':
        return Token::kValueSeparator;
      case 't':
        return ScanLiteral("true", Token::kTrue);
      case 'f':
        return ScanLiteral("false", Token::kFalse);
      case 'n':
        return ScanLiteral("null", Token::kNull);
      case '"':
        return ScanString();
      case '-':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        return ScanNumber();
      case '\0':  // the library the writers use stops at a NUL as at the end
        return Token::kEndOfInput;
      default:
        error_ = "invalid literal";
        return Token::kParseError;
    }
  }

  // Indented text has long runs of spaces: those go eight at a time.
  void SkipWhitespace() {
    static constexpr std::uint64_t kEightSpaces = 0x2020202020202020ull;
    const std::size_t size = text_.size();
    // One whitespace byte has to match before the wide test is tried, so compact text pays little.
    // A newline and ten spaces go as the newline, eight spaces at once, then two singly.
    while (pos_ < size && IsWhitespace(text_[pos_])) {
      ++pos_;
      std::uint64_t eight = 0;
      while (pos_ + 8 <= size &&
             (std::memcpy(&eight, text_.data() + pos_, 8), eight == kEightSpaces)) {
        pos_ += 8;
      }
    }
  }

  // The next byte, consumed, or -1 at the end.
  int Get() {
    if (pos_ >= text_.size()) return -1;
    return static_cast<unsigned char>(text_[pos_++]);
  }
  int Peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; }

  bool SkipByteOrderMark() {
    // Without a first 0xEF there is no mark and nothing is consumed. With it, the other two bytes
    // must follow in order, and a partial mark is an error.
    if (Peek() != 0xEF) return true;
    ++pos_;
    return Get() == 0xBB && Get() == 0xBF;
  }

  // The first letter was consumed by Scan, so matching starts at index 1. The byte that does not
  // match is consumed too and so counts in the reported position. What follows a complete literal
  // is left for the next token.
  Token ScanLiteral(std::string_view literal, Token token) {
    for (std::size_t i = 1; i < literal.size(); ++i) {
      if (Get() != literal[i]) {
        error_ = "invalid literal";
        return Token::kParseError;
      }
    }
    return token;
  }

  Token StringError(const char* message) {
    error_ = message;
    return Token::kParseError;
  }

  // Four hex digits after "\u", or -1.
  int Codepoint() {
    int value = 0;
    for (int i = 0; i < 4; ++i) {
      const int c = Get();
      int digit = 0;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else {
        return -1;
      }
      value = value * 16 + digit;
    }
    return value;
  }

  // After a backslash: appends what the escape stands for.
  bool Escape() {
    const int c = Get();
    switch (c) {
      case '"':
      case '\\':
      case '/':
        buffer_.push_back(static_cast<char>(c));
        return true;
      case 'b':
        buffer_.push_back('\b');
        return true;
      case 'f':
        buffer_.push_back('\f');
        return true;
      case 'n':
        buffer_.push_back('\n');
        return true;
      case 'r':
        buffer_.push_back('\r');
        return true;
      case 't':
        buffer_.push_back('\t');
        return true;
      case 'u':
        return UnicodeEscape();
      default:
        error_ = "invalid string: forbidden character after backslash";
        return false;
    }
  }

  // Decodes one escape, or two when the first is a high surrogate, and appends UTF-8 to buffer_. A
  // surrogate without its partner is refused, so no surrogate gets into the decoded text.
  bool UnicodeEscape() {
    static constexpr const char* kNeedsHex =
        "invalid string: '\\u' must be followed by 4 hex digits";
    const int first = Codepoint();
    if (first < 0) {
      error_ = kNeedsHex;
      return false;
    }
    std::uint32_t cp = static_cast<std::uint32_t>(first);
    if (first >= 0xD800 && first <= 0xDBFF) {
      static constexpr const char* kNeedsLow =
          "invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF";
      if (Get() != '\\' || Get() != 'u') {
        error_ = kNeedsLow;
        return false;
      }
      const int second = Codepoint();
      if (second < 0) {
        error_ = kNeedsHex;
        return false;
      }
      if (second < 0xDC00 || second > 0xDFFF) {
        error_ = kNeedsLow;
        return false;
      }
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(second) - 0xDC00);
    } else if (first >= 0xDC00 && first <= 0xDFFF) {
      error_ = "invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF";
      return false;
    }
    AppendUtf8(buffer_, cp);
    return true;
  }

  // The continuation bytes of a UTF-8 sequence whose lead byte was read:
  // each in its range [low, high].
  bool Continuation(std::initializer_list<std::pair<int, int>> ranges) {
    for (const auto& [low, high] : ranges) {
      // At the end of the text Get gives -1, which is below each range, so a sequence cut short
      // fails here as well.
      const int c = Get();
      if (c < low || c > high) {
        error_ = "invalid string: ill-formed UTF-8 byte";
        return false;
      }
    }
    return true;
  }

  // The narrower second-byte ranges carry the rules: E0 and F0 exclude encodings longer than
  // needed, ED excludes surrogates, F4 excludes values above U+10FFFF. Leads C0, C1 and F5
  // upwards, and stray continuation bytes, match no case and are refused.
  bool Utf8Sequence(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return Continuation({{0x80, 0xBF}});
    if (lead == 0xE0) return Continuation({{0xA0, 0xBF}, {0x80, 0xBF}});
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
      return Continuation({{0x80, 0xBF}, {0x80, 0xBF}});
    }
    if (lead == 0xED) return Continuation({{0x80, 0x9F}, {0x80, 0xBF}});
    if (lead == 0xF0) return Continuation({{0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}});
    if (lead >= 0xF1 && lead <= 0xF3) {
      return Continuation({{0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}});
    }
    if (lead == 0xF4) return Continuation({{0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}});
    error_ = "invalid string: ill-formed UTF-8 byte";
    return false;
  }

  // Eight bytes at a time while none of them is a quote, a backslash, a
  // control byte or part of a UTF-8 sequence.
  void SkipPlainStringBytes() {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    const auto has_zero_byte = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
    const std::size_t size = text_.size();
    while (pos_ + 8 <= size) {
      std::uint64_t x = 0;
      std::memcpy(&x, text_.data() + pos_, 8);
      // Four tests on all eight bytes at once: high bit set, below 0x20, equal to the quote, equal
      // to the backslash. The last two XOR so that a match becomes a zero byte. Only whether
      // anything was flagged matters, not where, so byte order plays no part; the byte loop in
      // ScanString finds the spot.
      const std::uint64_t special = (x & kHighs) | ((x - kOnes * 0x20) & ~x & kHighs) |
                                    has_zero_byte(x ^ (kOnes * '"')) |
                                    has_zero_byte(x ^ (kOnes * '\\'));
      if (special) return;
      pos_ += 8;
    }
  }

  // After the opening quote. The text is str_: a view of the input when
  // there were no escapes, else of buffer_.
  Token ScanString() {
    token_start_ = pos_ - 1;
    const std::size_t begin = pos_;
    std::size_t run = begin;  // the raw bytes not yet copied into buffer_
    bool escaped = false;
    const char* const data = text_.data();
    const std::size_t size = text_.size();
    while (true) {
      SkipPlainStringBytes();
      while (pos_ < size && kPlainStringByte[static_cast<unsigned char>(data[pos_])]) ++pos_;
      if (pos_ >= size) return StringError("invalid string: missing closing quote");
      const auto c = static_cast<unsigned char>(data[pos_++]);
      if (c == '"') {
        if (!escaped) {
          str_ = text_.substr(begin, pos_ - 1 - begin);
        } else {
          buffer_.append(data + run, pos_ - 1 - run);
          str_ = buffer_;
        }
        return Token::kString;
      }
      if (c == '\\') {
        // Cleared only at the first escape of a string, since later ones add to what is already
        // decoded. This overwrites the previous escaped string, which is why KeptString must have
        // copied it by then.
        if (!escaped) buffer_.clear();
        escaped = true;
        buffer_.append(data + run, pos_ - 1 - run);
        if (!Escape()) return Token::kParseError;
        run = pos_;
        continue;
      }
      if (c < 0x20) {
        // The message is built at run time, so it is stored in a member: error_ is a bare pointer
        // and is read later by SyntaxError.
        error_storage_ = ControlCharacterMessage(c);
        error_ = error_storage_.c_str();
        return Token::kParseError;
      }
      if (!Utf8Sequence(c)) return Token::kParseError;
    }
  }

  Token NumberError(const char* message) {
    if (pos_ < text_.size()) ++pos_;  // the byte that did not fit was read
    error_ = message;
    return Token::kParseError;
  }

  void SkipDigits() {
    while (IsDigit(Peek())) ++pos_;
  }

  // After its first byte ('-' or a digit). The byte after the number is not
  // consumed.
  Token ScanNumber() {
    token_start_ = pos_ - 1;
    const std::size_t begin = pos_ - 1;
    bool is_float = false;
    int first = static_cast<unsigned char>(text_[begin]);
    if (first == '-') {
      if (!IsDigit(Peek())) return NumberError("invalid number; expected digit after '-'");
      first = Get();
    }
    // After a leading 0 no more digits are taken, so "01" yields the number 0 and then a second
    // number token, which the parser refuses.
    if (first != '0') SkipDigits();
    if (Peek() == '.') {
      ++pos_;
      is_float = true;
      if (!IsDigit(Peek())) return NumberError("invalid number; expected digit after '.'");
      SkipDigits();
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++pos_;
      is_float = true;
      if (Peek() == '+' || Peek() == '-') {
        ++pos_;
        if (!IsDigit(Peek()))
          return NumberError("invalid number; expected digit after exponent sign");
      } else if (!IsDigit(Peek())) {
        return NumberError("invalid number; expected '+', '-', or digit after exponent");
      }
      SkipDigits();
    }
    number_text_ = text_.substr(begin, pos_ - begin);
    // Whole numbers too large for 64 bits are not an error: they fall through and are read as
    // doubles.
    if (!is_float && WholeNumber(number_text_)) return number_kind_;
    number_kind_ = Token::kFloat;
    float_ = ParseDouble(number_text_);
    return Token::kFloat;
  }

  // Plain digits with an optional '-': false when 64 bits do not hold them.
  bool WholeNumber(std::string_view digits) {
    const bool negative = digits.front() == '-';
    if (negative) digits.remove_prefix(1);
    std::uint64_t value = 0;
    for (char d : digits) {
      const auto digit = static_cast<std::uint64_t>(d - '0');
      // Tests before multiplying, so value never wraps. With value 1844674407370955161 a further 5
      // is accepted and gives UINT64_MAX, while for a 6 the limit drops to 1844674407370955160 and
      // it is refused.
      if (value > (UINT64_MAX - digit) / 10) return false;
      value = value * 10 + digit;
    }
    if (!negative) {
      number_kind_ = Token::kUnsigned;
      unsigned_ = value;
      return true;
    }
    if (value > static_cast<std::uint64_t>(INT64_MAX) + 1) return false;
    number_kind_ = Token::kSigned;
    // Negating value - 1 first keeps each step within int64_t: for 9223372036854775808 that is
    // -INT64_MAX - 1 = INT64_MIN. Zero is taken apart because value - 1 would wrap.
    signed_ = value == 0 ? 0 : -static_cast<std::int64_t>(value - 1) - 1;
    return true;
  }

  // The bytes of the current token as far as read, control bytes spelled out.
  std::string TokenText() const {
    std::string out;
    const std::size_t end = std::min(pos_, text_.size());
    for (std::size_t i = token_start_; i < end; ++i) {
      const auto c = static_cast<unsigned char>(text_[i]);
      if (c <= 0x1F) {
        // Exactly fits eight characters such as <U+001F> and the terminating NUL.
        char buf[9];
        std::snprintf(buf, sizeof buf, "<U+%.4X>", c);
        out += buf;
      } else {
        out.push_back(static_cast<char>(c));
      }
    }
    return out;
  }

  // ---- errors ----

  bool SyntaxError(Token expected, const char* context) {
    std::string message = std::string("syntax error while parsing ") + context + " - ";
    if (last_ == Token::kParseError) {
      message += std::string(error_) + "; last read: '" + TokenText() + "'";
    } else {
      message += std::string("unexpected ") + TokenName(last_);
    }
    if (expected != Token::kUninitialized)
      message += std::string("; expected ") + TokenName(expected);
    result_.failure = JsonScanResult::Failure::kSyntax;
    result_.byte = std::min(pos_, text_.size());
    result_.message = std::move(message);
    return false;
  }

  // Spells the path through the outermost `levels` frames, plus last_key if given. An array's step
  // is its count, which is the index of the element being read because Place raises it only
  // afterwards.
  std::string FormatPath(std::size_t levels, const std::string_view* last_key) const {
    if (!hooks_.format_path) return {};
    std::vector<JsonPathStep> steps;
    steps.reserve(levels + 1);
    for (std::size_t i = 0; i < levels; ++i) {
      const Frame& f = frames_[i];
      steps.push_back(f.array ? JsonPathStep{true, f.count, {}} : JsonPathStep{false, 0, f.key});
    }
    if (last_key) steps.push_back(JsonPathStep{false, 0, *last_key});
    return hooks_.format_path(steps);
  }

  // ---- building ----

  // A string token's text where it will stay for the tree's life.
  std::string_view KeptString() {
    // Text that lies in the input is returned as it is. Decoded text must be copied, because
    // buffer_ is reused by the next escaped string and ends with this Parse.
    if (str_.data() != buffer_.data() || str_.empty()) return str_;
    const char* copy = arena_.Copy(buffer_.data(), buffer_.size());
    return {copy, buffer_.size()};
  }

  void Key() {
    Frame& f = frames_.back();
    f.key = KeptString();
    f.key_offset = token_start_;
  }

  // Hands a finished value to the innermost open container, or makes it the root if none is open.
  // A container must therefore be popped before its own value is placed.
  void Place(const JsonValue& value) {
    if (frames_.empty()) {
      root_ = value;
      return;
    }
    Frame& f = frames_.back();
    if (!f.array) {
      members_.push_back(PendingMember{JsonMember{f.key, value}, f.key_offset});
      return;
    }
    if (f.streamed) {
      // Elements are handed over while the rest of the text is still unread, so a failure may
      // follow after some were delivered. The callback must not call Read on the same reader,
      // which would wind back the arena in use.
      if (hooks_.element) hooks_.element(value, f.count);
      // Safe to repeat for each element because the mark was taken when the array opened: what the
      // element allocated goes, while earlier parts of the tree, the array's key among them, lie
      // before the mark.
      arena_.Release(f.mark);
    } else {
      values_.push_back(value);
    }
    ++f.count;
  }

  bool Open(bool array) {
    // Checked before pushing, so at most max_depth_ containers are open at once: with a limit of
    // 2, the third bracket of [[[ is refused. A limit of 0 still lets a lone scalar through.
    if (frames_.size() >= max_depth_) {
      result_.failure = JsonScanResult::Failure::kTooDeep;
      result_.path = FormatPath(frames_.size(), nullptr);
      return false;
    }
    Frame f;
    f.array = array;
    // Children of all open containers share the two stacks. A container owns what lies from
    // `first` to the top, as inner ones have removed theirs by the time it goes on.
    f.first = array ? values_.size() : members_.size();
    // One open frame that is an object means this array is a direct member of the top-level
    // object. An array under the same key further down is built as usual.
    f.streamed = array && !hooks_.streamed_key.empty() && frames_.size() == 1 &&
                 !frames_[0].array && frames_[0].key == hooks_.streamed_key;
    if (f.streamed) {
      f.mark = arena_.Position();
      if (hooks_.list_started) hooks_.list_started();
    }
    frames_.push_back(f);
    return true;
  }

  // Moves the elements from the shared stack into one contiguous arena run. A streamed array has
  // pushed none, so it appears in the tree as an empty array.
  void CloseArray() {
    const Frame f = frames_.back();
    frames_.pop_back();
    const std::size_t count = values_.size() - f.first;
    const JsonValue* elements = arena_.Copy(values_.data() + f.first, count);
    values_.resize(f.first);
    Place(JsonValue::OfArray(elements, count));
  }

  // Bytewise key order, as std::string orders the keys of a map; most keys
  // differ in their first byte.
  static bool KeyLess(std::string_view a, std::string_view b) {
    // Compared as unsigned because plain char may be signed, which would put bytes from 0x80 up
    // before ASCII and break the order Find searches by.
    if (!a.empty() && !b.empty() && a[0] != b[0]) {
      return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
    }
    return a < b;
  }

  // Whether the keys are sorted and none is repeated.
  using MemberIt = std::vector<PendingMember>::iterator;
  static bool StrictlyAscending(MemberIt first, MemberIt last) {
    // Testing `it != last` first keeps `it + 1` from stepping past the end of an empty range.
    for (MemberIt it = first; it != last && it + 1 != last; ++it) {
      if (!KeyLess(it->member.key, (it + 1)->member.key)) return false;
    }
    return true;
  }

  // A stable sort; objects are small, so insertion sort does without the
  // buffer std::stable_sort would allocate.
  static void SortByKey(MemberIt first, MemberIt last) {
    // Stability matters: equal keys must stay in the order of the text, as DropRepeatedKeys keeps
    // the last one.
    const auto by_key = [](const PendingMember& a, const PendingMember& b) {
      return KeyLess(a.member.key, b.member.key);
    };
    if (last - first > 32) {
      std::stable_sort(first, last, by_key);
      return;
    }
    // Shifts larger keys one place up until the gap fits. The strict comparison stops at an equal
    // key, so repeats do not pass each other. There are at least two members here, as shorter runs
    // count as ascending.
    for (MemberIt it = first + 1; it < last; ++it) {
      PendingMember moving = *it;
      MemberIt hole = it;
      for (; hole != first && by_key(moving, *(hole - 1)); --hole) *hole = *(hole - 1);
      *hole = moving;
    }
  }

  // Sorts the members by key; of a key given more than once the last value
  // is kept, and each repeat is told.
  void CloseObject() {
    const auto first = members_.begin() + static_cast<std::ptrdiff_t>(frames_.back().first);
    std::size_t kept = static_cast<std::size_t>(members_.end() - first);
    if (!StrictlyAscending(first, members_.end())) {
      SortByKey(first, members_.end());
      kept = DropRepeatedKeys(first);
    }
    JsonMember* members = nullptr;
    if (kept > 0) {
      members = static_cast<JsonMember*>(arena_.Allocate(kept * sizeof(JsonMember)));
      for (std::size_t i = 0; i < kept; ++i) {
        new (members + i) JsonMember((first + static_cast<std::ptrdiff_t>(i))->member);
      }
    }
    members_.erase(first, members_.end());
    frames_.pop_back();
    Place(JsonValue::OfObject(members, kept));
  }

  // Of sorted members, keeps the last of each key at the front, tells the
  // others, and returns how many are kept.
  std::size_t DropRepeatedKeys(std::vector<PendingMember>::iterator first) {
    std::size_t kept = 0;
    for (auto it = first; it != members_.end(); ++it) {
      if (it + 1 != members_.end() && (it + 1)->member.key == it->member.key) {
        const std::string_view key = it->member.key;
        // The object's own frame is left out of the path, since its key is the last member read;
        // the repeated key is added in its place.
        result_.duplicates.push_back(
            JsonDuplicateKey{(it + 1)->offset, FormatPath(frames_.size() - 1, &key)});
        continue;
      }
      *(first + static_cast<std::ptrdiff_t>(kept++)) = *it;
    }
    return kept;
  }

  // The value starting at the current token, then the rest of the text's
  // structure, as one loop over an explicit stack.
  bool ParseValue() {
    bool closed = false;  // a container just closed: go on with its parent
    while (true) {
      if (!closed) {
        switch (last_) {
          case Token::kBeginObject:
            if (!Open(false)) return false;
            // An empty container is closed here, before a key or value is demanded. A closing
            // bracket after a comma does not come this way, so [1,] and {"a":1,} are refused.
            if (Next() == Token::kEndObject) {
              CloseObject();
              break;
            }
            if (!ReadKey()) return false;
            continue;
          case Token::kBeginArray:
            if (!Open(true)) return false;
            if (Next() == Token::kEndArray) {
              CloseArray();
              break;
            }
            continue;
          case Token::kFloat:
            // Checked here and not in the lexer, so a number where none may stand, such as an
            // object key, is told as a syntax error even if it is too large.
            if (!std::isfinite(float_)) {
              result_.failure = JsonScanResult::Failure::kNumberOverflow;
              result_.message = "number overflow parsing '" + TokenText() + "'";
              return false;
            }
            Place(JsonValue::OfFloat(float_));
            break;
          case Token::kUnsigned:
            Place(JsonValue::OfUnsigned(unsigned_));
            break;
          case Token::kSigned:
            Place(JsonValue::OfSigned(signed_));
            break;
          case Token::kTrue:
          case Token::kFalse:
            Place(JsonValue::OfBoolean(last_ == Token::kTrue));
            break;
          case Token::kNull:
            Place(JsonValue::Null());
            break;
          case Token::kString:
            Place(JsonValue::OfString(KeptString()));
            break;
          case Token::kParseError:
            return SyntaxError(Token::kUninitialized, "value");
          default:
            return SyntaxError(Token::kLiteralOrValue, "value");
        }
      }
      closed = false;
      // The outermost value is complete. What follows it has not been read yet; Run checks it.
      if (frames_.empty()) return true;
      if (frames_.back().array) {
        if (Next() == Token::kValueSeparator) {
          Next();
          continue;
        }
        if (last_ != Token::kEndArray) return SyntaxError(Token::kEndArray, "array");
        CloseArray();
        closed = true;
        continue;
      }
      if (Next() == Token::kValueSeparator) {
        Next();
        if (!ReadKey()) return false;
        continue;
      }
      if (last_ != Token::kEndObject) return SyntaxError(Token::kEndObject, "object");
      CloseObject();
      closed = true;
    }
  }

  // At a member's key: the key, its ':' and the first token of its value.
  bool ReadKey() {
    if (last_ != Token::kString) return SyntaxError(Token::kString, "object key");
    Key();
    if (Next() != Token::kNameSeparator)
      return SyntaxError(Token::kNameSeparator, "object separator");
    Next();
    return true;
  }

  const std::string_view text_;
  // Held by reference, so the caller's hooks must last for the whole read.
  const JsonScanHooks& hooks_;
  const std::size_t max_depth_;
  Arena& arena_;

  std::size_t pos_ = 0;          // bytes consumed
  std::size_t token_start_ = 0;  // of the last string or number, for errors
  bool started_ = false;
  Token last_ = Token::kUninitialized;
  // Points at a string literal or into error_storage_, and has meaning only while last_ is
  // kParseError.
  const char* error_ = "";
  std::string error_storage_;
  // Text of the last string token, a view into the input or into buffer_; call KeptString before
  // storing it.
  std::string_view str_;
  std::string buffer_;
  std::string_view number_text_;
  Token number_kind_ = Token::kUnsigned;
  std::uint64_t unsigned_ = 0;
  std::int64_t signed_ = 0;
  double float_ = 0;

  std::vector<Frame> frames_;
  std::vector<JsonValue> values_;
  std::vector<PendingMember> members_;
  JsonValue root_;
  JsonScanResult result_;
};

JsonReader::JsonReader(std::size_t max_depth)
    : max_depth_(max_depth), arena_(std::make_unique<Arena>()) {}

// Defined here, where Arena is complete: the unique_ptr has to delete it, and the header only
// declares the class.
JsonReader::~JsonReader() = default;

// Ends the life of the tree from the previous call, whose memory is reused at once. The text must
// stay unchanged for as long as the new tree is used.
JsonScanResult JsonReader::Read(std::string_view text, const JsonScanHooks& hooks) {
  arena_->Clear();
  return Parse(text, hooks, max_depth_, *arena_).Run();
}

}  // namespace ce
