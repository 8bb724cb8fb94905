// VersionInfo: the suite's own reader of a file's version block. It does
// not ask the system for the version resource: it scans the file's bytes
// for the VS_VERSIONINFO signature and walks the string tables itself, so
// it works for any file that carries such a block, mapped or not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/filesystem.h"

namespace korvane {

// One StringTable of the block: its (key, value) pairs in file order,
// duplicates kept. The table's language key is not kept; tables are told
// apart by their order.
struct VersionStringTable {
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
};

class VersionInfo {
 public:
  // The scan reads this much at a time; the block itself is read in one
  // piece of at most kWorkBufferBytes.
  static constexpr std::size_t kWindowBytes = 4096;
  static constexpr std::size_t kWorkBufferBytes = 16384;

  // Files are read through `fs`; nullptr reads the current device's.
  explicit VersionInfo(ce::FileSystem* fs = nullptr) : m_pFileSystem(fs) {}

  // Empties the object and reads the block of the file at device path
  // `path`. True when a block was found and its string part parsed (maybe
  // without any string); false for no path, a file that does not open, no
  // block, a block longer than what could be read, or a malformed string
  // part (a StringTable with a value, or a VarFileInfo among the tables).
  // The file is opened once (only a regular file is) and every window is
  // read through that one descriptor.
  bool Load(const std::wstring& path);

  // Up to `length` bytes of a file from `offset` (fewer at its end);
  // nothing when the file cannot be read.
  using RangeReader = std::function<std::optional<std::vector<std::uint8_t>>(std::uint64_t offset,
                                                                             std::size_t length)>;
  // Load's scan and walk over any byte source (a host file, for tools).
  bool LoadFrom(const RangeReader& read);
  // Load's scan and walk over an open file, its windows served from large
  // reads of it.
  bool LoadFromFile(ce::FileReader& file);

  // The value of the first key equal to `name` without regard to case,
  // through the tables in order; empty text when none matches.
  std::wstring GetString(std::wstring_view name) const;

  const std::vector<VersionStringTable>& Tables() const { return m_tables; }

  // Where the block starts in the file of the last successful scan.
  std::uint64_t BlockOffset() const { return m_nBlockOffset; }

  // The string walk over a block already in memory (starting at its
  // wLength); Load's steps 5 on. Never reads outside `block`.
  bool ParseBlock(std::span<const std::uint8_t> block);

 private:
  static bool FindBlock(const RangeReader& read, std::uint64_t& offset);

  ce::FileSystem* m_pFileSystem;
  std::vector<VersionStringTable> m_tables;
  std::uint64_t m_nBlockOffset = 0;
};

}  // namespace korvane
