/*
 * Builds the page from its dialog template and fills it from one device record. The template is
 * registered during static initialisation; the constructor looks it up, makes the controls, wires
 * the taps and calls Fill. SetTab only stores a tab, so a Fill has to follow before the page shows
 * it. Fill rewrites the list and the texts; without a list it returns at once, which lets its
 * helpers use m_pList unchecked.
 */
#include "modules/hardware/device_prop_page.h"

#include <wx/dcbuffer.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include <algorithm>

#include "common/message_box.h"
#include "framework/dialog_builder.h"
#include "modules/hardware/device_icons_wx.h"
#include "modules/hardware/device_properties.h"
#include "modules/hardware/device_properties_dlg.h"
#include "modules/hardware/devmanager_scan.h"
#include "resources/dialog_templates.h"
#include "ui/id_map.h"
#include "ui/list_helpers.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

using K = ControlKind;
using Page = CDevicePropPage;

constexpr int kColumnWidth = 90;
constexpr int kClassIconSize = 32;

DialogTemplate PropPageTemplate() {
  DialogTemplate t;
  t.id = Page::kTemplate;
  t.w = 157;
  t.h = 150;
  t.controls = {
      Ctl(Page::kLabelId, K::Static, L"", 39, 11, 117, 17),
      Ctl(-1, K::Static, L"Type:", 7, 28, 20, 8),
      Ctl(Page::kClassId, K::Static, L"", 43, 28, 114, 8),
      Ctl(-1, K::Static, L"Registry:", 7, 39, 30, 8),
      Ctl(Page::kKeyId, K::Static, L"", 43, 39, 114, 18),
      Ctl(-1, K::Static, L"Driver:", 7, 56, 30, 8),
      Ctl(Page::kListId, K::ListView, L"", 7, 66, 149, 54),
      Ctl(Page::kPnpCaptionId, K::Static, L"Plug && Play ID:", 7, 121, 61, 8),
      Ctl(Page::kPnpId, K::Static, L"", 7, 131, 146, 10),
      Ctl(Page::kCloseId, K::Link, L"Close", 127, 142, 30, 8),
  };
  return t;
}

const DialogTemplateRegistration kTemplateRegistration(PropPageTemplate);

}  // namespace

// The page keeps a reference to the record and no copy, so the record must outlive it.
CDevicePropPage::CDevicePropPage(wxWindow* parent, CDevicePropertiesDlg* dialog,
                                 const DeviceRecord& record, wxImageList* rowImages)
    : wxPanel(parent, wxID_ANY), m_pDialog(dialog), m_record(record) {
  // With this style nothing erases the window before a paint, so OnPaint has to clear the
  // background itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetBackgroundColour(*wxWHITE);
  if (const DialogTemplate* t = FindDialogTemplate(kTemplate)) {
    SetClientSize(ui::DialogSizeToPixels(t->w, t->h));
    m_controls = ui::BuildDialogControls(this, *t);
  }
  m_pList = dynamic_cast<wxListCtrl*>(Control(kListId));
  if (m_pList) SetUpList(rowImages);
  Bind(wxEVT_PAINT, &CDevicePropPage::OnPaint, this);
  // The key's static reports taps; where the toolkit gives a static no
  // window of its own, the tap arrives here.
  Bind(wxEVT_LEFT_UP, &CDevicePropPage::OnLeftUp, this);
  // Mouse events do not travel up to the parent, so a tap on a key with a window of its own is
  // handled here and not again in OnLeftUp.
  if (wxWindow* key = Control(kKeyId))
    key->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { OnKeyTap(); });
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        // The close request is queued to run after this handler has returned, and the lambda holds
        // the dialog, not the page.
        if (m_pDialog) m_pDialog->CallAfter([dialog = m_pDialog] { dialog->OnCloseRequest(); });
      },
      ui::WxId(kCloseId));
  Fill();
}

void CDevicePropPage::SetUpList(wxImageList* rowImages) {
  // The header only names the columns.
  m_pList->SetWindowStyleFlag(wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_SORT_HEADER);
  m_pList->InsertColumn(0, "Type", wxLIST_FORMAT_LEFT, ui::Scaled(kColumnWidth));
  m_pList->InsertColumn(1, DevicePropertyColumnTitle(kDeviceGeneralTab), wxLIST_FORMAT_LEFT,
                        ui::Scaled(kColumnWidth));
  StretchLastColumn(m_pList);
  SetFullRowSelect(m_pList);
  // SetImageList leaves ownership with the caller, so rowImages must live as long as the list uses
  // it.
  if (rowImages) m_pList->SetImageList(rowImages, wxIMAGE_LIST_SMALL);
}

wxWindow* CDevicePropPage::Control(int id) const {
  auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

std::wstring CDevicePropPage::ControlText(int id) const {
  auto* w = dynamic_cast<wxControl*>(Control(id));
  // GetLabelText resolves mnemonic marks: a label of "Plug && Play ID:" reads as "Plug & Play
  // ID:".
  return w ? w->GetLabelText().ToStdWstring() : std::wstring();
}

void CDevicePropPage::SetText(int id, const std::wstring& text) {
  // SetLabelText shows an ampersand in a value literally, not as a mnemonic.
  if (auto* label = dynamic_cast<wxStaticText*>(Control(id))) label->SetLabelText(text);
}

void CDevicePropPage::Fill() {
  if (!m_pList) return;
  m_pList->Freeze();
  m_pList->DeleteAllItems();
  // Only the text is set in this item, so the column keeps its width.
  wxListItem column;
  column.SetText(DevicePropertyColumnTitle(m_nTab));
  m_pList->SetColumn(1, column);
  m_icon = DeviceIconBitmap(m_record.iconId, ui::Scaled(kClassIconSize));
  FillRows();
  FitTypeColumn();
  SetText(kKeyId, m_record.key);
  if (m_record.classTitle && *m_record.classTitle) SetText(kClassId, m_record.classTitle);
  if (m_record.mainValues.Has(L"friendlyname")) SetText(kLabelId, DevicePropertyLabel(m_record));
  // The Resources tab keeps what General made of the PnP lines.
  if (m_nTab == kDeviceGeneralTab) ShowPnpId();
  m_pList->Thaw();
  m_pList->Refresh();
  Refresh();
}

void CDevicePropPage::FillRows() {
  long index = 0;
  for (const DevicePropertyRow& row : DevicePropertyRows(m_record, m_nTab)) {
    const long item = m_pList->InsertItem(index++, row.type, row.image);
    m_pList->SetItem(item, 1, row.value);
  }
}

// Runs after FillRows, since the autosize measures the rows present. At scale 1 a longest type of
// 60 pixels gives a width of 90, and one of 130 stays at 130. The last column is stretched again
// because the first may have changed.
void CDevicePropPage::FitTypeColumn() {
  // The template's width, or what the longest type needs.
  m_pList->SetColumnWidth(0, wxLIST_AUTOSIZE);
  if (m_pList->GetColumnWidth(0) < ui::Scaled(kColumnWidth))
    m_pList->SetColumnWidth(0, ui::Scaled(kColumnWidth));
  StretchLastColumn(m_pList);
}

void CDevicePropPage::ShowPnpId() {
  wxWindow* caption = Control(kPnpCaptionId);
  wxWindow* pnp = Control(kPnpId);
  if (m_record.pnpId.empty()) {
    if (caption) caption->Hide();
    if (pnp) pnp->Hide();
    // kTallListHeight is in pixels before scaling, not in the template's dialog units, so its 121
    // does not compare with the 54 there.
    m_pList->SetSize(wxSize(m_pList->GetSize().x, ui::Scaled(kTallListHeight)));
    return;
  }
  SetText(kPnpId, m_record.pnpId);
  if (caption && ui::BoldFont().IsOk()) {
    caption->SetFont(ui::BoldFont());
    // Bold text is wider than the template made room for.
    const wxSize text = caption->GetTextExtent(ControlText(kPnpCaptionId));
    const wxSize size = caption->GetSize();
    // The caption never shrinks: at scale 1 a text of 80 x 13 in a control of 75 x 16 makes it 82
    // x 16.
    caption->SetSize(std::max(text.x + ui::Scaled(2), size.x), std::max(text.y, size.y));
  }
  if (caption) caption->Show();
  if (pnp) pnp->Show();
}

void CDevicePropPage::OnKeyTap() {
  SuiteMessageBox(ControlText(kKeyId), L"Registry", MB_ICONINFORMATION);
}

void CDevicePropPage::OnLeftUp(wxMouseEvent& event) {
  wxWindow* key = Control(kKeyId);
  // GetRect is in the parent's coordinates, as is the position of an event on the page, so the two
  // compare directly.
  if (key && key->GetRect().Contains(event.GetPosition())) OnKeyTap();
  event.Skip();
}

void CDevicePropPage::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  if (m_icon.IsOk()) dc.DrawBitmap(m_icon, ui::Scaled(8), ui::Scaled(6), true);
}

}  // namespace korvane
