#include "framework/color_tree_ctrl.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "ui/shared_resources.h"
#include "ui/tap_and_hold.h"
#include "ui/tree_buttons.h"

namespace korvane {
namespace {

constexpr int kIconSize = 16;

}  // namespace

CColorTreeCtrl::CColorTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, long style)
    : wxTreeCtrl(parent, id, pos, size, style) {
  ui::ScaleTreeButtons(this);
  // Entries of deleted items go with them, so the maps only hold live items.
  Bind(wxEVT_TREE_DELETE_ITEM, &CColorTreeCtrl::OnDeleteItem, this);
  ui::EnableTapAndHold(this);
  Bind(wxEVT_PAINT, &CColorTreeCtrl::OnPaint, this);
}

CColorTreeCtrl::~CColorTreeCtrl() {
  // The items go while the maps their delete events erase from still
  // exist; the base class would delete them after the maps are gone.
  DeleteAllItems();
}

void CColorTreeCtrl::OnDeleteItem(wxTreeEvent& event) {
  m_colours.erase(event.GetItem().GetID());
  m_icons.erase(event.GetItem().GetID());
  event.Skip();
}

void CColorTreeCtrl::SetItemColor(const wxTreeItemId& item, const wxColour& colour) {
  if (!item.IsOk()) return;
  m_colours[item.GetID()] = colour;
  SetItemTextColour(item,
                    colour.IsOk() ? colour : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
  Refresh();
  // A frozen tree paints when it thaws; painting at once would only wait
  // on the display server, once per coloured item of a rebuild.
  if (!IsFrozen()) Update();
}

void CColorTreeCtrl::SetItemIcon(const wxTreeItemId& item, const wxBitmap& icon) {
  if (!item.IsOk() || !icon.IsOk()) return;
  wxBitmap bmp = icon;
  const int size = ui::Scaled(kIconSize);
  if (bmp.GetWidth() != size || bmp.GetHeight() != size)
    bmp = wxBitmap(icon.ConvertToImage().Rescale(size, size));
  m_icons[item.GetID()] = bmp;
  Refresh();
}

void CColorTreeCtrl::Clear() {
  const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
  for (const auto& [id, colour] : m_colours) SetItemTextColour(wxTreeItemId(id), text);
  m_colours.clear();
  m_icons.clear();
  Refresh();
}

// The tree paints itself first; the icons go over its drawing.
void CColorTreeCtrl::OnPaint(wxPaintEvent& event) {
  wxGenericTreeCtrl::OnPaint(event);
  if (m_icons.empty()) return;
  wxPaintDC dc(this);
  PaintIcons(dc);
}

void CColorTreeCtrl::PaintIcons(wxDC& dc) const {
  const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(window));
  for (const auto& [id, icon] : m_icons) {
    const wxTreeItemId item(id);
    wxRect text;
    if (!IsVisible(item) || !GetBoundingRect(item, text, true)) continue;
    const int width = ui::Scaled(kIconBox);
    const wxRect box(text.x - width, text.y, width, text.height);
    dc.DrawRectangle(box);
    dc.DrawBitmap(icon, box.x, box.y, true);
  }
}

wxColour CColorTreeCtrl::StoredColor(const wxTreeItemId& item) const {
  const auto it = m_colours.find(item.GetID());
  return it == m_colours.end() ? wxNullColour : it->second;
}

bool CColorTreeCtrl::HasStoredColor(const wxTreeItemId& item) const {
  return m_colours.count(item.GetID()) != 0;
}

wxBitmap CColorTreeCtrl::StoredIcon(const wxTreeItemId& item) const {
  const auto it = m_icons.find(item.GetID());
  return it == m_icons.end() ? wxNullBitmap : it->second;
}

}  // namespace korvane
