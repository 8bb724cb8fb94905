/*
 * Shows version data that was loaded beforehand: three fixed texts, and a list of names beside a
 * box with the selected name's value. The constructor takes the texts' controls from the template
 * but creates the list and the value box itself, below them. Each list item carries the index of
 * its pair, which OnNameSelected uses to fetch the value from the page's own copy of the data.
 */
#include "modules/software/file_version_page.h"

#include <wx/stattext.h>

#include <algorithm>

#include "framework/dialog_builder.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "ui/id_map.h"

namespace korvane {
namespace {

using K = ControlKind;

// The list box and the multi-line edit are made by the page itself; the
// template keeps their places.
constexpr int kBoxX = 4, kBoxY = 81, kBoxW = 70, kBoxH = 64;
// Leaves a gap of 4 after the list, which ends at 4 + 70 = 74. The edit ends at 78 + 79 = 157,
// level with the separator's right edge at 4 + 153.
constexpr int kEditX = 78, kEditW = 79;

DialogTemplate VersionTemplate() {
  DialogTemplate t;
  t.id = kFileVersionTemplate;
  t.w = 161;
  t.h = 149;
  t.controls = {
      Ctl(-1, K::Static, L"File version:", 4, 4, 50, 9),
      Ctl(1018, K::Static, L"", 56, 4, 101, 18),
      Ctl(-1, K::Static, L"Description:", 4, 24, 50, 9),
      Ctl(1019, K::Static, L"", 56, 24, 101, 18),
      Ctl(-1, K::Static, L"Copyright:", 4, 44, 50, 9),
      Ctl(1020, K::Static, L"", 56, 44, 101, 18),
      Ctl(-1, K::Bitmap, L"", 4, 65, 153, 1, style::kLeft, res::kSeparatorBitmap),
      Ctl(-1, K::Static, L"Other version information", 4, 70, 153, 9),
  };
  return t;
}

const DialogTemplateRegistration kTemplate(VersionTemplate);

// A name's item data: the index of its pair.
struct PairIndex : wxClientData {
  // The list box owns these objects once they are appended and deletes them with its items.
  explicit PairIndex(std::size_t i) : index(i) {}
  std::size_t index;
};

}  // namespace

CFileVersionPage::CFileVersionPage(wxWindow* parent, VersionPageData data)
    : wxPanel(parent, wxID_ANY), m_data(std::move(data)) {
  SetBackgroundColour(*wxWHITE);
  if (const DialogTemplate* t = FindDialogTemplate(kFileVersionTemplate)) {
    SetClientSize(ui::DialogSizeToPixels(t->w, t->h));
    m_controls = ui::BuildDialogControls(this, *t);
  }
  // Under the template's texts wherever the toolkit's heights moved them.
  const int boxY = std::max(ui::DialogUnitsToPixels(0, kBoxY).y,
                            ui::ControlsBottom(this) + ui::DialogSizeToPixels(0, 2).y);
  // By the template's own numbers both candidates for the top agree: the last text ends at 70 + 9
  // = 79, and 2 more give 81. Taller texts push the boxes down instead of being covered.
  m_pNames =
      new wxListBox(this, ui::WxId(kNamesId), wxPoint(ui::DialogUnitsToPixels(kBoxX, 0).x, boxY),
                    ui::DialogSizeToPixels(kBoxW, kBoxH), 0, nullptr, wxLB_SINGLE);
  m_pValue = new wxTextCtrl(this, ui::WxId(kValueId), "",
                            wxPoint(ui::DialogUnitsToPixels(kEditX, 0).x, boxY),
                            ui::DialogSizeToPixels(kEditW, kBoxH), wxTE_MULTILINE | wxTE_READONLY);
  // Measured again now that the boxes exist. The page only grows here, so boxes that were pushed
  // down are not cut off at its lower edge.
  const int bottom = ui::ControlsBottom(this) + ui::DialogSizeToPixels(0, 2).y;
  if (bottom > GetClientSize().y) SetClientSize(GetClientSize().x, bottom);
  ui::SetControlLabel(m_controls, 1018, m_data.fileVersion);
  ui::SetControlLabel(m_controls, 1019, m_data.description);
  ui::SetControlLabel(m_controls, 1020, m_data.copyright);
  // The item data is the pair's index, so the order found is kept.
  for (std::size_t i = 0; i < m_data.pairs.size(); ++i)
    m_pNames->Append(m_data.pairs[i].name, new PairIndex(i));
  if (!m_data.pairs.empty()) {
    m_pNames->SetSelection(0);
    // SetSelection sends no wxEVT_LISTBOX, so the first value has to be filled in by hand.
    OnNameSelected();
  }
  m_pNames->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnNameSelected(); });
}

std::wstring CFileVersionPage::ControlText(int id) const {
  // The value box was made by the page and is not in m_controls, so it is read directly.
  if (id == kValueId) return m_pValue->GetValue().ToStdWstring();
  return ui::ControlLabel(m_controls, id);
}

void CFileVersionPage::OnNameSelected() {
  const int item = m_pNames->GetSelection();
  if (item == wxNOT_FOUND) return;
  const auto* data = dynamic_cast<const PairIndex*>(m_pNames->GetClientObject(item));
  if (data && data->index < m_data.pairs.size())
    m_pValue->SetValue(m_data.pairs[data->index].value);
}

}  // namespace korvane
