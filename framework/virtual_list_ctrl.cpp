#include "framework/virtual_list_ctrl.h"

#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>

#include "common/format_helpers.h"
#include "common/suite_services.h"
#include "framework/column_set.h"
#include "ui/shared_resources.h"
#include "ui/tap_and_hold.h"

namespace korvane {
namespace {

constexpr int kImageSize = 16;
// Texts measured per column when sizing to contents: every one of a short
// list, else the longest by character count stand for all rows.
constexpr std::size_t kSizingSamples = 256;
// Space the list keeps around a cell's text and a title's text.
constexpr int kCellPadding = 12;

// The toolkit list's geometry of a row: where the first column's content
// starts, what each column keeps free at its right, and the space between
// a row's image and its text.
constexpr int kRowContentLeft = 2;
constexpr int kColumnRightGap = 8;
constexpr int kImageTextGap = 5;

}  // namespace

ExtentMeasure MeasureIn(wxDC& dc) {
  return [&dc](std::wstring_view text) {
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(wxString(text.data(), text.size()), &w, &h);
    return TextExtent{w, h};
  };
}

// First on the rows' window: paints the rows in place of the toolkit.
class CVirtualListCtrl::RowsPaintWatch : public wxEvtHandler {
 public:
  RowsPaintWatch(CVirtualListCtrl& list, wxWindow& rows) : m_list(list), m_rows(rows) {}
  bool ProcessEvent(wxEvent& event) override {
    if (event.GetEventType() != wxEVT_PAINT) return wxEvtHandler::ProcessEvent(event);
    if (m_list.Refilling()) {
      wxPaintDC dc(&m_rows);
      m_list.m_bPaintSkipped = true;
      m_list.m_pPaintedRows.reset();
      return true;
    }
    if (!m_list.DrawsRowsAsToolkit()) {
      m_list.m_pPaintedRows.reset();  // what the toolkit draws is not kept
      return wxEvtHandler::ProcessEvent(event);
    }
    m_list.PaintRowsAsToolkit(m_rows);
    return true;
  }

 private:
  CVirtualListCtrl& m_list;
  wxWindow& m_rows;
};

// What every row of one paint shares.
struct CVirtualListCtrl::RowsPaint {
  wxWindow* rows = nullptr;
  std::vector<int> widths;
  std::vector<int> aligns;            // wxLIST_FORMAT_... by column
  int shownLeft = 0, shownRight = 0;  // of the window, in the rows' coordinates
  long current = -1;
  bool hasFocus = false;
  wxColour text, selectedText;
  wxImageList* images = nullptr;
};

// Everything the rows' paint reads that a reload may change. The fonts and
// colours are left out: the toolkit repaints the list when they change.
struct CVirtualListCtrl::ShownRows {
  long count = 0, top = 0, perPage = 0, current = -1;
  int scrolledX = 0;
  bool hasFocus = false;
  wxSize window;
  std::vector<int> widths, aligns;
  // Of the rows in sight, top first: selected or not, image, every column's text.
  std::vector<bool> selected;
  std::vector<int> images;
  std::vector<wxString> texts;
  bool operator==(const ShownRows&) const = default;
};

// Everything the title bar's paint reads that sizing or sorting changes.
struct CVirtualListCtrl::ShownHeader {
  std::vector<int> widths;
  std::vector<std::wstring> titles;
  std::vector<SortArrow> arrows;
  int scrolledX = 0, pressedColumn = -1;
  bool pressed = false;
  wxSize window;
  bool operator==(const ShownHeader&) const = default;
};

CVirtualListCtrl::CVirtualListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                   const wxSize& size, long style)
    : wxListCtrl(parent, id, pos, size, style | wxLC_REPORT | wxLC_VIRTUAL) {
  m_header.m_fnRepaint = [this] { RefreshHeader(); };
  m_header.SetMargin(ui::Scaled(CSortHeaderCtrl::kMargin));
  SetRowImages(nullptr);
  Bind(wxEVT_LIST_COL_CLICK, &CVirtualListCtrl::OnColumnClick, this);
  Bind(wxEVT_LIST_ITEM_SELECTED, &CVirtualListCtrl::OnSelectionChange, this);
  Bind(wxEVT_LIST_ITEM_DESELECTED, &CVirtualListCtrl::OnSelectionChange, this);
  Bind(wxEVT_LIST_ITEM_FOCUSED, &CVirtualListCtrl::OnSelectionChange, this);
  Bind(wxEVT_LIST_COL_END_DRAG, &CVirtualListCtrl::OnColumnResized, this);
  HookHeaderWindow();
  ui::EnableTapAndHold(this, RowsWindow());
  if (wxWindow* rows = RowsWindow()) {
    m_pRowsPaintWatch = std::make_unique<RowsPaintWatch>(*this, *rows);
    rows->PushEventHandler(m_pRowsPaintWatch.get());
  }
}

CVirtualListCtrl::~CVirtualListCtrl() {
  // The base control still sends selection events while it takes its rows
  // down; by then this part of the list and maybe the model are gone.
  Unbind(wxEVT_LIST_ITEM_SELECTED, &CVirtualListCtrl::OnSelectionChange, this);
  Unbind(wxEVT_LIST_ITEM_DESELECTED, &CVirtualListCtrl::OnSelectionChange, this);
  Unbind(wxEVT_LIST_ITEM_FOCUSED, &CVirtualListCtrl::OnSelectionChange, this);
  m_pModel = nullptr;
  if (wxWindow* rows = RowsWindow(); rows && m_pRowsPaintWatch)
    rows->RemoveEventHandler(m_pRowsPaintWatch.get());
  // The image list goes after the control, which no longer refers to it.
  SetImageList(nullptr, wxIMAGE_LIST_SMALL);
}

// The toolkit's list keeps its title bar and rows' window as children of
// classes it does not publish: found by address among the children.
wxWindow* CVirtualListCtrl::ChildAt(const void* address) const {
  if (!address) return nullptr;
  for (wxWindow* child : GetChildren())
    if (dynamic_cast<const void*>(child) == address) return child;
  return nullptr;
}

void CVirtualListCtrl::HookHeaderWindow() {
  if (wxWindow* child = ChildAt(static_cast<const void*>(m_headerWin))) {
    m_pHeaderWindow = child;
    child->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
      m_header.SetPressed(true);
      m_nPressedColumn = CSortHeaderCtrl::HitTest(ColumnWidths(), m_pHeaderWindow->GetSize().y,
                                                  e.GetX() + HeaderScrollOffset(), e.GetY());
      m_pHeaderWindow->Refresh();
      e.Skip();
    });
    auto release = [this] {
      m_header.SetPressed(false);
      m_nPressedColumn = -1;
      m_pHeaderWindow->Refresh();
    };
    child->Bind(wxEVT_LEFT_UP, [release](wxMouseEvent& e) {
      release();
      e.Skip();
    });
    child->Bind(wxEVT_MOUSE_CAPTURE_LOST, [release](wxMouseCaptureLostEvent& e) {
      release();
      e.Skip();
    });
    // The bar is painted here, whole: the toolkit's own painting has no
    // room kept for the arrow.
    child->Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    child->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(m_pHeaderWindow);
      if (Refilling()) {
        m_bPaintSkipped = true;
        m_pPaintedHeader.reset();
        return;
      }
      PaintHeader(dc, m_pHeaderWindow->GetClientSize());
      m_pPaintedHeader = std::make_unique<ShownHeader>(HeaderShownNow());
    });
  }
}

wxWindow* CVirtualListCtrl::RowsWindow() const {
  return ChildAt(static_cast<const void*>(m_mainWin));
}

int CVirtualListCtrl::HeaderScrollOffset() const {
  int unit = 0, start = 0;
  GetScrollPixelsPerUnit(&unit, nullptr);
  GetViewStart(&start, nullptr);
  return unit * start;
}

void CVirtualListCtrl::PaintHeader(wxDC& dc, const wxSize& size) const {
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
  const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(face));
  dc.DrawRectangle(0, 0, size.x, size.y);
  const wxFont font = m_pHeaderWindow ? m_pHeaderWindow->GetFont() : GetFont();
  if (!(font == m_titlesFont)) {
    m_titleTexts.Clear();
    m_titleLayouts.Clear();
    m_titlesFont = font;
  }
  dc.SetFont(font);

  const std::vector<int> widths = ColumnWidths();
  int x = -HeaderScrollOffset();
  for (std::size_t c = 0; c < widths.size(); ++c) {
    // A title draws only inside its own rectangle: those outside the bar
    // are not laid out.
    if (x < size.x && x + widths[c] > 0)
      DrawTitle(dc, static_cast<int>(c), wxRect(x, 0, widths[c], size.y));
    x += widths[c];
  }
  // The raised frame between the titles.
  auto column = [&](int at, const wxColour& colour) {
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(at, 0, 1, size.y);
  };
  x = -HeaderScrollOffset();
  for (std::size_t c = 0; c < widths.size(); ++c) {
    x += widths[c];
    column(x - 2, face);
    column(x - 1, face);
    column(x, shadow);
    column(x + 1, light);
    if (m_header.IsPressed() && static_cast<int>(c) == m_nPressedColumn) column(x - 1, shadow);
  }
}

void CVirtualListCtrl::DrawTitle(wxDC& dc, int column, const wxRect& rect) const {
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.DrawRectangle(rect);
  CellClip clip(dc, rect.x, rect.y, rect.width, rect.height);
  wxListItem item;
  item.SetMask(wxLIST_MASK_FORMAT);
  GetColumn(column, item);
  const int margin = m_header.Margin();
  wxRect text = rect;
  text.Deflate(margin, 0);
  const SortArrow arrow = m_header.ArrowFor(column);
  if (arrow != SortArrow::None) text.width -= 3 * margin;
  if (m_header.IsPressed() && column == m_nPressedColumn) text.Offset(1, 2);
  const ExtentMeasure measure = MeasureIn(dc);
  const std::wstring title =
      m_pModel && column < static_cast<int>(m_pModel->ColumnCount())
          ? m_header.FitColumnTitle(
                column, m_pModel->ColumnTitle(std::size_t(column)), rect.width,
                [&](std::wstring_view t) { return m_titleTexts.Extent(t, measure).width; })
          : std::wstring();
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
  // Placed as the context's label drawing places one line in `text`,
  // centred from top to bottom.
  if (!title.empty()) {
    const TextExtent extent = m_titleTexts.Extent(title, measure);
    int x = text.GetLeft();
    if (item.GetAlign() == wxLIST_FORMAT_RIGHT)
      x = text.GetRight() - extent.width;
    else if (item.GetAlign() == wxLIST_FORMAT_CENTRE)
      x = (text.GetLeft() + text.GetRight() + 1 - extent.width) / 2;
    const int y = (text.GetTop() + text.GetBottom() + 1 - extent.height) / 2;
    m_titleLayouts.Draw(dc, wxString(title), x, y);
  }
  if (arrow != SortArrow::None) DrawSortArrow(dc, rect, arrow == SortArrow::Up);
}

// Pixel by pixel, so the lines stay one crisp pixel wide. Lit from the top
// left: the shadow on the left slant, the highlight on the right one; the
// base is lit when it is at the bottom.
void CVirtualListCtrl::DrawSortArrow(wxDC& dc, const wxRect& rect, bool up) const {
  const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
  const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
  const SortTriangle t = ArrowTriangle(rect.x, rect.width, rect.height, m_header.Margin(), up);
  auto pixel = [&dc](int x, int y, const wxColour& colour) {
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(x, y, 1, 1);
  };
  for (int i = 0; i < t.rows; ++i) {
    const int y = t.RowY(i);
    if (i == t.rows - 1) {
      for (int x = t.apexX - i; x <= t.apexX + i; ++x) pixel(x, y, up ? light : shadow);
      continue;
    }
    pixel(t.apexX - i, y, shadow);
    if (i > 0) pixel(t.apexX + i, y, light);
  }
}

void CVirtualListCtrl::SetModel(RowModel* model) {
  m_pModel = model;
  Reload();
}

void CVirtualListCtrl::Reload() {
  const long rows = m_pModel ? static_cast<long>(m_pModel->RowCount()) : 0;
  // Rows collected again are in walk order, whatever the bar last showed.
  if (m_header.ArrowShown() && (!m_pModel || !m_pModel->InSortedOrder()))
    m_header.ShowSortArrow(false);
  if (GetItemCount() != rows) SetItemCount(rows);
  ShowModelSelection();
  // A refresh that collected the same rows again changes nothing in sight.
  if (!RowsShowAsPainted()) Refresh();
}

void CVirtualListCtrl::EndRefill() {
  if (m_nRefills == 0 || --m_nRefills > 0 || !m_bPaintSkipped) return;
  m_bPaintSkipped = false;
  Refresh();
}

CVirtualListCtrl::ShownRows CVirtualListCtrl::RowsShownNow() const {
  ShownRows shown;
  shown.count = GetItemCount();
  shown.top = std::max(GetTopItem(), 0L);
  shown.perPage = GetCountPerPage();
  shown.current = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
  shown.scrolledX = HeaderScrollOffset();
  shown.hasFocus = HasFocus();
  if (wxWindow* rows = RowsWindow()) shown.window = rows->GetClientSize();
  shown.widths = ColumnWidths();
  for (int c = 0; c < GetColumnCount(); ++c) {
    wxListItem column;
    column.SetMask(wxLIST_MASK_FORMAT);
    GetColumn(c, column);
    shown.aligns.push_back(column.GetAlign());
  }
  // The columns in sight, as the paint finds them (it asks for no others' texts).
  std::vector<int> inSight;
  int left = kRowContentLeft;
  for (std::size_t c = 0; c < shown.widths.size(); ++c) {
    if (left < shown.scrolledX + shown.window.x && left + shown.widths[c] > shown.scrolledX)
      inSight.push_back(static_cast<int>(c));
    left += shown.widths[c];
  }
  const long last = std::min<long>(shown.top + shown.perPage, shown.count - 1);
  for (long row = shown.top; row <= last; ++row) {
    shown.selected.push_back(GetItemState(row, wxLIST_STATE_SELECTED) != 0);
    shown.images.push_back(OnGetItemImage(row));
    for (const int c : inSight) shown.texts.push_back(OnGetItemText(row, c));
  }
  return shown;
}

bool CVirtualListCtrl::RowsShowAsPainted() const {
  return DrawsRowsAsToolkit() && m_pPaintedRows && *m_pPaintedRows == RowsShownNow();
}

CVirtualListCtrl::ShownHeader CVirtualListCtrl::HeaderShownNow() const {
  ShownHeader shown;
  shown.widths = ColumnWidths();
  const int titles = m_pModel ? static_cast<int>(m_pModel->ColumnCount()) : 0;
  for (int c = 0; c < GetColumnCount(); ++c) {
    shown.titles.push_back(c < titles ? m_pModel->ColumnTitle(std::size_t(c)) : std::wstring());
    shown.arrows.push_back(m_header.ArrowFor(c));
  }
  shown.scrolledX = HeaderScrollOffset();
  shown.pressed = m_header.IsPressed();
  shown.pressedColumn = m_nPressedColumn;
  if (m_pHeaderWindow) shown.window = m_pHeaderWindow->GetClientSize();
  return shown;
}

void CVirtualListCtrl::ShowModelSelection() {
  m_bShowingSelection = true;
  const int wanted = m_pModel ? m_pModel->Selection() : -1;
  for (long item = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
       item = GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    if (item != wanted) SetItemState(item, 0, wxLIST_STATE_SELECTED);
  if (wanted >= 0 && wanted < GetItemCount()) {
    SetItemState(wanted, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    EnsureVisible(wanted);
  }
  m_bShowingSelection = false;
}

void CVirtualListCtrl::BuildColumns() {
  DeleteAllColumns();
  if (!m_pModel) return;
  for (std::size_t c = 0; c < m_pModel->ColumnCount(); ++c) {
    const int field = m_pModel->ColumnField(c);
    InsertColumn(static_cast<long>(c), wxString(m_pModel->ColumnTitle(c)), wxLIST_FORMAT_LEFT,
                 ui::Scaled(m_pModel->FieldWidth(static_cast<std::size_t>(field))));
  }
  RefreshHeader();
}

int CVirtualListCtrl::MeasureText(std::wstring_view text) const {
  // Widths measured in another font say nothing about this one.
  const wxFont font = GetFont();
  if (!(font == m_widthsFont)) {
    m_widths.Clear();
    m_widthsFont = font;
  }
  return m_widths.Width(
      text, [this](std::wstring_view t) { return GetTextExtent(wxString(t.data(), t.size())).x; });
}

void CVirtualListCtrl::RefreshHeader() {
  bool retitled = false;
  if (m_pModel) {
    const TextMeasure measure = [this](std::wstring_view text) { return MeasureText(text); };
    const int count = std::min<int>(GetColumnCount(), static_cast<int>(m_pModel->ColumnCount()));
    for (int c = 0; c < count; ++c) {
      const std::wstring title = m_header.FitColumnTitle(c, m_pModel->ColumnTitle(std::size_t(c)),
                                                         GetColumnWidth(c), measure);
      wxListItem item;
      item.SetMask(wxLIST_MASK_TEXT);
      GetColumn(c, item);
      // The toolkit lays out and repaints every row after a title is set.
      if (item.GetText() == title) continue;
      item.SetText(title);
      SetColumn(c, item);
      retitled = true;
    }
  }
  if (m_pHeaderWindow &&
      (retitled || !m_pPaintedHeader || !(*m_pPaintedHeader == HeaderShownNow())))
    m_pHeaderWindow->Refresh();
}

void CVirtualListCtrl::SortByColumn(int column) {
  if (!m_pModel || column < 0 || column >= static_cast<int>(m_pModel->ColumnCount())) return;
  const bool ascending = m_sort.Tap(column);
  m_header.ShowSortArrow(true);
  m_header.SetSortColumn(column, ascending);
  const int field = m_pModel->ColumnField(std::size_t(column));
  if (m_fnSort)
    m_fnSort(field, m_sort.direction);
  else
    m_pModel->SortByText(std::size_t(field), m_sort.direction);
  Reload();
}

void CVirtualListCtrl::OnColumnClick(wxListEvent& event) {
  // The page's sorting answers the tap; it does not travel further.
  SortByColumn(event.GetColumn());
}

void CVirtualListCtrl::OnSelectionChange(wxListEvent& event) {
  if (!m_bShowingSelection) SyncSelectionFromControl();
  event.Skip();
}

void CVirtualListCtrl::SyncSelectionFromControl() {
  if (!m_pModel) return;
  m_pModel->Select(static_cast<int>(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)));
  m_pModel->SetFocusRow(static_cast<int>(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED)));
}

void CVirtualListCtrl::OnColumnResized(wxListEvent& event) {
  CallAfter([this] { RefreshHeader(); });
  event.Skip();
}

std::vector<int> CVirtualListCtrl::ColumnWidths() const {
  std::vector<int> widths(static_cast<std::size_t>(GetColumnCount()));
  for (std::size_t c = 0; c < widths.size(); ++c) widths[c] = GetColumnWidth(static_cast<int>(c));
  return widths;
}

void CVirtualListCtrl::SetColumnWidths(const std::vector<int>& widths) {
  std::vector<int> clamped(widths.begin(), widths.end());
  for (int& w : clamped) w = std::max(w, 0);
  ApplyColumnWidths(clamped);
  RefreshHeader();
}

void CVirtualListCtrl::ApplyColumnWidths(const std::vector<int>& widths) {
  const int count = std::min<int>(GetColumnCount(), static_cast<int>(widths.size()));
  for (int c = 0; c < count; ++c)
    if (GetColumnWidth(c) != widths[std::size_t(c)]) SetColumnWidth(c, widths[std::size_t(c)]);
}

// Stored widths are the handheld's pixels, so a change of scale keeps the
// columns' proportions.
void CVirtualListCtrl::SaveWidths(const std::wstring& code) const {
  std::vector<int> widths = ColumnWidths();
  for (int& w : widths) w = ui::Unscaled(w);
  SaveColumnWidths(SuiteRegistry(), code, widths);
}

void CVirtualListCtrl::LoadWidths(const std::wstring& code) {
  std::vector<int> widths = ColumnWidths();
  for (int& w : widths) w = ui::Unscaled(w);
  if (!LoadColumnWidths(SuiteRegistry(), code, widths)) return;
  for (int& w : widths) w = ui::Scaled(w);
  SetColumnWidths(widths);
}

void CVirtualListCtrl::AutoSizeColumns() {
  if (!m_pModel) return;
  std::vector<int> widths(static_cast<std::size_t>(GetColumnCount()));
  for (std::size_t c = 0; c < widths.size(); ++c) widths[c] = ContentWidth(static_cast<int>(c));
  // Set once, stretched: a width set and then set back still lays the rows out again.
  if (!widths.empty()) widths.back() = StretchedLastColumnWidth(widths, GetClientSize().x);
  ApplyColumnWidths(widths);
  RefreshHeader();
}

void CVirtualListCtrl::AutoSizeColumn(int column) {
  if (!m_pModel || column < 0 || column >= GetColumnCount()) return;
  const int width = ContentWidth(column);
  if (width != GetColumnWidth(column)) SetColumnWidth(column, width);
  RefreshHeader();
}

int CVirtualListCtrl::ContentWidth(int c) const {
  std::size_t rows = m_pModel->RowCount();
  const std::size_t col = std::size_t(c);
  // The title is shown whole when its text area holds it with the header's
  // allowance (see FitTitle).
  const int margin = m_header.Margin();
  int width = MeasureText(m_pModel->ColumnTitle(col)) + 2 * margin + 3 * margin + 3 +
              (m_header.ArrowFor(c) != SortArrow::None ? 3 * margin : 0);
  const int field = m_pModel->ColumnField(col);
  if (field < 0) rows = 0;  // a column past the model's shows no texts
  auto text = [this, field](std::size_t row) -> const std::wstring& {
    return m_pModel->FieldText(row, std::size_t(field));
  };
  // The longest texts by length are the widest in practice; measuring
  // every cell of a long list would cost more than the list itself.
  std::vector<std::pair<std::size_t, std::size_t>> longest;  // (length, row)
  longest.reserve(std::min(rows, kSizingSamples));
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t len = text(r).size();
    if (longest.size() < kSizingSamples) {
      longest.emplace_back(len, r);
      std::push_heap(longest.begin(), longest.end(), std::greater<>());
    } else if (len > longest.front().first) {
      std::pop_heap(longest.begin(), longest.end(), std::greater<>());
      longest.back() = {len, r};
      std::push_heap(longest.begin(), longest.end(), std::greater<>());
    }
  }
  int cells = 0;
  for (const auto& sample : longest) cells = std::max(cells, MeasureText(text(sample.second)));
  if (c == 0 && GetImageList(wxIMAGE_LIST_SMALL)) cells += ui::Scaled(kImageSize + 4);
  return std::max(width, cells + ui::Scaled(kCellPadding));
}

void CVirtualListCtrl::StretchLastColumn() {
  const int count = GetColumnCount();
  if (count == 0) return;
  const int width = StretchedLastColumnWidth(ColumnWidths(), GetClientSize().x);
  if (width != GetColumnWidth(count - 1)) SetColumnWidth(count - 1, width);
  RefreshHeader();
}

void CVirtualListCtrl::SetRowImages(const wxImageList* images) {
  const int size = ui::Scaled(kImageSize);
  auto own = std::make_unique<wxImageList>(size, size, true, 1);
  if (images)
    for (int i = 0; i < images->GetImageCount(); ++i) own->Add(images->GetBitmap(i));
  InstallImages(std::move(own));
}

void CVirtualListCtrl::InstallImages(std::unique_ptr<wxImageList> images) {
  SetImageList(images.get(), wxIMAGE_LIST_SMALL);
  m_images = std::move(images);
  RefreshHeader();
}

// The control's own selection: handlers of a selection event may run before
// the list has passed the change on to the model.
int CVirtualListCtrl::SelectedRow() const {
  return m_pModel ? static_cast<int>(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) : -1;
}

void CVirtualListCtrl::SelectRow(int row) {
  if (!m_pModel) return;
  m_pModel->Select(row);
  m_pModel->SetFocusRow(row);
  ShowModelSelection();
}

wxString CVirtualListCtrl::OnGetItemText(long item, long column) const {
  if (!m_pModel || item < 0 || column < 0) return wxString();
  return wxString(m_pModel->CellText(std::size_t(item), std::size_t(column)));
}

int CVirtualListCtrl::OnGetItemImage(long item) const {
  if (!m_pModel || item < 0 || std::size_t(item) >= m_pModel->RowCount()) return -1;
  return m_pModel->RowImage(std::size_t(item));
}

wxItemAttr* CVirtualListCtrl::OnGetItemAttr(long) const { return nullptr; }

// Rules, striped rows and check boxes are left to the toolkit's paint.
bool CVirtualListCtrl::DrawsRowsAsToolkit() const {
  return m_bDrawsRowsAsToolkit && !HasFlag(wxLC_HRULES | wxLC_VRULES) && !HasCheckBoxes() &&
         !GetAlternateRowColour().IsOk();
}

void CVirtualListCtrl::PaintRowsAsToolkit(wxWindow& rows) {
  wxPaintDC dc(&rows);
  const long count = GetItemCount();
  if (count == 0) {
    m_pPaintedRows = std::make_unique<ShownRows>(RowsShownNow());
    return;
  }
  // Asking for a row's rectangle lays the list out first when that is due.
  wxRect first;
  if (!GetItemRect(0, first)) {
    m_pPaintedRows.reset();
    return;
  }
  const int lineHeight = first.height;
  m_pPaintedRows = std::make_unique<ShownRows>(RowsShownNow());
  PrepareDC(dc);
  const wxFont font = GetFont();
  if (!(font == m_cellTextsFont)) {
    m_cellTexts.Clear();
    m_cellLayouts.Clear();
    m_cellTextsFont = font;
  }
  dc.SetFont(font);

  RowsPaint paint;
  paint.rows = &rows;
  paint.widths = ColumnWidths();
  for (int c = 0; c < GetColumnCount(); ++c) {
    wxListItem column;
    column.SetMask(wxLIST_MASK_FORMAT);
    GetColumn(c, column);
    paint.aligns.push_back(column.GetAlign());
  }
  paint.shownLeft = dc.DeviceToLogicalX(0);
  paint.shownRight = dc.DeviceToLogicalX(rows.GetClientSize().x);
  paint.current = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
  paint.hasFocus = HasFocus();
  paint.text = GetForegroundColour();
  paint.selectedText = wxSystemSettings::GetColour(
      paint.hasFocus ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_LISTBOXHIGHLIGHTTEXT);
  paint.images = GetImageList(wxIMAGE_LIST_SMALL);

  int rowWidth = 0;
  for (const int w : paint.widths) rowWidth += w;
  const int xOrigin = dc.LogicalToDeviceX(0), yOrigin = dc.LogicalToDeviceY(0);
  const long top = std::max(GetTopItem(), 0L);
  const long last = std::min<long>(top + GetCountPerPage(), count - 1);
  for (long row = top; row <= last; ++row) {
    const wxRect rect(0, static_cast<int>(row) * lineHeight, rowWidth, lineHeight);
    if (rows.IsExposed(rect.x + xOrigin, rect.y + yOrigin, rect.width, rect.height))
      DrawRowAsToolkit(dc, paint, row, rect);
  }
  if (paint.current >= 0) {
    const int flags =
        GetItemState(paint.current, wxLIST_STATE_SELECTED) ? int{wxCONTROL_SELECTED} : 0;
    const wxRect rect(0, static_cast<int>(paint.current) * lineHeight, rowWidth, lineHeight);
    wxRendererNative::Get().DrawFocusRect(&rows, dc, rect, flags);
  }
}

void CVirtualListCtrl::DrawRowAsToolkit(wxDC& dc, const RowsPaint& paint, long row,
                                        const wxRect& rect) const {
  const bool selected = GetItemState(row, wxLIST_STATE_SELECTED) != 0;
  dc.SetTextForeground(selected ? paint.selectedText : paint.text);
  if (selected) {
    int flags = wxCONTROL_SELECTED;
    if (paint.hasFocus) flags |= wxCONTROL_FOCUSED;
    if (row == paint.current) flags |= wxCONTROL_CURRENT;
    wxRendererNative::Get().DrawItemSelectionRect(paint.rows, dc, rect, flags);
  }
  const int yMid = rect.y + rect.height / 2;
  int x = rect.x + kRowContentLeft;
  for (std::size_t c = 0; c < paint.widths.size(); ++c) {
    int width = paint.widths[c];
    int left = x;
    x += width;
    // A cell draws only inside its column: one outside the window shows nothing.
    if (left >= paint.shownRight || left + width <= paint.shownLeft) continue;
    width -= kColumnRightGap;
    CellClip clip(dc, left, rect.y, width, rect.height);
    if (const int image = c == 0 ? OnGetItemImage(row) : -1; image != -1) {
      int imageWidth = 0, imageHeight = 0;
      if (paint.images) {
        paint.images->GetSize(image, imageWidth, imageHeight);
        paint.images->Draw(image, dc, left, yMid - imageHeight / 2, wxIMAGELIST_DRAW_TRANSPARENT);
      }
      left += imageWidth + kImageTextGap;
      width -= imageWidth + kImageTextGap;
    }
    const wxString text = OnGetItemText(row, static_cast<long>(c));
    if (!text.empty()) DrawCellText(dc, paint, text, static_cast<int>(c), left, yMid, width);
  }
}

void CVirtualListCtrl::DrawCellText(wxDC& dc, const RowsPaint& paint, const wxString& cell,
                                    int column, int x, int yMid, int width) const {
  // One line: breaks show as spaces.
  wxString text = cell;
  if (text.find(L'\n') != wxString::npos) text.Replace(L"\n", L" ");
  const std::wstring_view view(text.wc_str(), text.length());
  const ExtentMeasure measure = MeasureIn(dc);
  const TextExtent extent = m_cellTexts.Extent(view, measure);
  const int y = yMid - (extent.height + 1) / 2;
  CellClip clip(dc, x, y, width, extent.height);
  const CellFit fit = m_cellTexts.Fit(view, width, measure);
  if (fit.whole) {
    const int align = paint.aligns[std::size_t(column)];
    if (align == wxLIST_FORMAT_RIGHT)
      x += width - extent.width;
    else if (align == wxLIST_FORMAT_CENTRE)
      x += (width - extent.width) / 2;
    m_cellLayouts.Draw(dc, text, x, y);
    return;
  }
  m_cellLayouts.Draw(dc, text.Left(fit.headLength), x, y);
  if (fit.dots > 0) m_cellLayouts.Draw(dc, wxString(L"...", fit.dots), x + fit.headWidth, y);
}

}  // namespace korvane
