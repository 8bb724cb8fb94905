/*
 * Stateless conversions between numbers and display text, plus one width calculation for list
 * columns. FormatSize hands fractional sizes to FormatFixed; that function and ParseFixed use
 * to_chars and from_chars, which ignore the locale, so what one writes the other can read.
 */
#include "common/format_helpers.h"

#include <charconv>
#include <cwchar>
#include <numeric>

namespace korvane {
namespace {

std::wstring Printf(const wchar_t* format, auto... args) {
  wchar_t buffer[64];
  // swprintf returns a negative count when the text does not fit in 64 characters, and the caller
  // then gets an empty string.
  const int n = std::swprintf(buffer, std::size(buffer), format, args...);
  return n < 0 ? std::wstring() : std::wstring(buffer, static_cast<std::size_t>(n));
}

}  // namespace

std::wstring FormatSize(std::uint64_t bytes, int decimals) {
  if (bytes < 1024) return Printf(L"%llu bytes", static_cast<unsigned long long>(bytes));
  // Single precision, as the sizes have always been shown.
  const bool kilo = bytes < 1048576;
  const float value = static_cast<float>(bytes) * (kilo ? 1.0f / 1024 : 1.0f / 1048576);
  const wchar_t* unit = kilo ? L"KB" : L"MB";
  const auto whole = static_cast<long long>(value);
  // 2048 bytes give exactly 2 and read "2 KB"; 1536 give 1.5, which differs from 1 and takes the
  // decimal path.
  if (static_cast<float>(whole) == value) return Printf(L"%lld %ls", whole, unit);
  return FormatFixed(static_cast<double>(value), decimals) + L" " + unit;
}

std::wstring FormatFixed(double value, int decimals) {
  // The largest double has 309 digits before the point, which leaves room for a sign, the point
  // and 89 decimals.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                    decimals < 0 ? 0 : decimals);
  if (result.ec != std::errc()) return std::wstring();
  return std::wstring(buffer, result.ptr);
}

double ParseFixed(const std::wstring& text) {
  std::string narrow(text.begin(), text.end());
  double value = 0;
  const auto result = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
  return result.ec == std::errc() ? value : 0.0;
}

void EnsureTrailingBackslash(std::wstring& path) {
  if (path.empty() || path.back() != L'\\') path += L'\\';
}

std::wstring ControlPanelParameters(int applet, int tab) {
  if (tab == -1) return Printf(L"\\windows\\cplmain.cpl,%d", applet);
  return Printf(L"\\windows\\cplmain.cpl,%d,%d", applet, tab);
}

int StretchedLastColumnWidth(const std::vector<int>& widths, int clientWidth) {
  if (widths.empty()) return 0;
  const int sum = std::accumulate(widths.begin(), widths.end(), 0);
  // Widths 50, 60, 70 in a client width of 200 leave 20 over, so the last column becomes 90.
  return sum < clientWidth ? widths.back() + (clientWidth - sum) : widths.back();
}

}  // namespace korvane
