// The DLL page's raw version scan (korvane::VersionInfo) over any file. The
// scan through an open file (its windows served from large reads) and the
// scan through plain range reads must agree with each other and with a
// direct search for the block: the first even offset with room for the
// header that holds "VS_VERSION_INFO\0" and, 34 bytes on, the fixed-info
// signature.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "modules/software/version_info.h"
#include "platform/filesystem.h"
#include "platform/text.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class MemoryFile : public ce::FileReader {
 public:
  explicit MemoryFile(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
  std::optional<Bytes> ReadAt(std::uint64_t offset, std::size_t length) override {
    if (offset >= m_bytes.size()) return Bytes();
    const std::size_t from = static_cast<std::size_t>(offset);
    const std::size_t count = std::min(length, m_bytes.size() - from);
    return Bytes(m_bytes.begin() + from, m_bytes.begin() + from + count);
  }
  std::uint64_t Size() const override { return m_bytes.size(); }

 private:
  std::span<const std::uint8_t> m_bytes;
};

std::optional<std::size_t> FirstKey(std::span<const std::uint8_t> bytes) {
  const Bytes key = ce::WideToUtf16Le(L"VS_VERSION_INFO", true);
  const std::uint8_t signature[] = {0xBD, 0x04, 0xEF, 0xFE};
  for (std::size_t at = 6; at + 38 <= bytes.size(); at += 2) {
    if (std::equal(key.begin(), key.end(), bytes.begin() + at) &&
        std::equal(std::begin(signature), std::end(signature), bytes.begin() + at + 34))
      return at;
  }
  return std::nullopt;
}

bool SameTables(const korvane::VersionInfo& a, const korvane::VersionInfo& b) {
  if (a.Tables().size() != b.Tables().size()) return false;
  for (std::size_t t = 0; t < a.Tables().size(); ++t)
    if (a.Tables()[t].pairs != b.Tables()[t].pairs) return false;
  return true;
}

void CheckStrings(const korvane::VersionInfo& info) {
  for (const korvane::VersionStringTable& table : info.Tables())
    for (const auto& [key, value] : table.pairs) {
      FUZZ_CHECK(key.find(L'\0') == std::wstring::npos);
      FUZZ_CHECK(value.find(L'\0') == std::wstring::npos);
    }
  // The first pair of all is what its key looks up (the first match wins).
  if (!info.Tables().empty() && !info.Tables()[0].pairs.empty()) {
    const auto& [key, value] = info.Tables()[0].pairs[0];
    FUZZ_CHECK(info.GetString(key) == value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  MemoryFile file(bytes);
  korvane::VersionInfo viaFile(nullptr);
  const bool foundViaFile = viaFile.LoadFromFile(file);

  korvane::VersionInfo viaRanges(nullptr);
  const bool foundViaRanges = viaRanges.LoadFrom([&](std::uint64_t offset, std::size_t length) {
    FUZZ_CHECK(offset <= size);
    return file.ReadAt(offset, length);
  });
  FUZZ_CHECK(foundViaFile == foundViaRanges);
  const auto key = FirstKey(bytes);
  if (!key) FUZZ_CHECK(!foundViaFile);
  if (foundViaFile) {
    FUZZ_CHECK(key && viaFile.BlockOffset() + 6 == *key);
    FUZZ_CHECK(viaRanges.BlockOffset() == viaFile.BlockOffset());
    FUZZ_CHECK(SameTables(viaFile, viaRanges));
    CheckStrings(viaFile);
  }

  // The string walk alone, over the input as a block.
  korvane::VersionInfo block(nullptr);
  if (block.ParseBlock(bytes)) CheckStrings(block);
  return 0;
}
