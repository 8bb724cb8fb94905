// CSteadyTreeCtrl: a tree that a page rebuilds often and that repaints only
// when what it shows changed. Between BeginRebuild and EndRebuild (or for
// the life of a RebuildScope) it lays itself out once and holds back its
// repaints; at the end it compares the rows on screen with those before and
// repaints the whole tree once if any of them differ, else not at all.
// Outside a rebuild it behaves as the toolkit's tree, and paints the same
// pixels at less cost (see OnPaint and the drawing context in the source).
#pragma once

#include <wx/colour.h>
#include <wx/dcclient.h>
#include <wx/font.h>
#include <wx/treectrl.h>

#include <string>
#include <vector>

struct _cairo_surface;
class wxGraphicsContext;

namespace korvane {

class CSteadyTreeCtrl : public wxTreeCtrl {
 public:
  CSteadyTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                  long style);
  ~CSteadyTreeCtrl() override;

  // Rebuilds nest; the outermost one decides. A rebuild that freezes the
  // tree (or its page) should thaw it before it ends, so that the layout
  // after the thaw falls inside it.
  void BeginRebuild();
  void EndRebuild();
  bool IsRebuilding() const { return m_rebuilds > 0; }

  class RebuildScope {
   public:
    explicit RebuildScope(CSteadyTreeCtrl& tree) : m_tree(tree) { m_tree.BeginRebuild(); }
    ~RebuildScope() { m_tree.EndRebuild(); }
    RebuildScope(const RebuildScope&) = delete;
    RebuildScope& operator=(const RebuildScope&) = delete;

   private:
    CSteadyTreeCtrl& m_tree;
  };

  // Held back while rebuilding; passed on otherwise.
  void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;

  // What the tree paints of one row on screen.
  struct ShownRow {
    int depth = 0;
    std::wstring text;
    int images[wxTreeItemIcon_Max] = {};
    bool selected = false, expanded = false, hasChildren = false, bold = false;
    bool hasNextSibling = false, current = false;
    wxColour textColour, backgroundColour;
    wxFont font;
    int decoration = -1;
    bool operator==(const ShownRow&) const = default;
  };
  // Everything the tree's paint depends on: the view, the focus, the rows
  // in the client area and, for the lines that run through it from above,
  // whether each ancestor of the first row has a sibling after it.
  struct ShownView {
    wxPoint origin;
    wxSize client;
    int lineHeight = 0;
    bool focused = false;
    std::vector<bool> ancestorsContinue;
    std::vector<ShownRow> rows;
    bool operator==(const ShownView&) const = default;
  };
  ShownView Shown() const;

  // How often the window drew the picture it keeps of its rows (it shows
  // the kept one while they look the same).
  int PicturesDrawn() const { return m_picturesDrawn; }

 protected:
  // The toolkit's freeze repaints the whole window as it thaws, changed or
  // not; a frozen tree already holds its repaints back, so this one only
  // lays itself out as it thaws, as the toolkit's tree does.
  void DoFreeze() override {}
  void DoThaw() override;

  // What a subclass paints over an item besides the toolkit's drawing
  // (an icon's number, say), so that a change of it counts as a change of
  // the row; -1 for nothing.
  virtual int RowDecoration(const wxTreeItemId&) const { return -1; }

  // Lays out rows changed since the last layout, as the toolkit does, each
  // text's size taken from the sizes kept for every tree where known.
  void LayOutRows();
  void OnInternalIdle() override;

  // The window's paint: the rows, unless a subclass paints more.
  virtual void Paint(wxPaintDC& screen);
  // Paints the rows, lines and expanders into `target` as the toolkit's
  // tree paints them, scrolled as the tree is, at less cost (see the
  // drawing context in the source).
  void PaintRows(wxDC& target);

 private:
  // What a kept picture of the rows shows: the rows on screen and the rest
  // that their paint reads.
  struct PictureKey {
    ShownView view;
    long style = 0;
    int indent = 0, spacing = 0;
    wxColour background, foreground;
    wxFont font;
    const void* images = nullptr;
    const void* buttons = nullptr;
    const void* states = nullptr;
    int imageCount = 0;
    const void* underMouse = nullptr;
    const void* dropTarget = nullptr;
    bool operator==(const PictureKey&) const = default;
  };
  void OnPaint(wxPaintEvent&);
  void PaintLevels(wxDC& dc);
  // Shows the kept picture, drawn again first when what it shows changed;
  // false when the window cannot keep one.
  bool PaintFromPicture(wxPaintDC& screen);
  bool DrawPicture(wxGraphicsContext& screen, wxSize size);
  PictureKey CurrentPictureKey() const;
  ShownRow RowOf(const wxTreeItemId& item, int depth) const;
  std::vector<bool> AncestorsContinue(const wxTreeItemId& item) const;

  int m_rebuilds = 0;
  bool m_refreshHeld = false;
  bool m_beforeKnown = false;
  ShownView m_before;
  // The rows as last painted, on a surface of the window's own kind.
  _cairo_surface* m_picture = nullptr;
  wxSize m_pictureSize;
  PictureKey m_pictureKey;
  int m_picturesDrawn = 0;
};

}  // namespace korvane
