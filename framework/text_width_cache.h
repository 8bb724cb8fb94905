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

// A text's size as the toolkit's drawing context measured it.
struct TextExtent {
  int width = 0;
  int height = 0;
};
using ExtentMeasure = std::function<TextExtent(std::wstring_view)>;

// How a report list's cell shows a text in `width` pixels: whole when it
// fits; else a head of it followed by "..." or as much of the dots as fits.
// The head is found as the toolkit's list finds it: from the whole text's
// width it takes off the widths of single characters from the end, one at
// a time, until the rest and the dots fit (at least one character stays),
// so `headWidth` is that difference, not the head measured as one text.
struct CellFit {
  bool whole = true;
  std::size_t headLength = 0;  // characters of the text shown
  int headWidth = 0;           // where the dots start, from the text's left
  std::size_t dots = 0;        // 0 to 3
};
CellFit FitCellText(std::wstring_view text, int width, const TextMeasure& measure);

// Sizes and fits of cell texts, kept per text (and per width for fits) in
// one font: a list repainted draws what it drew before without measuring
// again. Whoever holds it clears it when the font or the drawing context's
// kind changes. Full, it starts again empty.
class CellTextCache {
 public:
  explicit CellTextCache(std::size_t capacity = TextWidthCache::kDefaultCapacity)
      : m_capacity(capacity) {}

  TextExtent Extent(std::wstring_view text, const ExtentMeasure& measure);
  CellFit Fit(std::wstring_view text, int width, const ExtentMeasure& measure);
  void Clear();

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::wstring_view text) const {
      return std::hash<std::wstring_view>{}(text);
    }
  };
  template <class T>
  using ByText = std::unordered_map<std::wstring, T, Hash, std::equal_to<>>;

  std::size_t m_capacity;
  ByText<TextExtent> m_extents;
  std::unordered_map<int, ByText<CellFit>> m_fits;  // by width
  std::size_t m_fitCount = 0;
};

}  // namespace korvane
