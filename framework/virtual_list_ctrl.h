// CVirtualListCtrl: the suite's report list. It keeps no rows of its own:
// it shows a RowModel in virtual mode (the texts, images and attributes are
// asked for as rows are painted), so a list of tens of thousands of rows
// opens at once. A tap on a column title sorts the model by the suite's
// convention and the list paints its title bar itself, the sort arrow in
// the space kept free at the sorted column's right edge.
#pragma once

#include <wx/dc.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/row_model.h"
#include "framework/sort_header.h"
#include "framework/text_layouts_wx.h"
#include "framework/text_width_cache.h"

namespace korvane {

// Sizes of texts as `dc` measures them in its font.
ExtentMeasure MeasureIn(wxDC& dc);

class CVirtualListCtrl : public wxListCtrl {
 public:
  CVirtualListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                   long style = wxLC_SINGLE_SEL);
  ~CVirtualListCtrl() override;

  // A list of type T in place of `placeholder` (a template's plain list):
  // same id, position and size. The placeholder stays, hidden and under a
  // new id, so pointers to it kept elsewhere (a page's control map) never
  // dangle, while lookups by id find the new list.
  template <class T = CVirtualListCtrl>
  static T* Replace(wxWindow* placeholder) {
    wxWindow* parent = placeholder->GetParent();
    const wxWindowID id = placeholder->GetId();
    placeholder->Hide();
    placeholder->Disable();
    placeholder->SetId(wxWindow::NewControlId());
    T* list = new T(parent, id, placeholder->GetPosition(), placeholder->GetSize());
    list->MoveAfterInTabOrder(placeholder);
    return list;
  }

  // The rows shown; not owned, kept alive by the page while it is shown.
  void SetModel(RowModel* model);
  RowModel* Model() const { return m_pModel; }
  // After the model's rows changed: the row count, the selection, a repaint
  // unless the rows show as the last paint drew them; the sort arrow goes
  // once the rows are no longer in the order it shows.
  void Reload();
  // Around a refill of the model: the list paints nothing meanwhile and
  // reads nothing of the model (as a frozen window draws nothing), and at
  // the end repaints only if a paint came in between. The toolkit's thaw
  // repaints the whole list and every window under it, changed or not.
  void BeginRefill() { ++m_nRefills; }
  void EndRefill();
  bool Refilling() const { return m_nRefills > 0; }
  // Deletes every column and inserts the model's columns in display order,
  // each with its field's title and width.
  void BuildColumns();

  // Sorting. The handler sorts the model by `field` in `direction` (-1
  // ascending); without one the field's texts are compared without regard
  // to case.
  using SortHandler = std::function<void(int field, int direction)>;
  void SetSortHandler(SortHandler handler) { m_fnSort = std::move(handler); }
  // What a tap on the title of `column` does.
  void SortByColumn(int column);
  SortState& Sorting() { return m_sort; }
  CSortHeaderCtrl& Header() { return m_header; }
  const CSortHeaderCtrl& Header() const { return m_header; }
  // The title bar as its paint handler draws it, `size` its client size.
  void PaintHeader(wxDC& dc, const wxSize& size) const;
  // The toolkit's windows of the list: the title bar and the rows' area.
  wxWindow* HeaderWindow() const { return m_pHeaderWindow; }
  wxWindow* RowsWindow() const;

  // Widths of the columns in display order.
  std::vector<int> ColumnWidths() const;
  void SetColumnWidths(const std::vector<int>& widths);
  // The path-named widths value ("dcw" ...) of the suite's registry.
  void SaveWidths(const std::wstring& code) const;
  void LoadWidths(const std::wstring& code);
  // Every column as wide as the wider of its contents and its title, then
  // the last one widened so the columns fill the list.
  void AutoSizeColumns();
  // One column as wide as the wider of its contents and its title.
  void AutoSizeColumn(int column);
  void StretchLastColumn();

  // The rows' small images: a copy of `images` (may be nullptr), owned by
  // the list.
  void SetRowImages(const wxImageList* images);
  wxImageList* RowImages() const { return m_images.get(); }

  // The selection comes from the model (so do the rows' records).
  int SelectedRow() const;
  void SelectRow(int row);

  // What the list paints (also what tests read).
  wxString OnGetItemText(long item, long column) const override;
  int OnGetItemImage(long item) const override;
  wxItemAttr* OnGetItemAttr(long item) const override;

 protected:
  // A list with a paint of its own for the rows (as one whose rows have
  // attributes of their own must have) clears this; otherwise the rows are
  // drawn by PaintRowsAsToolkit.
  bool m_bDrawsRowsAsToolkit = true;

  // Installs an image list the list then owns (the icon list fills its own).
  void InstallImages(std::unique_ptr<wxImageList> images);
  // The column titles fitted to their widths, and a repaint of the bar
  // unless it shows as its last paint drew it.
  void RefreshHeader();

 private:
  class RowsPaintWatch;
  struct RowsPaint;
  // What the rows' window and the title bar show, to tell whether a change
  // needs a paint: a list refreshed with the same rows needs none.
  struct ShownRows;
  struct ShownHeader;
  ShownRows RowsShownNow() const;
  ShownHeader HeaderShownNow() const;
  bool RowsShowAsPainted() const;
  // Sets the widths that differ (the toolkit lays out and repaints every
  // row after any width is set).
  void ApplyColumnWidths(const std::vector<int>& widths);
  // The rows as the toolkit's list draws them, pixel for pixel, with the
  // texts' sizes and cut forms kept from one paint to the next (the
  // toolkit measures every cell, and a cut one character by character, at
  // every paint), and columns outside the window left out.
  void PaintRowsAsToolkit(wxWindow& rows);
  bool DrawsRowsAsToolkit() const;
  void DrawRowAsToolkit(wxDC& dc, const RowsPaint& paint, long row, const wxRect& rect) const;
  void DrawCellText(wxDC& dc, const RowsPaint& paint, const wxString& text, int column, int x,
                    int yMid, int width) const;
  void OnColumnClick(wxListEvent& event);
  void OnSelectionChange(wxListEvent& event);
  void OnColumnResized(wxListEvent& event);
  void SyncSelectionFromControl();
  void ShowModelSelection();
  void HookHeaderWindow();
  wxWindow* ChildAt(const void* address) const;
  void DrawTitle(wxDC& dc, int column, const wxRect& rect) const;
  void DrawSortArrow(wxDC& dc, const wxRect& rect, bool up) const;
  int HeaderScrollOffset() const;
  // The width of `text` in the list's font (kept: see TextWidthCache).
  int MeasureText(std::wstring_view text) const;
  // What the texts of `column` and its title need.
  int ContentWidth(int column) const;

  RowModel* m_pModel = nullptr;
  SortHandler m_fnSort;
  SortState m_sort;
  CSortHeaderCtrl m_header;
  std::unique_ptr<wxImageList> m_images;
  wxWindow* m_pHeaderWindow = nullptr;
  int m_nPressedColumn = -1;
  int m_nRefills = 0;
  bool m_bPaintSkipped = false;  // a paint came during a refill
  bool m_bShowingSelection = false;
  std::unique_ptr<RowsPaintWatch> m_pRowsPaintWatch;
  std::unique_ptr<ShownRows> m_pPaintedRows;      // as the rows' last paint drew them
  std::unique_ptr<ShownHeader> m_pPaintedHeader;  // as the bar's last paint drew it
  mutable CellTextCache m_cellTexts;
  mutable TextLayouts m_cellLayouts;
  mutable wxFont m_cellTextsFont;  // the font m_cellTexts and m_cellLayouts were made in
  // The column titles' sizes and layouts in the title bar's font.
  mutable CellTextCache m_titleTexts;
  mutable TextLayouts m_titleLayouts;
  mutable wxFont m_titlesFont;
  mutable TextWidthCache m_widths;
  mutable wxFont m_widthsFont;  // the font m_widths were measured in
};

}  // namespace korvane
