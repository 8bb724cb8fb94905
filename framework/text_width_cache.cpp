#include "framework/text_width_cache.h"

namespace korvane {

int TextWidthCache::Width(std::wstring_view text, const TextMeasure& measure) {
  if (auto it = m_widths.find(text); it != m_widths.end()) return it->second;
  const int width = measure(text);
  if (m_capacity == 0) return width;
  if (m_widths.size() >= m_capacity) m_widths.clear();
  m_widths.emplace(std::wstring(text), width);
  return width;
}

}  // namespace korvane
