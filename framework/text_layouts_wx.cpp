#include "framework/text_layouts_wx.h"

#include <dlfcn.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>

#include <algorithm>
#include <iterator>

namespace korvane {
namespace {

// The Cairo context under `dc` when its drawing can be done on it directly:
// a context of the Cairo renderer, not scaled, in the copy mode.
cairo_t* CairoOf(wxDC& dc) {
  wxGraphicsContext* context = dc.GetGraphicsContext();
  if (!context || context->GetRenderer() != wxGraphicsRenderer::GetCairoRenderer()) return nullptr;
  double userX = 1, userY = 1, logicalX = 1, logicalY = 1;
  dc.GetUserScale(&userX, &userY);
  dc.GetLogicalScale(&logicalX, &logicalY);
  if (userX != 1 || userY != 1 || logicalX != 1 || logicalY != 1) return nullptr;
  if (dc.GetLogicalFunction() != wxCOPY) return nullptr;
  return static_cast<cairo_t*>(context->GetNativeContext());
}

// What the drawing context scales a font by before it lays a text out:
// the toolkit's text resolution over 96 dpi, so its texts match the
// toolkit's own. The toolkit is the one the GUI libraries have loaded.
float ToolkitFontScale() {
  using ScreenGetter = void* (*)();
  using ResolutionGetter = double (*)(void*);
  static const auto screenOf =
      reinterpret_cast<ScreenGetter>(dlsym(RTLD_DEFAULT, "gdk_screen_get_default"));
  static const auto resolutionOf =
      reinterpret_cast<ResolutionGetter>(dlsym(RTLD_DEFAULT, "gdk_screen_get_resolution"));
  void* screen = screenOf ? screenOf() : nullptr;
  return screen && resolutionOf ? static_cast<float>(resolutionOf(screen) / 96.0) : 1.0f;
}

// Texts the drawing context draws another way: through its label drawing
// (line breaks), over a background of their own, or with the attributes
// of an underlined or struck font.
bool DrawnAsPlainText(wxDC& dc, const wxString& text) {
  const wxFont& font = dc.GetFont();
  return dc.GetBackgroundMode() != wxBRUSHSTYLE_TRANSPARENT || !font.IsOk() ||
         font.GetUnderlined() || font.GetStrikethrough() || text.find(L'\n') != wxString::npos;
}

}  // namespace

void DrawPlainText(wxDC& dc, const wxString& text, int x, int y) {
  wxGraphicsContext* context = dc.GetGraphicsContext();
  // Several lines go through the context, which lays them out one by one.
  if (context && dc.GetBackgroundMode() == wxBRUSHSTYLE_TRANSPARENT && !text.empty() &&
      text.find(L'\n') == wxString::npos)
    context->DrawText(text, x, y);
  else
    dc.DrawText(text, x, y);
}

CellClip::CellClip(wxDC& dc, int x, int y, int width, int height) {
  // As the context turns a rectangle the other way round: its far edge
  // is the pixel before x (or y).
  if (width < 0) {
    width = -width;
    x -= width - 1;
  }
  if (height < 0) {
    height = -height;
    y -= height - 1;
  }
  m_cairo = CairoOf(dc);
  if (!m_cairo) {
    m_dcClip.emplace(dc, x, y, width, height);
    return;
  }
  cairo_save(m_cairo);
  cairo_new_path(m_cairo);
  cairo_rectangle(m_cairo, x, y, width, height);
  cairo_clip(m_cairo);
}

CellClip::~CellClip() {
  if (m_cairo) cairo_restore(m_cairo);
}

TextLayouts::~TextLayouts() {
  Clear();
  if (m_context) g_object_unref(m_context);
  if (m_surfaceOptions) cairo_font_options_destroy(m_surfaceOptions);
  if (m_cairoOptions) cairo_font_options_destroy(m_cairoOptions);
}

void TextLayouts::MatchContextTo(cairo_t* cairo) {
  cairo_font_options_t* surface = cairo_font_options_create();
  cairo_font_options_t* own = cairo_font_options_create();
  cairo_surface_get_font_options(cairo_get_target(cairo), surface);
  cairo_get_font_options(cairo, own);
  cairo_matrix_t matrix;
  cairo_get_matrix(cairo, &matrix);
  const double scale[4] = {matrix.xx, matrix.yx, matrix.xy, matrix.yy};
  const bool same = m_context && cairo_font_options_equal(surface, m_surfaceOptions) &&
                    cairo_font_options_equal(own, m_cairoOptions) &&
                    std::equal(std::begin(scale), std::end(scale), std::begin(m_matrix));
  if (same) {
    cairo_font_options_destroy(surface);
    cairo_font_options_destroy(own);
    return;
  }
  if (m_context)
    pango_cairo_update_context(cairo, m_context);
  else
    m_context = pango_cairo_create_context(cairo);
  if (m_surfaceOptions) cairo_font_options_destroy(m_surfaceOptions);
  if (m_cairoOptions) cairo_font_options_destroy(m_cairoOptions);
  m_surfaceOptions = surface;
  m_cairoOptions = own;
  std::copy(std::begin(scale), std::end(scale), std::begin(m_matrix));
}

void TextLayouts::Clear() {
  for (auto& [text, layout] : m_layouts) g_object_unref(layout);
  m_layouts.clear();
}

// Made as the drawing context makes the layout of a text it draws: a Pango
// context of the default font map matched to the Cairo context, the
// description of the font scaled by the toolkit's factor, the text in UTF-8.
PangoLayout* TextLayouts::LayoutOf(const wxFont& font, const wxString& text) {
  const std::wstring_view key(text.wc_str(), text.length());
  if (auto it = m_layouts.find(key); it != m_layouts.end()) return it->second;
  const wxScopedCharBuffer utf8 = text.utf8_str();
  PangoLayout* layout = pango_layout_new(m_context);
  const wxFont scaled = m_fontScale == 1.0f ? font : font.Scaled(m_fontScale);
  pango_layout_set_font_description(layout, scaled.GetNativeFontInfo()->description);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.length()));
  if (m_capacity == 0) return layout;  // the caller's to free
  if (m_layouts.size() >= m_capacity) Clear();
  m_layouts.emplace(std::wstring(key), layout);
  return layout;
}

void TextLayouts::Draw(wxDC& dc, const wxString& text, int x, int y) {
  if (text.empty()) return;
  cairo_t* cairo = CairoOf(dc);
  if (!cairo || DrawnAsPlainText(dc, text)) {
    DrawPlainText(dc, text, x, y);
    return;
  }
  // A layout kept from another paint is shaped again only when this
  // context's font options or scale differ from the last one's.
  MatchContextTo(cairo);
  if (const float scale = ToolkitFontScale(); scale != m_fontScale) {
    Clear();
    m_fontScale = scale;
  }
  PangoLayout* layout = LayoutOf(dc.GetFont(), text);
  const wxColour& colour = dc.GetTextForeground();
  cairo_set_source_rgba(cairo, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
                        colour.Alpha() / 255.0);
  cairo_move_to(cairo, x, y);
  pango_cairo_show_layout(cairo, layout);
  if (m_capacity == 0) g_object_unref(layout);
}

}  // namespace korvane
