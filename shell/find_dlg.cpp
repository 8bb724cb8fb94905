/*
 * Builds a Find dialog from its registered template, searches the modules for the typed text and
 * lists what was found. Search replaces m_hits and FillHits rebuilds the list from it in the same
 * order, so a row number is also an index into m_hits. GoTo relies on that to copy the selected
 * hit into m_chosen before Finish ends the dialog.
 */
#include "shell/find_dlg.h"

#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/wx.h>

#include "framework/dialog_builder.h"
#include "platform/format.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "shell/module_list.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

using K = ControlKind;
using D = CFindDlg;

DialogTemplate FindTemplate() {
  DialogTemplate t;
  t.id = kFindTemplate;
  t.caption = L"Find";
  t.w = 161;
  t.h = 160;
  t.child = false;
  t.controls = {
      Ctl(-1, K::Static, L"Find what:", 4, 6, 40, 9),
      Ctl(D::kTextId, K::Edit, L"", 46, 4, 76, 13),
      Ctl(D::kSearchId, K::Link, L"Find", 126, 6, 31, 10, style::kCentre),
      Ctl(D::kHitsId, K::ListView, L"", 4, 22, 153, 116),
      Ctl(D::kCountId, K::Static, L"", 4, 144, 76, 9),
      Ctl(ctl::kOk, K::Link, L"Go To", 84, 144, 34, 10, style::kCentre),
      Ctl(ctl::kCancel, K::Link, L"Cancel", 122, 144, 35, 10, style::kCentre),
  };
  return t;
}

const DialogTemplateRegistration kTemplateRegistration(FindTemplate);

constexpr int kKindWidth = 50;
constexpr int kNameWidth = 120;
constexpr int kModuleWidth = 90;

// Gives an empty name for an unknown module id or a module without menu text, so the row still
// shows its kind and name.
std::wstring ModuleName(int module) {
  const ModuleDescriptor* descriptor = FindModule(module);
  return descriptor && descriptor->menuText ? descriptor->menuText : L"";
}

}  // namespace

CFindDlg::CFindDlg(wxWindow* parent, ce::DeviceImage& image) : m_image(image) {
  const DialogTemplate* t = FindDialogTemplate(kFindTemplate);
  Create(parent, wxID_ANY, t ? wxString(t->caption) : wxString("Find"));
  SetBackgroundColour(*wxWHITE);
  if (t) SetClientSize(ui::DialogSizeToPixels(t->w, t->h));
  BuildControls();
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { Search(); }, ui::WxId(kSearchId));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { GoTo(); }, ui::WxId(ctl::kOk));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_CANCEL); }, ui::WxId(ctl::kCancel));
  // The hook sees a key before the focused control does, so Return and Escape act the same
  // wherever the focus is, apart from the list's own case.
  Bind(wxEVT_CHAR_HOOK, &CFindDlg::OnCharHook, this);
  if (m_pHits) m_pHits->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { GoTo(); });
  if (m_pText) m_pText->SetFocus();
}

void CFindDlg::BuildControls() {
  const DialogTemplate* t = FindDialogTemplate(kFindTemplate);
  if (!t) return;
  auto controls = ui::BuildDialogControls(this, *t);
  // A control of another type casts to null, which is why the other methods test these pointers
  // before use.
  m_pText = dynamic_cast<wxTextCtrl*>(controls[kTextId]);
  m_pHits = dynamic_cast<wxListView*>(controls[kHitsId]);
  m_pCount = dynamic_cast<wxStaticText*>(controls[kCountId]);
  if (!m_pHits) return;
  m_pHits->AppendColumn("Kind", wxLIST_FORMAT_LEFT, ui::Scaled(kKindWidth));
  m_pHits->AppendColumn("Name", wxLIST_FORMAT_LEFT, ui::Scaled(kNameWidth));
  m_pHits->AppendColumn("Module", wxLIST_FORMAT_LEFT, ui::Scaled(kModuleWidth));
}

void CFindDlg::Search() {
  if (!m_pText) return;
  {
    // Every module collects afresh: on a large device that takes a while.
    wxBusyCursor wait;
    m_hits = FindInModules(AllModules(), m_image, m_pText->GetValue().ToStdWstring());
  }
  FillHits();
}

void CFindDlg::FillHits() {
  if (m_pCount)
    m_pCount->SetLabelText(ce::Format(L"%d item(s) found", {static_cast<int>(m_hits.size())}));
  if (!m_pHits) return;
  // Freezing holds back repaints while rows are replaced; each Freeze needs its Thaw, so add no
  // early return between them.
  m_pHits->Freeze();
  m_pHits->DeleteAllItems();
  for (std::size_t i = 0; i < m_hits.size(); ++i) {
    const long item = m_pHits->InsertItem(static_cast<long>(i), m_hits[i].kind);
    m_pHits->SetItem(item, 1, m_hits[i].name);
    m_pHits->SetItem(item, 2, ModuleName(m_hits[i].module));
  }
  // With the first hit selected, Go To works at once. Selecting does not move the keyboard focus,
  // so Return in the edit still searches again.
  if (!m_hits.empty()) m_pHits->Select(0);
  m_pHits->Thaw();
}

void CFindDlg::GoTo() {
  const long item = m_pHits ? m_pHits->GetFirstSelected() : -1;
  // No selection gives -1 and stops here; with three hits, only rows 0 to 2 pass.
  if (item < 0 || static_cast<std::size_t>(item) >= m_hits.size()) return;
  m_chosen = m_hits[static_cast<std::size_t>(item)];
  Finish(wxID_OK);
}

std::wstring CFindDlg::CountText() const {
  return m_pCount ? m_pCount->GetLabelText().ToStdWstring() : std::wstring();
}

// Return searches from the text and goes to the hit from the list; Escape
// cancels.
void CFindDlg::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (key == WXK_ESCAPE) {
    Finish(wxID_CANCEL);
  } else if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    if (m_pHits && FindFocus() == m_pHits)
      GoTo();
    else
      Search();
  } else {
    // Without Skip the other keys would never reach the edit or the list.
    event.Skip();
  }
}

void CFindDlg::Finish(int code) {
  // EndModal is valid only during ShowModal; otherwise just the return code is stored and the
  // window stays open.
  if (IsModal())
    EndModal(code);
  else
    SetReturnCode(code);
}

}  // namespace korvane
