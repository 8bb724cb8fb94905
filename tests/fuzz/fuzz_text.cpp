// UTF-8 and UTF-16LE decoding of outside bytes, and the case folding used
// to compare device names. Decoders must yield only Unicode scalar values,
// so that encoding and decoding again gives the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool IsScalarValue(wchar_t ch) {
  // wchar_t is signed here: a negative value is no code point either.
  return ch >= 0 && ch <= 0x10FFFF && (ch < 0xD800 || ch > 0xDFFF);
}

bool AllScalarValues(std::wstring_view text) {
  for (wchar_t ch : text) {
    if (!IsScalarValue(ch)) return false;
  }
  return true;
}

int Sign(int v) { return (v > 0) - (v < 0); }

void CheckUtf8(std::string_view bytes) {
  const std::wstring wide = ce::Utf8ToWide(bytes);
  FUZZ_CHECK(AllScalarValues(wide));
  FUZZ_CHECK(wide.size() <= bytes.size());
  const std::string utf8 = ce::WideToUtf8(wide);
  FUZZ_CHECK(ce::Utf8ToWide(utf8) == wide);
  FUZZ_CHECK(ce::WideToUtf8(ce::Utf8ToWide(utf8)) == utf8);
}

void CheckUtf16(const std::uint8_t* data, std::size_t size) {
  const std::wstring whole = ce::Utf16LeToWide(data, size, false);
  FUZZ_CHECK(AllScalarValues(whole));
  FUZZ_CHECK(whole.size() <= size / 2);
  const auto encoded = ce::WideToUtf16Le(whole, false);
  FUZZ_CHECK(ce::Utf16LeToWide(encoded, false) == whole);
  FUZZ_CHECK(ce::Utf16Length(whole) * 2 == encoded.size());

  // Stopping at the first NUL gives the text before it.
  const std::wstring head = ce::Utf16LeToWide(data, size, true);
  FUZZ_CHECK(head.find(L'\0') == std::wstring::npos);
  FUZZ_CHECK(whole.compare(0, head.size(), head) == 0);
  FUZZ_CHECK(head.size() == whole.size() || whole[head.size()] == L'\0');
}

void CheckCaseFolding(std::wstring_view a, std::wstring_view b) {
  FUZZ_CHECK(ce::CompareNoCase(a, a) == 0);
  FUZZ_CHECK(Sign(ce::CompareNoCase(a, b)) == -Sign(ce::CompareNoCase(b, a)));
  FUZZ_CHECK(ce::EqualsNoCase(a, b) == (ce::CompareNoCase(a, b) == 0));
  FUZZ_CHECK(ce::EqualsNoCase(a, ce::ToUpper(a)));
  FUZZ_CHECK(ce::EqualsNoCase(a, ce::ToLower(a)));
  for (wchar_t ch : a) FUZZ_CHECK(ce::FoldCase(ce::FoldCase(ch)) == ce::FoldCase(ch));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckUtf8(bytes);
  CheckUtf16(data, size);
  const std::wstring wide = ce::Utf16LeToWide(data, size, false);
  const std::wstring_view view(wide);
  CheckCaseFolding(view.substr(0, view.size() / 2), view.substr(view.size() / 2));
  return 0;
}
