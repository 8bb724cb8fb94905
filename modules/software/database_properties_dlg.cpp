/*
 * Shows the facts of one database in a read-only dialog. A static registration supplies the
 * template, the constructor turns it into controls kept in m_controls by template id, and Fill
 * then writes the labels and the sort order list from a single read of the store. The list pointer
 * has to be set before Fill runs. Nothing is written back, so the closing paths meet in OnClose
 * with the result OK.
 */
#include "modules/software/database_properties_dlg.h"

#include <wx/stattext.h>

#include <algorithm>

#include "framework/dialog_builder.h"
#include "framework/dialog_keys_wx.h"
#include "platform/format.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "ui/id_map.h"
#include "ui/list_helpers.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

using D = CDatabasePropertiesDlg;
using K = ControlKind;

// Positions and sizes are dialog units, turned into pixels in the constructor. Captions and
// pictures that are never looked up have the id -1; the controls that are filled or clicked have
// their own. The rows leave small gaps: the list ends at 97 + 50 = 147 and the link starts at 151.
DialogTemplate PropertiesTemplate() {
  DialogTemplate t;
  t.id = D::kTemplate;
  t.caption = L"Properties";
  t.w = 158;
  t.h = 165;
  t.child = false;
  const int sep = res::kSeparatorBitmap;
  t.controls = {
      Ctl(-1, K::Icon, L"", 4, 4, 16, 16, style::kLeft, res::kDatabaseIcon),
      Ctl(D::kNameId, K::Static, L"", 26, 8, 128, 10),
      Ctl(-1, K::Bitmap, L"", 4, 24, 150, 1, style::kLeft, sep),
      Ctl(-1, K::Static, L"OID:", 4, 28, 40, 9),
      Ctl(D::kOidId, K::Static, L"", 46, 28, 108, 9),
      Ctl(-1, K::Static, L"Type:", 4, 39, 40, 9),
      Ctl(D::kTypeId, K::Static, L"", 46, 39, 108, 9),
      Ctl(-1, K::Static, L"Records:", 4, 50, 40, 9),
      Ctl(D::kRecordsId, K::Static, L"", 46, 50, 108, 9),
      Ctl(-1, K::Static, L"Modified:", 4, 61, 40, 9),
      // Room for a long date to wrap onto a second line.
      Ctl(D::kModifiedId, K::Static, L"", 46, 61, 108, 18),
      Ctl(-1, K::Static, L"Size:", 4, 81, 40, 9),
      Ctl(D::kSizeId, K::Static, L"", 46, 81, 108, 9),
      Ctl(-1, K::Bitmap, L"", 4, 93, 150, 1, style::kLeft, sep),
      Ctl(D::kListId, K::ListView, L"", 4, 97, 150, 50),
      Ctl(D::kCloseId, K::Link, L"Close", 54, 151, 50, 10, style::kCentre),
  };
  return t;
}

// Constructed during static initialisation, so the template can be found by its id before the
// first dialog is opened.
const DialogTemplateRegistration kTemplateRegistration(PropertiesTemplate);

}  // namespace

CDatabasePropertiesDlg::CDatabasePropertiesDlg(wxWindow* parent, const DatabaseRecord& record,
                                               ce::DatabaseStore* store,
                                               const ce::LocaleInfo& locale)
    : wxDialog(parent, wxID_ANY, "Properties", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
  SetBackgroundColour(*wxWHITE);
  // Without a template m_controls stays empty; SetFieldText and FieldText both accept a missing
  // id.
  if (const DialogTemplate* t = FindDialogTemplate(kTemplate)) {
    SetClientSize(ui::DialogSizeToPixels(t->w, t->h));
    m_controls = ui::BuildDialogControls(this, *t);
  }
  if (auto it = m_controls.find(kListId); it != m_controls.end())
    m_pList = dynamic_cast<wxListView*>(it->second);
  // FillSortOrders uses m_pList without a test, so a list is created here when the template gave
  // none. The dialog owns it as its parent window.
  if (!m_pList) m_pList = new wxListView(this, ui::WxId(kListId));
  if (auto it = m_controls.find(kNameId); it != m_controls.end() && ui::BoldFont().IsOk())
    it->second->SetFont(ui::BoldFont());
  // Only the object id is taken from `record`. Name and size come from the store, so they can
  // differ from the row if the database has changed since the list was filled.
  Fill(ReadDatabaseFacts(store, record.oid, locale));

  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnClose(); }, ui::WxId(kCloseId));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnClose(); }, ui::WxId(ctl::kOk));
  // Nothing here can be changed: every way out is the dialog's OK.
  AddOkStrip(this);
  BindDialogKeys(this, ctl::kOk, kCloseId);
  // The handler does not skip the event, so the title bar's close button ends in OnClose instead
  // of the default handling.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnClose(); });
}

void CDatabasePropertiesDlg::Fill(const DatabaseFacts& facts) {
  SetFieldText(kNameId, facts.name);
  SetFieldText(kOidId, ce::Format(L"0x%x", {facts.oid}));
  SetFieldText(kTypeId, facts.typeText);
  SetFieldText(kRecordsId, ce::Format(L"%lu", {facts.records}));
  SetFieldText(kModifiedId, facts.modified);
  SetFieldText(kSizeId, ce::Format(L"%lu bytes", {facts.size}));
  FillSortOrders(facts);
}

// Meant to run once per dialog: it inserts the three columns itself and does not clear the list
// first.
void CDatabasePropertiesDlg::FillSortOrders(const DatabaseFacts& facts) {
  m_pList->InsertColumn(0, "Column", wxLIST_FORMAT_LEFT, ui::Scaled(80));
  m_pList->InsertColumn(1, "Type", wxLIST_FORMAT_LEFT, ui::Scaled(50));
  m_pList->InsertColumn(2, "Style", wxLIST_FORMAT_LEFT, ui::Scaled(50));
  long row = 0;
  for (const SortOrderFacts& order : facts.sortOrders) {
    // InsertItem returns the index the row really got, and the other two cells are set through
    // that index.
    const long item = m_pList->InsertItem(row++, wxString(ce::Format(L"%lu", {order.number})));
    m_pList->SetItem(item, 1, wxString(order.typeName));
    m_pList->SetItem(item, 2, wxString(order.style));
  }
  // The property numbers and the type names as wide as the wider of their
  // texts and titles, so no name is cut; the styles take the rest of the
  // list, or what their longest text needs.
  for (int column = 0; column < 3; ++column) FitColumn(column);
  StretchLastColumn(m_pList);
}

// Sets the width up to three times, because the control can only be asked for one kind of fit at a
// time. The first pass measures the texts, the second the title, and the last sets the larger.
// Texts of 60 pixels under a title of 45 give 60; an empty list counts as 0, so the title decides.
void CDatabasePropertiesDlg::FitColumn(int column) {
  m_pList->SetColumnWidth(column, wxLIST_AUTOSIZE);
  const int contents = m_pList->GetItemCount() > 0 ? m_pList->GetColumnWidth(column) : 0;
  m_pList->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
  m_pList->SetColumnWidth(column, std::max(contents, m_pList->GetColumnWidth(column)));
}

void CDatabasePropertiesDlg::SetFieldText(int id, const std::wstring& text) {
  auto it = m_controls.find(id);
  if (it != m_controls.end() && dynamic_cast<wxStaticText*>(it->second))
    ui::SetTemplateLabel(it->second, text);
}

std::wstring CDatabasePropertiesDlg::FieldText(int id) const {
  auto it = m_controls.find(id);
  if (it == m_controls.end() || !dynamic_cast<wxStaticText*>(it->second)) return {};
  return ui::TemplateLabelText(it->second);
}

// EndModal is valid only while ShowModal is running. A dialog shown in another way just gets its
// return code set.
void CDatabasePropertiesDlg::OnClose() {
  if (IsModal())
    EndModal(wxID_OK);
  else
    SetReturnCode(wxID_OK);
}

}  // namespace korvane
