#include "framework/steady_tree_ctrl.h"

#include <cairo/cairo.h>
#include <wx/dcclient.h>
#include <wx/dcgraph.h>

#include <optional>
#include <string>
#include <unordered_map>

namespace korvane {
namespace {

// The toolkit's tree lays its first row out two pixels down.
constexpr int kFirstRowTop = 2;

// A window's or a bitmap's drawing context, drawing through its graphics
// context, less what the toolkit's tree paint pays on every row for
// nothing: a drawn text measured again only to widen a bounding box no one
// reads, and a path object built for each line before its stroke. The
// texts, strokes and bitmaps are the same calls on the same graphics
// context, so the pixels are the same too.
class LeanTreeDCImpl : public wxGCDCImpl {
 public:
  LeanTreeDCImpl(wxDC* owner, wxDC& target)
      : wxGCDCImpl(owner, target.GetGraphicsContext()),
        m_target(&target),
        m_size(target.GetSize()) {}
  // Over a graphics context of its own, which it deletes, on a surface of
  // the window's kind.
  LeanTreeDCImpl(wxDC* owner, wxGraphicsContext* context, wxSize size)
      : wxGCDCImpl(owner, context), m_size(size) {}
  // A target's graphics context stays the target's.
  ~LeanTreeDCImpl() override {
    if (m_target) m_graphicContext = nullptr;
  }

  // The target's size: a clipping region given up falls back to it.
  void DoGetSize(int* width, int* height) const override {
    if (width) *width = m_size.x;
    if (height) *height = m_size.y;
  }

  // The target draws its bitmaps its own way (the toolkit's contexts blend
  // them unlike a plain graphics context), on the graphics context as this
  // one set it.
  void DoDrawBitmap(const wxBitmap& bitmap, wxCoord x, wxCoord y, bool useMask) override {
    if (m_target) {
      m_target->DrawBitmap(bitmap, x, y, useMask);
      return;
    }
    // As the toolkit's window context draws them.
    auto* cairo = static_cast<cairo_t*>(m_graphicContext->GetNativeContext());
    cairo_save(cairo);
    bitmap.Draw(cairo, x, y, useMask, &m_textForegroundColour, &m_textBackgroundColour);
    cairo_restore(cairo);
  }

  void DoDrawLine(wxCoord x1, wxCoord y1, wxCoord x2, wxCoord y2) override {
    if (!IsOk() || !m_logicalFunctionSupported) return;
    const wxPoint2DDouble ends[] = {{static_cast<double>(x1), static_cast<double>(y1)},
                                    {static_cast<double>(x2), static_cast<double>(y2)}};
    m_graphicContext->StrokeLines(2, ends);
  }

  void DoDrawText(const wxString& text, wxCoord x, wxCoord y) override {
    // Several lines, or a text on its own background, go the usual way.
    if (!IsOk() || !m_logicalFunctionSupported || GetBackgroundMode() != wxBRUSHSTYLE_TRANSPARENT ||
        text.find('\n') != wxString::npos) {
      wxGCDCImpl::DoDrawText(text, x, y);
      return;
    }
    if (!text.empty()) m_graphicContext->DrawText(text, x, y);
  }

 private:
  wxDC* const m_target = nullptr;
  const wxSize m_size;
};

class LeanTreeDC : public wxDC {
 public:
  explicit LeanTreeDC(wxDC& target) : wxDC(new LeanTreeDCImpl(this, target)) {}
  LeanTreeDC(wxGraphicsContext* context, wxSize size)
      : wxDC(new LeanTreeDCImpl(this, context, size)) {}
  // The target may draw on after this: it gets its unscrolled origin back.
  ~LeanTreeDC() override { SetDeviceOrigin(0, 0); }
};

// The sizes of texts as a tree's own layout measures them, kept for every
// tree of the program: a page made again (Task Manager's, each time it is
// shown) or a tree of many rows with the same few names (a process per
// running copy) measures each text once. The key holds the font, so a
// text in bold or at another size is measured apart.
class TextSizes {
 public:
  static TextSizes& Shared() {
    static TextSizes sizes;
    return sizes;
  }
  const wxSize* Find(const std::wstring& key) const {
    const auto it = m_sizes.find(key);
    return it == m_sizes.end() ? nullptr : &it->second;
  }
  void Keep(std::wstring key, wxSize size) {
    // Full, it starts again rather than grow with every device seen.
    if (m_sizes.size() >= kCapacity) m_sizes.clear();
    m_sizes.emplace(std::move(key), size);
  }

 private:
  static constexpr std::size_t kCapacity = 16384;
  std::unordered_map<std::wstring, wxSize> m_sizes;
};

// The context a tree lays its rows out with: it only measures texts, each
// as the tree's own layout would (a client context of the tree in the same
// font) unless the shared sizes already hold it. The tree's own layout
// then finds its rows measured and only places them.
class MeasuringDCImpl : public wxGCDCImpl {
 public:
  MeasuringDCImpl(wxDC* owner, wxWindow& tree) : wxGCDCImpl(owner), m_tree(tree) {}

  void SetFont(const wxFont& font) override {
    // Comparing fonts by value asks the toolkit for their pixel sizes.
    if (font.GetRefData() == m_font.GetRefData() && !m_fontKey.empty()) return;
    wxGCDCImpl::SetFont(font);
    m_fontKey = font.IsOk() ? font.GetNativeFontInfoDesc().ToStdWstring() + L'\n' : L"";
  }

  void DoGetTextExtent(const wxString& text, wxCoord* width, wxCoord* height, wxCoord* descent,
                       wxCoord* externalLeading, const wxFont* font) const override {
    // Only the plain width and height are kept.
    if (descent || externalLeading || font || !m_font.IsOk()) {
      Measurer().GetTextExtent(text, width, height, descent, externalLeading, font);
      return;
    }
    std::wstring key = m_fontKey + text.ToStdWstring();
    const wxSize* kept = TextSizes::Shared().Find(key);
    const wxSize size = kept ? *kept : Measure(text);
    if (!kept) TextSizes::Shared().Keep(std::move(key), size);
    if (width) *width = size.x;
    if (height) *height = size.y;
  }

 private:
  wxSize Measure(const wxString& text) const {
    wxCoord width = 0, height = 0;
    Measurer().GetTextExtent(text, &width, &height);
    return {width, height};
  }
  wxClientDC& Measurer() const {
    if (!m_measurer) m_measurer.emplace(&m_tree);
    if (m_measurer->GetFont().GetRefData() != m_font.GetRefData()) m_measurer->SetFont(m_font);
    return *m_measurer;
  }

  wxWindow& m_tree;
  std::wstring m_fontKey;
  mutable std::optional<wxClientDC> m_measurer;
};

class MeasuringDC : public wxDC {
 public:
  explicit MeasuringDC(wxWindow& tree) : wxDC(new MeasuringDCImpl(this, tree)) {}
};

}  // namespace

CSteadyTreeCtrl::CSteadyTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, long style)
    : wxTreeCtrl(parent, id, pos, size, style) {
  Bind(wxEVT_PAINT, &CSteadyTreeCtrl::OnPaint, this);
  // The theme's colours and the display's resolution are not in the key.
  const auto forgetPicture = [this](wxEvent& event) {
    m_pictureSize = wxSize();
    event.Skip();
  };
  Bind(wxEVT_SYS_COLOUR_CHANGED, forgetPicture);
  Bind(wxEVT_DPI_CHANGED, forgetPicture);
}

CSteadyTreeCtrl::~CSteadyTreeCtrl() {
  if (m_picture) cairo_surface_destroy(m_picture);
}

void CSteadyTreeCtrl::OnPaint(wxPaintEvent&) {
  wxPaintDC screen(this);
  Paint(screen);
}

void CSteadyTreeCtrl::Paint(wxPaintDC& screen) {
  if (!PaintFromPicture(screen)) PaintRows(screen);
}

CSteadyTreeCtrl::PictureKey CSteadyTreeCtrl::CurrentPictureKey() const {
  PictureKey key;
  key.view = Shown();
  key.style = GetWindowStyleFlag();
  key.indent = static_cast<int>(GetIndent());
  key.spacing = static_cast<int>(GetSpacing());
  key.background = GetBackgroundColour();
  key.foreground = GetForegroundColour();
  key.font = m_normalFont;
  key.images = GetImageList();
  key.buttons = GetButtonsImageList();
  key.states = GetStateImageList();
  key.imageCount = GetImageList() ? GetImageList()->GetImageCount() : 0;
  key.underMouse = m_underMouse;
  key.dropTarget = m_dndEffectItem;
  return key;
}

bool CSteadyTreeCtrl::PaintFromPicture(wxPaintDC& screen) {
  wxGraphicsContext* gc = screen.GetGraphicsContext();
  auto* cairo = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
  const wxSize size = GetClientSize();
  if (!cairo || m_dirty || !m_anchor || size.x <= 0 || size.y <= 0) return false;
  PictureKey key = CurrentPictureKey();
  if (!m_picture || m_pictureSize != size || !(key == m_pictureKey)) {
    if (!DrawPicture(*gc, size)) return false;
    m_pictureKey = std::move(key);
    ++m_picturesDrawn;
  }
  cairo_save(cairo);
  cairo_set_source_surface(cairo, m_picture, 0, 0);
  cairo_paint(cairo);
  cairo_restore(cairo);
  return true;
}

bool CSteadyTreeCtrl::DrawPicture(wxGraphicsContext& screen, wxSize size) {
  if (m_picture && m_pictureSize != size) {
    cairo_surface_destroy(m_picture);
    m_picture = nullptr;
  }
  if (!m_picture) {
    cairo_surface_t* target = cairo_get_target(static_cast<cairo_t*>(screen.GetNativeContext()));
    m_picture =
        cairo_surface_create_similar(target, cairo_surface_get_content(target), size.x, size.y);
    m_pictureSize = size;
  }
  if (cairo_surface_status(m_picture) != CAIRO_STATUS_SUCCESS) return false;
  cairo_t* cairo = cairo_create(m_picture);
  {
    // Drawn as the window's own context draws.
    wxGraphicsContext* context = wxGraphicsContext::CreateFromNative(cairo);
    context->EnableOffset(screen.OffsetEnabled());
    context->SetAntialiasMode(screen.GetAntialiasMode());
    context->SetInterpolationQuality(screen.GetInterpolationQuality());
    LeanTreeDC dc(context, size);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    // Every row, not only those the paint at hand exposes.
    const wxRegion exposed = m_updateRegion;
    m_updateRegion = wxRegion(0, 0, size.x, size.y);
    PaintLevels(dc);
    m_updateRegion = exposed;
  }
  cairo_destroy(cairo);
  cairo_surface_flush(m_picture);
  return true;
}

void CSteadyTreeCtrl::PaintRows(wxDC& target) {
  if (target.GetGraphicsContext()) {
    LeanTreeDC dc(target);
    PaintLevels(dc);
  } else {
    PaintLevels(target);
    target.SetDeviceOrigin(0, 0);
  }
}

void CSteadyTreeCtrl::LayOutRows() {
  if (!m_dirty || IsFrozen()) return;
  if (m_anchor) {
    MeasuringDC dc(*this);
    dc.SetFont(m_normalFont);
    int y = kFirstRowTop;
    CalculateLevel(m_anchor, dc, 0, y);
  }
  DoDirtyProcessing();
}

void CSteadyTreeCtrl::OnInternalIdle() {
  LayOutRows();
  wxTreeCtrl::OnInternalIdle();
}

// What the toolkit's own paint handler does.
void CSteadyTreeCtrl::PaintLevels(wxDC& dc) {
  PrepareDC(dc);
  if (!m_anchor) return;
  dc.SetFont(m_normalFont);
  dc.SetPen(m_dottedPen);
  int y = kFirstRowTop;
  PaintLevel(m_anchor, dc, 0, y);
}

void CSteadyTreeCtrl::BeginRebuild() {
  if (m_rebuilds++ > 0) return;
  m_refreshHeld = false;
  // A tree not laid out yet may not show what its items say; it repaints
  // after the rebuild whatever the rows are.
  m_beforeKnown = !m_dirty;
  if (m_beforeKnown) m_before = Shown();
}

void CSteadyTreeCtrl::EndRebuild() {
  if (m_rebuilds == 0) return;
  if (m_rebuilds > 1) {
    --m_rebuilds;
    return;
  }
  // The layout's own repaint is held back with the others.
  LayOutRows();
  m_rebuilds = 0;
  if (!m_refreshHeld) return;
  m_refreshHeld = false;
  if (m_dirty || !m_beforeKnown || Shown() != m_before) wxTreeCtrl::Refresh();
}

void CSteadyTreeCtrl::DoThaw() {
  if (m_dirty)
    LayOutRows();
  else
    Refresh();
}

void CSteadyTreeCtrl::Refresh(bool eraseBackground, const wxRect* rect) {
  if (m_rebuilds > 0) {
    m_refreshHeld = true;
    return;
  }
  wxTreeCtrl::Refresh(eraseBackground, rect);
}

CSteadyTreeCtrl::ShownRow CSteadyTreeCtrl::RowOf(const wxTreeItemId& item, int depth) const {
  ShownRow row;
  row.depth = depth;
  row.text = GetItemText(item).ToStdWstring();
  for (int which = 0; which < wxTreeItemIcon_Max; ++which)
    row.images[which] = GetItemImage(item, static_cast<wxTreeItemIcon>(which));
  row.selected = IsSelected(item);
  row.expanded = IsExpanded(item);
  row.hasChildren = ItemHasChildren(item);
  row.bold = IsBold(item);
  row.current = item.GetID() == m_current;
  row.textColour = GetItemTextColour(item);
  row.backgroundColour = GetItemBackgroundColour(item);
  row.font = GetItemFont(item);
  row.decoration = RowDecoration(item);
  return row;
}

std::vector<bool> CSteadyTreeCtrl::AncestorsContinue(const wxTreeItemId& item) const {
  std::vector<bool> continues;
  for (wxTreeItemId at = GetItemParent(item); at.IsOk(); at = GetItemParent(at))
    continues.push_back(GetNextSibling(at).IsOk());
  return continues;
}

namespace {

// The rows of the tree in the order it lays them out, from the first one
// that reaches the client area to the last one that starts in it.
class RowWalker {
 public:
  RowWalker(const wxTreeCtrl& tree, int top, int bottom, int lineHeight)
      : m_tree(tree), m_top(top), m_bottom(bottom), m_lineHeight(lineHeight) {}

  // Calls `take(item, depth, hasNextSibling)` for each row on screen.
  // Returns false once past the bottom.
  template <typename Take>
  bool Walk(const wxTreeItemId& item, int depth, bool hasNext, Take&& take) {
    if (m_y >= m_bottom) return false;
    if (m_y + m_lineHeight > m_top) take(item, depth, hasNext);
    m_y += m_lineHeight;
    return !m_tree.IsExpanded(item) || WalkChildren(item, depth + 1, take);
  }

  template <typename Take>
  bool WalkChildren(const wxTreeItemId& parent, int depth, Take&& take) {
    wxTreeItemIdValue cookie;
    wxTreeItemId child = m_tree.GetFirstChild(parent, cookie);
    while (child.IsOk()) {
      const wxTreeItemId next = m_tree.GetNextChild(parent, cookie);
      if (!Walk(child, depth, next.IsOk(), take)) return false;
      child = next;
    }
    return true;
  }

 private:
  const wxTreeCtrl& m_tree;
  const int m_top, m_bottom, m_lineHeight;
  int m_y = kFirstRowTop;
};

}  // namespace

CSteadyTreeCtrl::ShownView CSteadyTreeCtrl::Shown() const {
  ShownView view;
  view.origin = CalcUnscrolledPosition(wxPoint(0, 0));
  view.client = GetClientSize();
  view.lineHeight = m_lineHeight;
  view.focused = m_hasFocus;
  const wxTreeItemId root = GetRootItem();
  if (!root.IsOk() || m_lineHeight <= 0) return view;
  RowWalker walker(*this, view.origin.y, view.origin.y + view.client.y, m_lineHeight);
  const auto take = [&](const wxTreeItemId& item, int depth, bool hasNext) {
    if (view.rows.empty()) view.ancestorsContinue = AncestorsContinue(item);
    view.rows.push_back(RowOf(item, depth));
    view.rows.back().hasNextSibling = hasNext;
  };
  if (HasFlag(wxTR_HIDE_ROOT))
    walker.WalkChildren(root, 0, take);
  else
    walker.Walk(root, 0, false, take);
  return view;
}

}  // namespace korvane
