// Drawing single-line texts the way the toolkit's Cairo drawing context
// draws them, at a fraction of the cost when the same texts are drawn again.
//
// The drawing context makes, shapes and frees one Pango layout for every
// text it draws; a list repainted draws the same few dozen cell texts each
// time. TextLayouts keeps each text's layout from one paint to the next and
// shows it with the same Cairo calls, so the pixels are the context's own.
// CellClip clips to a cell with a save and restore of the Cairo state in
// place of the context's clipping region, which is reset and set up again
// around every clip.
#pragma once

#include <pango/pangocairo.h>
#include <wx/dc.h>
#include <wx/string.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace korvane {

// A single-line text drawn as the drawing context draws it, without the
// context's measuring of it afterwards for a bounding box nobody reads
// (as costly as the drawing itself).
void DrawPlainText(wxDC& dc, const wxString& text, int x, int y);

// Drawing is kept inside the rectangle (logical coordinates) until the end
// of the scope; rectangles of nested clips intersect. A negative width or
// height reaches back from x or y, as in the drawing context's own clipping.
class CellClip {
 public:
  CellClip(wxDC& dc, int x, int y, int width, int height);
  ~CellClip();
  CellClip(const CellClip&) = delete;
  CellClip& operator=(const CellClip&) = delete;

 private:
  cairo_t* m_cairo = nullptr;
  std::optional<wxDCClipper> m_dcClip;  // on a context without Cairo
};

// Layouts of texts in one font, kept by text. Whoever holds it clears it
// when the font it draws in changes. Full, it starts again empty.
class TextLayouts {
 public:
  explicit TextLayouts(std::size_t capacity = kDefaultCapacity) : m_capacity(capacity) {}
  ~TextLayouts();
  TextLayouts(const TextLayouts&) = delete;
  TextLayouts& operator=(const TextLayouts&) = delete;

  // `text` (one line) with its top left at (x, y), in the context's font
  // and text colour, as DrawPlainText draws it.
  void Draw(wxDC& dc, const wxString& text, int x, int y);
  void Clear();
  std::size_t Size() const { return m_layouts.size(); }

  static constexpr std::size_t kDefaultCapacity = 4096;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::wstring_view text) const {
      return std::hash<std::wstring_view>{}(text);
    }
  };
  PangoLayout* LayoutOf(const wxFont& font, const wxString& text);
  // Brings the Pango context up to date with `cairo` when that draws with
  // other font options or another scale than the last one did. (Pango's
  // own update marks the context changed every time, which would have
  // every kept layout shaped again.)
  void MatchContextTo(cairo_t* cairo);

  std::size_t m_capacity;
  // Shared by the layouts; brought up to date with each drawing context
  // (its font options and transformation) before a layout is shown.
  PangoContext* m_context = nullptr;
  // What m_context was last matched to: the target surface's and the
  // Cairo context's font options, the scale and rotation of its matrix.
  cairo_font_options_t* m_surfaceOptions = nullptr;
  cairo_font_options_t* m_cairoOptions = nullptr;
  double m_matrix[4] = {1, 0, 0, 1};
  float m_fontScale = 1.0f;  // the toolkit's, the kept layouts' fonts were scaled by
  std::unordered_map<std::wstring, PangoLayout*, Hash, std::equal_to<>> m_layouts;
};

}  // namespace korvane
