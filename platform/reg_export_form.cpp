#include "platform/reg_export_form.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/reg_store.h"
#include "platform/reg_text.h"
#include "platform/text.h"

namespace ce::detail {
namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00\n";
// Text is checked in at most this many pieces, on at most this many threads.
constexpr std::size_t kMaxPieces = 64;
constexpr std::size_t kMaxThreads = 8;
// Keys with more values than this look for a repeated name by sorting.
constexpr std::size_t kPairwiseValueCount = 16;
// The export wraps a hex list before a byte that would start past this column.
constexpr std::size_t kHexWrapColumn = 76;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // upper case is not the export's
}

// The offset of the first of the 16 bytes at `p` that is a control
// character, DEL, '"', '\\' or beyond ASCII, or 16 when there is none:
// quoted text is nearly all other bytes.
#if defined(__SSE2__)
unsigned FirstSpecialQuoted(const char* p) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // As signed bytes, those beyond ASCII are below the space too.
  __m128i special = _mm_cmplt_epi8(x, _mm_set1_epi8(0x20));
  special = _mm_or_si128(special, _mm_cmpeq_epi8(x, _mm_set1_epi8('"')));
  special = _mm_or_si128(special, _mm_cmpeq_epi8(x, _mm_set1_epi8('\\')));
  special = _mm_or_si128(special, _mm_cmpeq_epi8(x, _mm_set1_epi8(0x7F)));
  const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special));
  return mask == 0 ? 16 : static_cast<unsigned>(std::countr_zero(mask));
}
#else
unsigned FirstSpecialQuoted(const char* p) {
  for (unsigned i = 0; i < 16; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') return i;
  }
  return 16;
}
#endif

// Past the closing quote of text whose opening quote is just before `p`,
// when it is quoted as the export quotes a name or a plain string: no
// control character, '\\' only before '\\' or '"', valid UTF-8. Null when
// not. *ascii says whether every byte was ASCII, *units how many UTF-16
// code units the text holds.
const char* QuotedEnd(const char* p, const char* end, bool* ascii, std::size_t* units) {
  *ascii = true;
  *units = 0;
  while (p < end) {
    while (end - p >= 16) {
      const unsigned plain = FirstSpecialQuoted(p);
      p += plain;
      *units += plain;
      if (plain < 16) break;
    }
    if (p >= end) break;
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') return p + 1;
    if (c < 0x20 || c == 0x7F) return nullptr;
    ++*units;
    if (c == '\\') {
      if (p + 1 >= end || (p[1] != '\\' && p[1] != '"')) return nullptr;
      p += 2;
    } else if (c >= 0x80) {
      const std::size_t len = Utf8SequenceLength(p, end);
      if (len == 0) return nullptr;
      *ascii = false;
      if (len == 4) ++*units;  // a surrogate pair
      p += len;
    } else {
      ++p;
    }
  }
  return nullptr;
}

// The name inside the quotes as the parser reads it.
std::wstring Unquoted(std::string_view quoted) {
  std::string plain;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] == '\\') ++i;  // only \\ and \" are left in export text
    plain += quoted[i];
  }
  return Utf8ToWide(plain);
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The store's order of two names, compared byte by byte while they are
// ASCII; `slow` compares them as the store does from a byte beyond ASCII on.
template <typename Slow>
int CompareNoCaseBytes(std::string_view a, std::string_view b, Slow slow) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (((a[i] | b[i]) & 0x80) != 0) return slow(a, b);
    if (a[i] == b[i]) continue;
    const auto x = static_cast<unsigned char>(UpperAscii(a[i]));
    const auto y = static_cast<unsigned char>(UpperAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // Equal so far: the one with more characters after is the greater.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int CompareKeyNames(std::string_view a, std::string_view b) {
  return CompareNoCaseBytes(a, b, [](std::string_view x, std::string_view y) {
    return CompareFoldedNames(Utf8ToWide(x), Utf8ToWide(y));
  });
}

// A value name as quoted in the file ("" stands for @).
struct QuotedName {
  std::string_view text;
  bool ascii = true;
};

bool SameValueName(const QuotedName& a, const QuotedName& b) {
  if (a.ascii && b.ascii) {
    return a.text.size() == b.text.size() &&
           CompareNoCaseBytes(a.text, b.text, [](auto, auto) { return 1; }) == 0;
  }
  return CompareFoldedNames(Unquoted(a.text), Unquoted(b.text)) == 0;
}

bool HasRepeatedName(std::vector<QuotedName>& names) {
  if (names.size() <= kPairwiseValueCount) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      for (std::size_t k = i + 1; k < names.size(); ++k) {
        if (SameValueName(names[i], names[k])) return true;
      }
    }
    return false;
  }
  // Sorted, a repeated name stands next to itself: the ASCII names of the
  // file as they are, any others read as the parser reads them.
  if (std::all_of(names.begin(), names.end(), [](const QuotedName& n) { return n.ascii; })) {
    auto no_case = [](const QuotedName& a, const QuotedName& b) {
      return CompareNoCaseBytes(a.text, b.text, [](auto, auto) { return 0; });
    };
    std::sort(names.begin(), names.end(), [&](auto& a, auto& b) { return no_case(a, b) < 0; });
    return std::adjacent_find(names.begin(), names.end(),
                              [&](auto& a, auto& b) { return no_case(a, b) == 0; }) != names.end();
  }
  std::vector<std::wstring> read;
  read.reserve(names.size());
  for (const QuotedName& name : names) read.push_back(Unquoted(name.text));
  auto before = [](const std::wstring& a, const std::wstring& b) {
    return CompareFoldedNames(a, b) < 0;
  };
  std::sort(read.begin(), read.end(), before);
  return std::adjacent_find(read.begin(), read.end(), [](const auto& a, const auto& b) {
           return CompareFoldedNames(a, b) == 0;
         }) != read.end();
}

int RootIndex(std::string_view name) {
  for (int i = 0; i < 3; ++i) {
    if (name == RootKeyName(static_cast<RootKey>(i))) return i;
  }
  return -1;
}

// A key name the registry takes: 1 to 255 UTF-16 code units, none a
// control character, in UTF-8.
bool IsKeyName(std::string_view part) {
  if (part.empty()) return false;
  const char* end = part.data() + part.size();
  std::size_t units = 0;
  for (const char* p = part.data(); p < end; ++units) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F) return false;
    if (c < 0x80) {
      ++p;
      continue;
    }
    const std::size_t len = Utf8SequenceLength(p, end);
    if (len == 0) return false;
    if (len == 4) ++units;  // a surrogate pair
    p += len;
  }
  return units <= kMaxKeyNameChars;
}

// Every part of the path after its root is a key name, and there are not
// too many (what the root is, is settled by the order of the keys).
bool IsKeyPath(std::string_view path) {
  std::size_t sep = path.find('\\');
  std::size_t depth = 0;
  while (sep != std::string_view::npos) {
    const std::size_t next = path.find('\\', sep + 1);
    const std::size_t end = next == std::string_view::npos ? path.size() : next;
    if (++depth > kMaxKeyDepth || !IsKeyName(path.substr(sep + 1, end - sep - 1))) return false;
    sep = next;
  }
  return true;
}

// Each part takes at least two bytes with its '\\': a path this short
// cannot be too deep.
bool IsShallowPath(std::string_view path) { return path.size() <= 2 * kMaxKeyDepth; }

// The last '\\' of the path, npos when there is none; *plain says whether
// the part after it is all printable ASCII.
std::size_t LastSeparator(std::string_view path, bool* plain) {
  for (std::size_t i = path.size(); i-- > 0;) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (c == '\\') return i;
    *plain = *plain && c >= 0x20 && c < 0x7F;
  }
  return std::string_view::npos;
}

// Whether the export writes the key `path` right after the key `prev`:
// `path` is the next root, or a subkey of `prev` or of one of its parents
// that comes after the one of them `prev` is in. The parent must be
// spelled as `prev` spells it, or the export would spell it otherwise.
bool FollowsInExport(std::string_view prev, std::string_view path) {
  bool plain = true;
  const std::size_t sep = LastSeparator(path, &plain);
  if (sep == std::string_view::npos) {
    const int root = RootIndex(path);
    return root > 0 && root == RootIndex(prev.substr(0, prev.find('\\'))) + 1;
  }
  const std::string_view parent = path.substr(0, sep);
  // The parts of the parent are those of `prev`, known to be good.
  const std::string_view name = path.substr(sep + 1);
  const bool good_name = plain ? !name.empty() && name.size() <= kMaxKeyNameChars : IsKeyName(name);
  if (!good_name || !prev.starts_with(parent)) return false;
  if (prev.size() == parent.size()) return true;  // the first subkey of `prev`
  if (prev[parent.size()] != '\\') return false;
  std::string_view sibling = prev.substr(parent.size() + 1);
  sibling = sibling.substr(0, sibling.find('\\'));
  return CompareKeyNames(name, sibling) > 0;
}

// Reads the blocks of one piece: each "\n[path]\n" and its value lines.
class PieceReader {
 public:
  PieceReader(const char* begin, const char* end) : p_(begin), end_(end) {}

  bool Read() {
    while (p_ < end_) {
      if (!KeyLine() || !Values()) return false;
    }
    return !first_path_.empty();
  }
  std::string_view FirstPath() const { return first_path_; }
  std::string_view LastPath() const { return last_path_; }

 private:
  bool KeyLine() {
    if (end_ - p_ < 4 || p_[0] != '\n' || p_[1] != '[') return false;
    const char* start = p_ + 2;
    const auto* nl = static_cast<const char*>(std::memchr(start, '\n', end_ - start));
    if (nl == nullptr || nl - start < 2 || nl[-1] != ']') return false;
    const std::string_view path(start, nl - 1 - start);
    if (first_path_.empty() || !IsShallowPath(path)) {
      if (!IsKeyPath(path)) return false;
    }
    if (first_path_.empty()) {
      first_path_ = path;
    } else if (!FollowsInExport(last_path_, path)) {
      return false;
    }
    last_path_ = path;
    p_ = nl + 1;
    return true;
  }

  bool Values() {
    names_.clear();
    while (p_ < end_ && *p_ != '\n') {
      if (!ValueLine()) return false;
    }
    return names_.size() < 2 || !HasRepeatedName(names_);
  }

  bool ValueLine() {
    const char* line = p_;
    if (*p_ == '@') {
      names_.emplace_back();
      ++p_;
    } else if (*p_ == '"') {
      bool ascii = true;
      std::size_t units = 0;
      const char* close = QuotedEnd(p_ + 1, end_, &ascii, &units);
      // An empty name is written as @.
      if (close == nullptr || units == 0 || units > kMaxValueNameChars) return false;
      names_.push_back(QuotedName{std::string_view(p_ + 1, close - p_ - 2), ascii});
      p_ = close;
    } else {
      return false;
    }
    if (p_ >= end_ || *p_ != '=') return false;
    ++p_;
    return Data(line);
  }

  bool Data(const char* line) {
    const std::string_view rest(p_, static_cast<std::size_t>(end_ - p_));
    if (rest.starts_with('"')) {
      bool ascii = true;
      std::size_t units = 0;
      const char* close = QuotedEnd(p_ + 1, end_, &ascii, &units);
      if (close == nullptr) return false;
      p_ = close;
      return LineEnd();
    }
    if (rest.starts_with("dword:")) {
      if (rest.size() < 14 ||
          !std::all_of(p_ + 6, p_ + 14, [](char c) { return HexValue(c) >= 0; }))
        return false;
      p_ += 14;
      return LineEnd();
    }
    if (rest.starts_with("hex:")) {
      p_ += 4;
      return HexList(line, REG_BINARY);
    }
    if (rest.starts_with("hex(")) {
      p_ += 4;
      DWORD type = 0;
      if (!HexType(type) || type == REG_BINARY) return false;
      return HexList(line, type);
    }
    return false;
  }

  // "N):" with N in lower-case hex without leading zeros, as the export writes it.
  bool HexType(DWORD& type) {
    const char* digits = p_;
    while (p_ < end_ && p_ - digits <= 8 && HexValue(*p_) >= 0) {
      type = (type << 4) | static_cast<DWORD>(HexValue(*p_));
      ++p_;
    }
    const std::ptrdiff_t count = p_ - digits;
    if (count == 0 || count > 8 || (count > 1 && *digits == '0')) return false;
    if (end_ - p_ < 2 || p_[0] != ')' || p_[1] != ':') return false;
    p_ += 2;
    return true;
  }

  // The bytes as the export lists them, wrapped where it wraps. A string
  // type is written this way only when it cannot be a quoted string, a
  // dword only when it is not four bytes.
  bool HexList(const char* line, DWORD type) {
    std::size_t column = static_cast<std::size_t>(p_ - line);
    std::size_t count = 0;
    bytes_.clear();
    while (p_ < end_ && *p_ != '\n') {
      if (count > 0) {
        if (*p_ != ',') return false;
        ++p_;
        ++column;
        if (column > kHexWrapColumn) {
          if (end_ - p_ < 4 || p_[0] != '\\' || p_[1] != '\n' || p_[2] != ' ' || p_[3] != ' ')
            return false;
          p_ += 4;
          column = 2;
        }
      }
      if (end_ - p_ < 2 || HexValue(p_[0]) < 0 || HexValue(p_[1]) < 0) return false;
      if (type == REG_SZ)
        bytes_.push_back(static_cast<std::uint8_t>(HexValue(p_[0]) << 4 | HexValue(p_[1])));
      p_ += 2;
      column += 2;
      ++count;
    }
    if (type == REG_DWORD && count == 4) return false;
    if (type == REG_SZ && IsPlainRegString(bytes_.data(), bytes_.size())) return false;
    return LineEnd();
  }

  bool LineEnd() {
    if (p_ >= end_ || *p_ != '\n') return false;
    ++p_;
    return true;
  }

  const char* p_;
  const char* end_;
  std::string_view first_path_;
  std::string_view last_path_;
  std::vector<QuotedName> names_;  // of the key being read, "" for @
  std::vector<std::uint8_t> bytes_;
};

struct PieceResult {
  std::string_view first_path;
  std::string_view last_path;
  bool ok = false;
};

void ReadPiece(std::string_view piece, PieceResult& result) {
  PieceReader reader(piece.data(), piece.data() + piece.size());
  result.ok = reader.Read();
  result.first_path = reader.FirstPath();
  result.last_path = reader.LastPath();
}

// Where the pieces after the first start: at the blank line before a key,
// which in export text is never inside a value.
std::vector<std::size_t> FindCuts(std::string_view text, std::size_t body, std::size_t pieces) {
  std::vector<std::size_t> cuts{body};
  for (std::size_t k = 1; k < pieces; ++k) {
    const std::size_t from = std::max(cuts.back() + 1, body + (text.size() - body) / pieces * k);
    const std::size_t at = text.find("\n\n[", from);
    if (at == std::string_view::npos) break;
    cuts.push_back(at + 1);
  }
  return cuts;
}

// The pieces of one check, taken one at a time by whichever thread is
// free. Shared with the helper threads, which may start after all is done.
struct PieceQueue {
  std::string_view text;
  std::vector<std::size_t> cuts;
  std::vector<PieceResult> results;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};

  // Reads pieces until none is left to take.
  void Work() {
    for (std::size_t k = next++; k < cuts.size(); k = next++) {
      const std::size_t end = k + 1 < cuts.size() ? cuts[k + 1] : text.size();
      ReadPiece(text.substr(cuts[k], end - cuts[k]), results[k]);
      if (++done == cuts.size()) done.notify_all();
    }
  }
};

// Helpers are not waited for: on a busy machine a thread may start late,
// and the caller then reads the pieces itself. A helper that starts after
// the last piece was taken ends at once, touching only the queue.
std::vector<PieceResult> ReadPieces(std::string_view text, std::vector<std::size_t> cuts) {
  auto queue = std::make_shared<PieceQueue>();
  queue->text = text;
  queue->cuts = std::move(cuts);
  queue->results.resize(queue->cuts.size());
  const std::size_t helpers = std::min(queue->cuts.size(), kMaxThreads) - 1;
  for (std::size_t k = 0; k < helpers; ++k) {
    try {
      std::thread([queue] { queue->Work(); }).detach();
    } catch (const std::system_error&) {
      break;  // no thread to spare: the pieces are read here
    }
  }
  queue->Work();
  for (std::size_t done = queue->done; done < queue->cuts.size(); done = queue->done)
    queue->done.wait(done);
  return queue->results;
}

}  // namespace

bool IsRegExportText(std::string_view text, std::size_t piece_bytes) {
  if (!text.starts_with(kHeader)) return false;
  const std::size_t body = kHeader.size();
  const std::size_t wanted =
      std::clamp<std::size_t>(text.size() / std::max<std::size_t>(piece_bytes, 1), 1, kMaxPieces);
  const std::vector<PieceResult> pieces = ReadPieces(text, FindCuts(text, body, wanted));
  if (!std::all_of(pieces.begin(), pieces.end(), [](const PieceResult& p) { return p.ok; }))
    return false;
  // Every root, in order: the first key is the first root, the last is in the last root.
  if (RootIndex(pieces.front().first_path) != 0) return false;
  for (std::size_t k = 1; k < pieces.size(); ++k) {
    if (!FollowsInExport(pieces[k - 1].last_path, pieces[k].first_path)) return false;
  }
  const std::string_view last = pieces.back().last_path;
  return RootIndex(last.substr(0, last.find('\\'))) == 2;
}

}  // namespace ce::detail
