#include "framework/color_list_ctrl.h"

#include <wx/settings.h>

namespace korvane {

CColorListCtrl::CColorListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, long style)
    : CVirtualListCtrl(parent, id, pos, size, style),
      m_clrText(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)),
      m_clrBack(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)),
      m_clrSelText(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)),
      m_clrSelBack(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)) {}

void CColorListCtrl::SetItemColor(long key, const wxColour& colour) {
  m_flags[key] |= kOwnColour;
  m_colours[key] = colour;
  RefreshItem(key);
}

void CColorListCtrl::SetItemFlags(long key, unsigned flags) {
  m_flags[key] |= flags & (kBold | kItalic);
  RefreshItem(key);
}

void CColorListCtrl::SetItemIcon(long key, const wxBitmap& icon) {
  if (!icon.IsOk() || !RowImages()) return;
  const int index = RowImages()->Add(icon);
  if (index >= 0) m_icons[key] = index;
  RefreshItem(key);
}

void CColorListCtrl::ClearAttributes() {
  m_flags.clear();
  m_colours.clear();
  m_icons.clear();
  Refresh();
}

bool CColorListCtrl::GetItemAttributes(long key, RowAttributes& attributes) const {
  const auto flags = m_flags.find(key);
  if (flags == m_flags.end()) return false;
  attributes.bold = (flags->second & kBold) != 0;
  attributes.italic = (flags->second & kItalic) != 0;
  if (flags->second & kOwnColour) {
    const auto colour = m_colours.find(key);
    if (colour != m_colours.end()) attributes.text = colour->second;
  }
  return true;
}

wxItemAttr* CColorListCtrl::OnGetItemAttr(long item) const {
  RowAttributes attributes;
  if (!m_bCustomDraw || !GetItemAttributes(item, attributes)) return nullptr;
  wxFont font = GetFont();
  font.SetWeight(attributes.bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
  font.SetStyle(attributes.italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
  m_attrRow = wxItemAttr(attributes.text.IsOk() ? attributes.text : m_clrText, m_clrBack, font);
  return &m_attrRow;
}

int CColorListCtrl::OnGetItemImage(long item) const {
  const auto icon = m_icons.find(item);
  return icon != m_icons.end() ? icon->second : CVirtualListCtrl::OnGetItemImage(item);
}

}  // namespace korvane
