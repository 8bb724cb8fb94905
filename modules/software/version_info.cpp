#include "modules/software/version_info.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/current_device.h"
#include "platform/filesystem.h"
#include "platform/text.h"

namespace korvane {
namespace {

// "VS_VERSION_INFO" and its terminator: 16 code units.
constexpr std::u16string_view kVersionKey{u"VS_VERSION_INFO\0", 16};
constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
// Key, alignment and the fixed-info signature that follows them.
constexpr std::size_t kCandidateBytes = 38;
constexpr std::size_t kSignatureAt = 34;
// wLength of the block comes this far before its key.
constexpr std::size_t kHeaderBytes = 6;
// Header, key with terminator and alignment: where the fixed part begins.
constexpr std::size_t kFixedPartAt = 40;
// "StringFileInfo" with its terminator.
constexpr std::size_t kStringFileInfoKeyBytes = 30;
// Header and an eight-digit language key with its terminator.
constexpr std::size_t kTableHeaderBytes = 24;

std::size_t Align4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{U16(b, at)} | (std::uint32_t{U16(b, at + 2)} << 16);
}

bool IsCandidate(std::span<const std::uint8_t> window, std::size_t at) {
  for (std::size_t k = 0; k < kVersionKey.size(); ++k)
    if (U16(window, at + 2 * k) != kVersionKey[k]) return false;
  return U32(window, at + kSignatureAt) == kFixedSignature;
}

// The first even offset from `from` (even) where the key's first byte is,
// or past the last offset a candidate fits at; memchr skips the long runs
// of other bytes much faster than testing every offset.
std::size_t NextKeyStart(std::span<const std::uint8_t> window, std::size_t from) {
  const auto first = static_cast<std::uint8_t>(kVersionKey[0]);
  while (from + kCandidateBytes <= window.size()) {
    const std::size_t limit = window.size() - kCandidateBytes + 1;
    const void* hit = std::memchr(window.data() + from, first, limit - from);
    if (!hit) return limit + (limit & 1);
    const auto at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - window.data());
    if ((at & 1) == 0) return at;
    from = at + 1;
  }
  return from;
}

// Every read of the walk goes through this view, bounded to the block: the
// lengths and terminators come from arbitrary files.
class BlockView {
 public:
  explicit BlockView(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

  bool Has(std::size_t at, std::size_t count) const {
    return at <= m_bytes.size() && count <= m_bytes.size() - at;
  }
  std::uint16_t Word(std::size_t at) const { return U16(m_bytes, at); }

  // Whether the text at `at` begins with `prefix`; false when the block
  // ends first.
  bool StartsWith(std::size_t at, std::u16string_view prefix) const {
    if (!Has(at, 2 * prefix.size())) return false;
    for (std::size_t k = 0; k < prefix.size(); ++k)
      if (Word(at + 2 * k) != prefix[k]) return false;
    return true;
  }

  // The code units from `at` up to the terminator; `at` moves past the
  // terminator. Nothing when the block ends before a terminator.
  std::optional<std::wstring> Text(std::size_t& at) const {
    for (std::size_t end = at; Has(end, 2); end += 2) {
      if (Word(end) != 0) continue;
      std::wstring text = ce::Utf16LeToWide(m_bytes.data() + at, end - at, false);
      at = end + 2;
      return text;
    }
    return std::nullopt;
  }

 private:
  std::span<const std::uint8_t> m_bytes;
};

// One String entry at `at`: its pair, and `at` moved to the next entry.
// Nothing when the entry runs past the block.
std::optional<std::pair<std::wstring, std::wstring>> ReadString(const BlockView& view,
                                                                std::size_t& at) {
  if (!view.Has(at, kHeaderBytes)) return std::nullopt;
  const std::uint16_t valueLength = view.Word(at + 2);
  std::size_t cursor = at + kHeaderBytes;
  std::optional<std::wstring> key = view.Text(cursor);
  if (!key) return std::nullopt;
  cursor = Align4(cursor);
  std::wstring value;
  // The walk follows terminators: the String's own wLength is not used,
  // and wValueLength only says whether a value is there.
  if (valueLength != 0) {
    std::optional<std::wstring> text = view.Text(cursor);
    if (!text) return std::nullopt;
    value = std::move(*text);
    cursor = Align4(cursor);
  }
  at = cursor;
  return std::make_pair(std::move(*key), std::move(value));
}

// Serves the scan's small windows from larger reads of the one open file,
// so a long scan makes few system calls. The first read is small, since
// most blocks sit near the start of the file and the rest of it need not
// be read at all; each further read doubles, so a scan to the end of a
// large file still makes only a few.
class ReadAhead {
 public:
  // The first window and a block found in it, with room to spare.
  static constexpr std::size_t kFirstChunkBytes = 32 << 10;
  static constexpr std::size_t kMaxChunkBytes = 1 << 20;
  explicit ReadAhead(ce::FileReader& file) : m_file(file) {}

  std::optional<std::vector<std::uint8_t>> Read(std::uint64_t offset, std::size_t length) {
    if (!Holds(offset, length)) {
      auto chunk = m_file.ReadAt(offset, std::max(length, m_nextChunk));
      if (!chunk) return std::nullopt;
      m_chunk = std::move(*chunk);
      m_start = offset;
      m_nextChunk = std::min(2 * m_nextChunk, kMaxChunkBytes);
    }
    const std::size_t from = static_cast<std::size_t>(offset - m_start);
    const std::size_t count = std::min(length, m_chunk.size() - from);
    return std::vector<std::uint8_t>(m_chunk.begin() + from, m_chunk.begin() + from + count);
  }

 private:
  // Whether the chunk answers the read: it covers the range, or it ends
  // where the file does.
  bool Holds(std::uint64_t offset, std::size_t length) const {
    if (offset < m_start || offset - m_start > m_chunk.size()) return false;
    const std::size_t from = static_cast<std::size_t>(offset - m_start);
    return m_chunk.size() - from >= length || m_start + m_chunk.size() >= m_file.Size();
  }

  ce::FileReader& m_file;
  std::vector<std::uint8_t> m_chunk;
  std::uint64_t m_start = 0;
  std::size_t m_nextChunk = kFirstChunkBytes;
};

}  // namespace

bool VersionInfo::FindBlock(const RangeReader& read, std::uint64_t& offset) {
  std::uint64_t windowStart = 0;
  for (;;) {
    const auto window = read(windowStart, kWindowBytes);
    if (!window) return false;
    const std::span<const std::uint8_t> bytes(*window);
    std::size_t i = 0;
    for (; i + kCandidateBytes <= bytes.size(); i += 2) {
      i = NextKeyStart(bytes, i);
      if (i + kCandidateBytes > bytes.size()) break;
      // A key too near the start of the file has no room for its header.
      if (IsCandidate(bytes, i) && windowStart + i >= kHeaderBytes) {
        offset = windowStart + i - kHeaderBytes;
        return true;
      }
    }
    if (bytes.size() < kWindowBytes) return false;
    // Go on at the first offset not tested, so that a candidate straddling
    // the end of this window is tested whole in the next one.
    windowStart += i;
  }
}

bool VersionInfo::Load(const std::wstring& path) {
  m_tables.clear();
  m_nBlockOffset = 0;
  if (path.empty()) return false;
  ce::FileSystem* fs = m_pFileSystem;
  if (!fs) {
    ce::DeviceImage* device = ce::CurrentDevice();
    if (!device) return false;
    fs = &device->GetFileSystem();
  }
  // One look-up of the path; the scan then reads through one descriptor.
  const std::unique_ptr<ce::FileReader> file = fs->OpenForReading(path);
  return file && LoadFromFile(*file);
}

bool VersionInfo::LoadFromFile(ce::FileReader& file) {
  ReadAhead reader(file);
  return LoadFrom(
      [&reader](std::uint64_t offset, std::size_t length) { return reader.Read(offset, length); });
}

bool VersionInfo::LoadFrom(const RangeReader& read) {
  m_tables.clear();
  m_nBlockOffset = 0;
  std::uint64_t start = 0;
  if (!FindBlock(read, start)) return false;
  const auto block = read(start, kWorkBufferBytes);
  if (!block || !ParseBlock(*block)) return false;
  m_nBlockOffset = start;
  return true;
}

bool VersionInfo::ParseBlock(std::span<const std::uint8_t> block) {
  m_tables.clear();
  if (block.size() < kHeaderBytes) return false;
  const std::uint16_t length = U16(block, 0);
  const std::uint16_t valueLength = U16(block, 2);
  if (block.size() < length) return false;
  // Bytes after the block belong to something else.
  const BlockView view(block.first(length));

  // The first child follows the fixed part with no further rounding.
  const std::size_t child = kFixedPartAt + valueLength;
  if (!view.Has(child, kHeaderBytes) || view.Word(child + 2) != 0 ||
      !view.StartsWith(child + kHeaderBytes, u"StringFileInfo"))
    return true;  // VarFileInfo first, or no StringFileInfo: no strings

  const std::size_t childLength = view.Word(child);
  std::size_t cursor = Align4(child + kHeaderBytes + kStringFileInfoKeyBytes);
  while (cursor - child < childLength) {
    const std::size_t table = cursor;
    if (!view.Has(table, kHeaderBytes)) break;
    const std::size_t tableLength = view.Word(table);
    if (view.Word(table + 2) != 0 || view.StartsWith(table + kHeaderBytes, u"VarFileInfo")) {
      m_tables.clear();
      return false;
    }
    cursor = table + kTableHeaderBytes;
    VersionStringTable strings;
    bool complete = true;
    while (cursor - table < tableLength) {
      auto pair = ReadString(view, cursor);
      if (!pair) {
        complete = false;
        break;
      }
      strings.pairs.push_back(std::move(*pair));
    }
    m_tables.push_back(std::move(strings));
    // An entry that runs past the block ends the walk with what was read.
    if (!complete) break;
  }
  return true;
}

std::wstring VersionInfo::GetString(std::wstring_view name) const {
  for (const VersionStringTable& table : m_tables)
    for (const auto& [key, value] : table.pairs)
      if (ce::EqualsNoCase(key, name)) return value;
  return {};
}

}  // namespace korvane
