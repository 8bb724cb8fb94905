#include "framework/color_tree_ctrl.h"

#include <wx/settings.h>

namespace korvane {
namespace {

constexpr int kIconSize = 16;

}  // namespace

CColorTreeCtrl::CColorTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, long style)
    : wxTreeCtrl(parent, id, pos, size, style) {
  // Entries of deleted items go with them, so the maps only hold live items.
  Bind(wxEVT_TREE_DELETE_ITEM, [this](wxTreeEvent& e) {
    m_colours.erase(e.GetItem().GetID());
    m_icons.erase(e.GetItem().GetID());
    e.Skip();
  });
}

CColorTreeCtrl::~CColorTreeCtrl() {
  // The items go while the maps their delete events erase from still
  // exist; the base class would delete them after the maps are gone.
  DeleteAllItems();
  SetStateImageList(nullptr);
}

void CColorTreeCtrl::SetItemColor(const wxTreeItemId& item, const wxColour& colour) {
  if (!item.IsOk()) return;
  m_colours[item.GetID()] = colour;
  SetItemTextColour(item,
                    colour.IsOk() ? colour : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
  Refresh();
  Update();
}

void CColorTreeCtrl::SetItemIcon(const wxTreeItemId& item, const wxBitmap& icon) {
  if (!item.IsOk() || !icon.IsOk()) return;
  if (!m_iconImages) {
    m_iconImages = std::make_unique<wxImageList>(kIconSize, kIconSize, true, 1);
    SetStateImageList(m_iconImages.get());
  }
  wxBitmap bmp = icon;
  if (bmp.GetWidth() != kIconSize || bmp.GetHeight() != kIconSize)
    bmp = wxBitmap(icon.ConvertToImage().Rescale(kIconSize, kIconSize));
  const int index = m_iconImages->Add(bmp);
  if (index < 0) return;
  m_icons[item.GetID()] = index;
  SetItemState(item, index);
}

void CColorTreeCtrl::Clear() {
  const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
  for (const auto& [id, colour] : m_colours) SetItemTextColour(wxTreeItemId(id), text);
  for (const auto& [id, index] : m_icons) SetItemState(wxTreeItemId(id), wxTREE_ITEMSTATE_NONE);
  m_colours.clear();
  m_icons.clear();
  SetStateImageList(nullptr);
  m_iconImages.reset();
  Refresh();
}

wxColour CColorTreeCtrl::StoredColor(const wxTreeItemId& item) const {
  const auto it = m_colours.find(item.GetID());
  return it == m_colours.end() ? wxNullColour : it->second;
}

bool CColorTreeCtrl::HasStoredColor(const wxTreeItemId& item) const {
  return m_colours.count(item.GetID()) != 0;
}

int CColorTreeCtrl::StoredIcon(const wxTreeItemId& item) const {
  const auto it = m_icons.find(item.GetID());
  return it == m_icons.end() ? -1 : it->second;
}

}  // namespace korvane
