/*
 * Lets the user rearrange a list's fields and stores the result. The constructor builds the
 * controls, loads the order into m_editor and fills the list from it. From then on list selections
 * are copied into the editor, moves are made in the editor, and ShowMove writes its rows back to
 * the list. Finish turns the outcome into the return code that RunColumnCustomizeDlg tests.
 */
#include "framework/column_customize_dlg.h"

#include <wx/wx.h>

#include "common/format_helpers.h"
#include "common/suite_services.h"
#include "framework/dialog_builder.h"
#include "framework/dialog_keys_wx.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

constexpr int kRowImage = 3;  // of the shared small images
constexpr int kColumnWidth = 180;

DialogTemplate AdvanceTemplate() {
  using D = CColumnCustomizeDlg;
  DialogTemplate t;
  t.id = kColumnCustomizeTemplate;
  t.caption = L"Advance";
  t.w = 150;
  t.h = 142;
  t.child = false;
  t.controls = {
      Ctl(D::kCaptionId, ControlKind::Static, L"Show these fields in this order", 6, 4, 138, 10,
          style::kBold),
      Ctl(D::kListId, ControlKind::ListView, L"", 6, 16, 138, 88),
      Ctl(D::kMoveUpId, ControlKind::Link, L"Move Up", 6, 110, 66, 12, style::kCentre),
      Ctl(D::kMoveDownId, ControlKind::Link, L"Move Down", 78, 110, 66, 12, style::kCentre),
      Ctl(D::kSaveId, ControlKind::Link, L"Save", 6, 126, 66, 12, style::kCentre),
      Ctl(ctl::kCancel, ControlKind::Link, L"Cancel", 78, 126, 66, 12, style::kCentre),
  };
  return t;
}

// The suite's template table may carry 137 itself; that one then stays.
const bool kAdvanceRegistered = [] {
  if (!FindDialogTemplate(kColumnCustomizeTemplate))
    DialogTemplateRegistration registration(AdvanceTemplate);
  return true;
}();

}  // namespace

CColumnCustomizeDlg::CColumnCustomizeDlg(wxWindow* parent, const ColumnSet* set) : m_editor(set) {
  const DialogTemplate* t = FindDialogTemplate(kColumnCustomizeTemplate);
  Create(parent, wxID_ANY, t ? wxString(t->caption) : wxString("Advance"));
  SetBackgroundColour(*wxWHITE);
  if (t) {
    SetClientSize(ui::DialogSizeToPixels(t->w, t->h));
    auto controls = ui::BuildDialogControls(this, *t);
    m_pList = dynamic_cast<wxListView*>(controls[kListId]);
  }
  // Reached without a template or when its list is no wxListView; the code below uses m_pList
  // without a null check.
  if (!m_pList) m_pList = new wxListView(this, ui::WxId(kListId));
  m_pList->InsertColumn(0, "Column Name", wxLIST_FORMAT_LEFT, ui::Scaled(kColumnWidth));
  // SetImageList leaves the shared images with their owner, unlike AssignImageList. This has to
  // precede FillList, which gives rows an image only when the list has one.
  if (wxImageList* images = ui::SharedSmallImages())
    m_pList->SetImageList(images, wxIMAGE_LIST_SMALL);
  m_editor.Load(SuiteRegistry());
  FillList();
  // The list shows its one column across its whole width.
  const int width =
      StretchedLastColumnWidth({m_pList->GetColumnWidth(0)}, m_pList->GetClientSize().x);
  m_pList->SetColumnWidth(0, width);

  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED,
                [this](wxListEvent& e) { m_editor.Select(static_cast<int>(e.GetIndex())); });
  // When nothing is selected GetFirstSelected gives -1, which the editor takes as no selection, so
  // a move then does nothing.
  m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) {
    m_editor.Select(static_cast<int>(m_pList->GetFirstSelected()));
  });
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnMoveUp(); }, ui::WxId(kMoveUpId));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnMoveDown(); }, ui::WxId(kMoveDownId));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); }, ui::WxId(kSaveId));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, ui::WxId(ctl::kCancel));
  BindDialogKeys(this, kSaveId);
  // Cancel is the result until Finish sets another one.
  SetReturnCode(wxID_CANCEL);
}

void CColumnCustomizeDlg::FillList() {
  m_pList->DeleteAllItems();
  const bool images = m_pList->GetImageList(wxIMAGE_LIST_SMALL) != nullptr;
  long row = 0;
  for (const auto& r : m_editor.Rows()) {
    const long item = m_pList->InsertItem(row++, wxString(r.title), images ? kRowImage : -1);
    m_pList->SetItemData(item, r.field);
  }
}

void CColumnCustomizeDlg::ShowMove(bool moved) {
  if (!moved) return;
  // Rows are rewritten in place, as a move changes their order but not their number. After moving
  // row 2 up, rows 1 and 2 show exchanged titles and row 1 is selected.
  const auto& rows = m_editor.Rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    m_pList->SetItemText(static_cast<long>(i), wxString(rows[i].title));
    m_pList->SetItemData(static_cast<long>(i), rows[i].field);
  }
  // Taken into a local first, because SetItemState can fire the selection handlers, which write
  // the editor's selection.
  const long selected = m_editor.Selected();
  m_pList->SetItemState(selected, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_pList->EnsureVisible(selected);
  m_pList->SetFocus();
}

void CColumnCustomizeDlg::OnMoveUp() { ShowMove(m_editor.MoveUp()); }

void CColumnCustomizeDlg::OnMoveDown() { ShowMove(m_editor.MoveDown()); }

void CColumnCustomizeDlg::OnSave() {
  // Saving without a move ends as Cancel, so the caller has no reason to rebuild its columns.
  Finish(m_editor.Save(SuiteRegistry()) ? wxID_OK : wxID_CANCEL);
}

void CColumnCustomizeDlg::OnCancel() { Finish(wxID_CANCEL); }

void CColumnCustomizeDlg::Finish(int code) {
  // wx allows EndModal only while ShowModal is running.
  if (IsModal())
    EndModal(code);
  else
    SetReturnCode(code);
}

bool RunColumnCustomizeDlg(wxWindow* parent, const ColumnSet* set) {
  CColumnCustomizeDlg dialog(parent, set);
  return dialog.ShowModal() == wxID_OK;
}

}  // namespace korvane
