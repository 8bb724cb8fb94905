/*
 * Builds the toolbar's buttons once, in the order of MainToolbar, and afterwards only shows, hides
 * and enables them. Presses go out as menu commands to the target window, while Apply brings the
 * state in. The buttons are children of the band, which deletes them, so the pointers kept here
 * are good only as long as the band lives.
 */
#include "shell/tool_buttons_ctrl.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/dcmemory.h>

#include "resources/command_ids.h"
#include "resources/string_table.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

wxBitmap ToolBitmap(int command) {
  const wxSize size(ui::Scaled(kToolbarImageSize), ui::Scaled(kToolbarImageSize));
  struct Art {
    int command;
    const char* art;
  };
  static const Art kArt[] = {
      {cmd::kGoBack, wxART_GO_HOME},
      {cmd::kSave, wxART_FILE_SAVE},
      {cmd::kRefresh, "view-refresh"},
      {cmd::kOpen, wxART_FILE_OPEN},
      {cmd::kProperties, "document-properties"},
      {cmd::kOptions, "preferences-system"},
      {cmd::kCustomize, "preferences-desktop"},
      {cmd::kUpLevel, wxART_GO_UP},
      {cmd::kChangeView, wxART_LIST_VIEW},
      {cmd::kHelp, wxART_HELP},
  };
  // Both a command without an entry and an entry the art provider has no picture for end at the
  // square below.
  for (const auto& a : kArt) {
    if (a.command != command) continue;
    wxBitmap bmp = wxArtProvider::GetBitmap(a.art, wxART_TOOLBAR, size);
    if (bmp.IsOk()) return bmp;
  }
  // A plain square keeps the button usable when the theme has nothing.
  wxBitmap bmp(size);
  {
    // The inner block ends the DC, which releases the bitmap before it is returned; a bitmap still
    // selected into a DC must not be used elsewhere.
    wxMemoryDC dc(bmp);
    dc.SetBackground(wxBrush(wxColour(87, 136, 191)));
    dc.Clear();
  }
  return bmp;
}

// A tool's press travels as the tool bar's did: a menu command to the frame,
// which hands it to the module host first.
void SendCommand(wxWindow* target, int command) {
  wxCommandEvent event(wxEVT_MENU, ui::WxId(command));
  event.SetEventObject(target);
  // Handled before this returns, not queued.
  target->ProcessWindowEvent(event);
}

constexpr long kFlatButton = wxBU_EXACTFIT | wxBORDER_NONE;

}  // namespace

CToolButtons::CToolButtons(wxWindow* band, wxSizer* row, wxWindow* target,
                           const DropDown& onViewsDropDown) {
  for (const ToolbarButton& tool : MainToolbar()) {
    auto* button = new wxBitmapButton(band, wxID_ANY, ToolBitmap(tool.command), wxDefaultPosition,
                                      wxDefaultSize, kFlatButton);
    button->SetToolTip(wxString(LoadString(tool.tooltipId)));
    const int command = tool.command;
    button->Bind(wxEVT_BUTTON,
                 [target, command](wxCommandEvent&) { SendCommand(target, command); });
    row->Add(button, 0, wxALIGN_CENTRE_VERTICAL | wxTOP, 1);
    m_tools.push_back({command, button});
    if (!tool.dropDown) continue;
    m_pViewsArrow = new wxButton(band, wxID_ANY, wxString::FromUTF8("\xE2\x96\xBE"),
                                 wxDefaultPosition, wxDefaultSize, kFlatButton);
    m_pViewsArrow->SetToolTip(button->GetToolTipText());
    // The callback is copied because the parameter is a reference that may be gone by the time of
    // a press. The captured this means the object must stay at its address while the arrow can be
    // pressed.
    m_pViewsArrow->Bind(wxEVT_BUTTON, [this, onViewsDropDown](wxCommandEvent&) {
      if (onViewsDropDown) onViewsDropDown(m_pViewsArrow);
    });
    row->Add(m_pViewsArrow, 0, wxALIGN_CENTRE_VERTICAL | wxTOP, 1);
  }
}

bool CToolButtons::Apply(const ToolbarState& state) {
  bool changed = false;
  for (const Tool& tool : m_tools) {
    const bool visible = state.IsVisible(tool.command);
    std::vector<wxWindow*> parts{tool.button};
    // The arrow has no command of its own, so it follows the Views tool.
    if (tool.command == cmd::kChangeView && m_pViewsArrow) parts.push_back(m_pViewsArrow);
    for (wxWindow* part : parts) {
      if (part->IsShown() != visible) {
        part->Show(visible);
        changed = true;
      }
      // A hidden tool is disabled too. A change of the enabled flag alone does not count as a
      // change, as it moves nothing in the row.
      part->Enable(visible && state.IsEnabled(tool.command));
    }
  }
  return changed;
}

void CToolButtons::PrepareHidden() {
  std::vector<wxWindow*> parts;
  for (const Tool& tool : m_tools) parts.push_back(tool.button);
  if (m_pViewsArrow) parts.push_back(m_pViewsArrow);
  for (wxWindow* part : parts)
    if (!part->IsShown()) {
      // Show and Hide in turn leave the button hidden, as Apply last set it.
      part->Show();
      part->Hide();
    }
}

std::vector<int> CToolButtons::VisibleCommands() const {
  std::vector<int> out;
  for (const Tool& tool : m_tools)
    if (tool.button->IsShown()) out.push_back(tool.command);
  return out;
}

bool CToolButtons::IsEnabled(int command) const {
  const wxButton* button = ButtonOf(command);
  // False for an unknown command and for a hidden tool as well.
  return button && button->IsShown() && button->IsEnabled();
}

wxButton* CToolButtons::ButtonOf(int command) const {
  for (const Tool& tool : m_tools)
    if (tool.command == command) return tool.button;
  return nullptr;
}

}  // namespace korvane
