/*
 * Builds and paints the tab that describes one file or folder. The template is registered at
 * start-up, and the constructor looks it up, creates its controls and keeps them by id in
 * m_controls. The constructor then loads the page data once through LoadGeneralPage, and Fill
 * copies it into the labels, the check boxes and the icon bitmap. Painting only draws the stored
 * icon over the background, so it never goes back to the device. The text and check box accessors
 * read the live controls rather than m_data.
 */
#include "modules/software/file_general_page.h"

#include <wx/artprov.h>
#include <wx/checkbox.h>
#include <wx/dcbuffer.h>
#include <wx/stattext.h>

#include "framework/dialog_builder.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

using K = ControlKind;

DialogTemplate GeneralTemplate() {
  DialogTemplate t;
  t.id = kFileGeneralTemplate;
  t.w = 156;
  t.h = 156;
  const int sep = res::kSeparatorBitmap;
  t.controls = {
      Ctl(1022, K::Static, L"", 28, 4, 124, 18),
      Ctl(-1, K::Bitmap, L"", 4, 25, 148, 1, style::kLeft, sep),
      Ctl(-1, K::Static, L"Type:", 4, 29, 40, 9),
      Ctl(1031, K::Static, L"", 46, 29, 106, 9),
      Ctl(1033, K::Static, L"Location:", 4, 40, 40, 9),
      Ctl(1034, K::Static, L"", 46, 40, 106, 18),
      Ctl(1027, K::Static, L"Size:", 4, 60, 40, 9),
      Ctl(1028, K::Static, L"", 46, 60, 106, 9),
      Ctl(-1, K::Bitmap, L"", 4, 72, 148, 1, style::kLeft, sep),
      Ctl(1025, K::Static, L"Created:", 4, 76, 40, 9),
      Ctl(1023, K::Static, L"", 46, 76, 106, 9),
      Ctl(1026, K::Static, L"Modified:", 4, 87, 40, 9),
      Ctl(1024, K::Static, L"", 46, 87, 106, 9),
      Ctl(-1, K::Bitmap, L"", 4, 99, 148, 1, style::kLeft, sep),
      Ctl(-1, K::Static, L"Attributes:", 4, 102, 60, 9),
      Ctl(1014, K::CheckBox, L"Read-only", 8, 112, 66, 10),
      Ctl(1015, K::CheckBox, L"Archive", 8, 122, 66, 10),
      Ctl(1016, K::CheckBox, L"System", 8, 132, 66, 10),
      Ctl(1017, K::CheckBox, L"Hidden", 8, 142, 66, 10),
      Ctl(1018, K::CheckBox, L"Temporary", 80, 112, 72, 10),
      Ctl(1019, K::CheckBox, L"Compressed", 80, 122, 72, 10),
      Ctl(1020, K::CheckBox, L"Rom Module", 80, 132, 72, 10),
      Ctl(1021, K::CheckBox, L"In Rom", 80, 142, 72, 10, style::kHidden),
  };
  return t;
}

// Constructed during static initialization, so the template is registered before a page asks
// FindDialogTemplate for its id.
const DialogTemplateRegistration kTemplate(GeneralTemplate);

// The cast yields null for a missing control as well as for one of another class, so callers can
// pass the result of Control unchecked.
void SetText(wxWindow* w, const std::wstring& text) {
  if (dynamic_cast<wxStaticText*>(w)) ui::SetTemplateLabel(w, text);
}

// The program's icon 174, shown for libraries the shell has no type for.
wxBitmap LibraryIcon(int size) {
  wxBitmap bmp =
      wxArtProvider::GetBitmap("application-x-sharedlib", wxART_OTHER, wxSize(size, size));
  // The named icon depends on the installed art, so the generic executable icon stands in for it.
  // If that is missing too, the invalid bitmap is returned and nothing is painted.
  if (!bmp.IsOk())
    bmp = wxArtProvider::GetBitmap(wxART_EXECUTABLE_FILE, wxART_OTHER, wxSize(size, size));
  // An art provider may answer with another size than the one asked for. PaintTo draws without
  // scaling, so the size has to be right here.
  if (bmp.IsOk() && bmp.GetSize() != wxSize(size, size))
    bmp = wxBitmap(bmp.ConvertToImage().Rescale(size, size, wxIMAGE_QUALITY_HIGH));
  return bmp;
}

}  // namespace

CFileGeneralPage::CFileGeneralPage(wxWindow* parent, const std::wstring& path, bool excludeRom)
    : wxPanel(parent, wxID_ANY), m_strPath(path) {
  // wxAutoBufferedPaintDC in OnPaint requires this style; the background is then cleared by
  // PaintTo alone.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetBackgroundColour(*wxWHITE);
  const DialogTemplate* t = FindDialogTemplate(kFileGeneralTemplate);
  if (t) {
    SetClientSize(ui::DialogSizeToPixels(t->w, t->h));
    m_controls = ui::BuildDialogControls(this, *t);
  }
  // The boxes only display attributes. Disabling them stops user input, while SetValue in Fill
  // still works.
  for (const AttributeBox& box : kAttributeBoxes)
    if (wxWindow* w = Control(box.controlId)) w->Disable();
  m_data = LoadGeneralPage(CurrentPropertySources(), m_strPath, excludeRom);
  Fill();
  Bind(wxEVT_PAINT, &CFileGeneralPage::OnPaint, this);
}

wxWindow* CFileGeneralPage::Control(int id) const {
  auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

std::wstring CFileGeneralPage::ControlText(int id) const {
  return ui::TemplateLabelText(Control(id));
}

bool CFileGeneralPage::IsChecked(int id) const {
  auto* box = dynamic_cast<wxCheckBox*>(Control(id));
  return box && box->GetValue();
}

// Runs once, after the controls exist and m_data is loaded. An empty path leaves the page blank.
void CFileGeneralPage::Fill() {
  if (m_strPath.empty()) return;
  SetText(Control(1022), m_data.name);
  SetText(Control(1034), m_data.location);
  // Name and location are taken from the path text, so they show even for an entry that could not
  // be found; everything below needs the entry itself.
  if (!m_data.found) return;
  SetText(Control(1028), m_data.size);
  SetText(Control(1031), m_data.type);
  SetText(Control(1023), m_data.created);
  SetText(Control(1024), m_data.modified);
  for (const AttributeBox& box : kAttributeBoxes)
    if (auto* check = dynamic_cast<wxCheckBox*>(Control(box.controlId)))
      check->SetValue((m_data.attributes & box.bit) != 0);
  // The shell's large icon, as it comes without the small-icon flag.
  if (m_data.programIcon)
    m_icon = LibraryIcon(ui::Scaled(32));
  else if (m_data.shellIcon >= 0)
    m_icon = ui::SystemLargeIcon(m_data.shellIcon);
}

void CFileGeneralPage::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  PaintTo(dc);
}

// Takes any device context, so the page can also be drawn outside a paint event.
void CFileGeneralPage::PaintTo(wxDC& dc) {
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  // At its natural size.
  if (m_icon.IsOk()) dc.DrawBitmap(m_icon, ui::Scaled(6), ui::Scaled(5), true);
}

}  // namespace korvane
