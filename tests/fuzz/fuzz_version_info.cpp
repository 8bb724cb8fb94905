// VS_VERSIONINFO blocks: the typed walk and the VerQueryValue look-ups over
// the same bytes. Every value a query hands out must lie inside the block.
// (A query finds the first of repeated keys, so strings the walk reads in a
// repeated table need not be found by their path.)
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
    for (const auto& entry : table.strings) {
      const std::wstring& key = entry.first;
      if (!PlainKey(key)) continue;
      const std::wstring path = L"\\StringFileInfo\\" + table.key + L"\\" + key;
      CheckQuery(block, path);
      if (const auto text = ce::VerQueryString(block, path)) {
        FUZZ_CHECK(text->find(L'\0') == std::wstring::npos);
      }
    }
  }
  return 0;
}
