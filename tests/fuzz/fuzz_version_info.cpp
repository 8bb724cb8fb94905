// VS_VERSIONINFO blocks: the typed walk and the VerQueryValue look-ups over
// the same bytes. Whatever the walk reads, a query for it must find, and
// every value handed out must lie inside the block.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/version_info.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void CheckQuery(std::span<const std::uint8_t> block, const std::wstring& path) {
  const auto result = ce::VerQueryValue(block, path);
  if (!result) return;
  FUZZ_CHECK(fuzz::Within(result->data.data(), result->data.size(), block.data(), block.size()));
}

bool PlainKey(const std::wstring& key) {
  return !key.empty() && key.find(L'\\') == std::wstring::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> block(data, size);
  const auto version = ce::ParseVersionBlock(block);
  CheckQuery(block, L"\\");
  CheckQuery(block, L"\\VarFileInfo\\Translation");
  const auto fixed = ce::VerQueryFixed(block);
  if (!version) return 0;

  if (version->fixed && fixed) FUZZ_CHECK(version->fixed->signature == fixed->signature);
  for (const ce::VersionStringTable& table : version->string_tables) {
    if (!PlainKey(table.key)) continue;
    for (const auto& [key, value] : table.strings) {
      if (!PlainKey(key)) continue;
      const std::wstring path = L"\\StringFileInfo\\" + table.key + L"\\" + key;
      CheckQuery(block, path);
      FUZZ_CHECK(ce::VerQueryString(block, path).has_value());
    }
  }
  return 0;
}
