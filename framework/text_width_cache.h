// Pixel widths of texts as the toolkit measured them, kept per text so that
// a list sized to its contents again (a refresh of the same device, the
// column titles fitted after every resize) asks the toolkit only for texts
// it has not seen. The widths are the toolkit's own, so sizing gives the
// same columns as measuring every text afresh; whoever holds a cache clears
// it when the font it measured in changes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "framework/sort_header.h"

namespace korvane {

class TextWidthCache {
 public:
  // At most `capacity` texts are kept; a full cache starts again empty, so
  // walking device after device never grows it without bound.
  explicit TextWidthCache(std::size_t capacity = kDefaultCapacity) : m_capacity(capacity) {}

  // The width of `text`: the kept one, else `measure`'s, then kept.
  int Width(std::wstring_view text, const TextMeasure& measure);
  void Clear() { m_widths.clear(); }
  std::size_t Size() const { return m_widths.size(); }

  static constexpr std::size_t kDefaultCapacity = 16384;

 private:
  // Looked up by view, so a text is copied only when it is first kept.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::wstring_view text) const {
      return std::hash<std::wstring_view>{}(text);
    }
  };
  std::size_t m_capacity;
  std::unordered_map<std::wstring, int, Hash, std::equal_to<>> m_widths;
};

}  // namespace korvane
