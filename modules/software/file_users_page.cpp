/*
 * Shows a finished FileUsers result as a read-only page and does no searching itself. The
 * constructor builds the controls from the registered template, fills in the vendor and count
 * texts, then finds the list among the built controls and has FillList add one row per user. The
 * page keeps its own FileUsers, which the rows are copied from once.
 */
#include "modules/software/file_users_page.h"

#include <wx/stattext.h>

#include "framework/dialog_builder.h"
#include "platform/format.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

using K = ControlKind;
using P = CFileUsersPage;

DialogTemplate UsersTemplate() {
  DialogTemplate t;
  t.id = kFileUsersTemplate;
  t.w = 161;
  t.h = 149;
  t.controls = {
      Ctl(-1, K::Static, L"Vendor:", 4, 4, 40, 9),
      Ctl(P::kVendorId, K::Static, L"", 46, 4, 111, 18),
      Ctl(-1, K::Bitmap, L"", 4, 24, 153, 1, style::kLeft, res::kSeparatorBitmap),
      Ctl(P::kCountId, K::Static, L"", 4, 29, 153, 9),
      Ctl(P::kUsersId, K::ListView, L"", 4, 40, 153, 105),
  };
  return t;
}

// Registers the template during static initialisation, so the constructor can look it up by its
// id.
const DialogTemplateRegistration kTemplate(UsersTemplate);

constexpr int kKindWidth = 50;
constexpr int kNameWidth = 100;
constexpr int kDetailWidth = 130;

// Zero gets a sentence of its own; three users read "Used by 3 item(s):".
std::wstring CountLine(std::size_t count) {
  return count == 0 ? std::wstring(L"Nothing on the device uses this file.")
                    : ce::Format(L"Used by %d item(s):", {static_cast<int>(count)});
}

}  // namespace

CFileUsersPage::CFileUsersPage(wxWindow* parent, FileUsers users)
    : wxPanel(parent, wxID_ANY), m_users(std::move(users)) {
  SetBackgroundColour(*wxWHITE);
  if (const DialogTemplate* t = FindDialogTemplate(kFileUsersTemplate)) {
    SetClientSize(ui::DialogSizeToPixels(t->w, t->h));
    m_controls = ui::BuildDialogControls(this, *t);
  }
  ui::SetControlLabel(m_controls, kVendorId,
                      m_users.vendor.empty() ? std::wstring(L"(none)") : m_users.vendor);
  ui::SetControlLabel(m_controls, kCountId, CountLine(m_users.users.size()));
  auto it = m_controls.find(kUsersId);
  // The list stays nullptr when the template was not found or the control is of another class;
  // FillList then does nothing and the texts still work.
  m_pList = it == m_controls.end() ? nullptr : dynamic_cast<wxListView*>(it->second);
  FillList();
}

void CFileUsersPage::FillList() {
  if (!m_pList) return;
  m_pList->AppendColumn("Kind", wxLIST_FORMAT_LEFT, ui::Scaled(kKindWidth));
  m_pList->AppendColumn("Name", wxLIST_FORMAT_LEFT, ui::Scaled(kNameWidth));
  m_pList->AppendColumn("Detail", wxLIST_FORMAT_LEFT, ui::Scaled(kDetailWidth));
  for (std::size_t i = 0; i < m_users.users.size(); ++i) {
    const FileUser& user = m_users.users[i];
    // InsertItem creates the row with its first column. The other two columns can only be set
    // afterwards, on the index it returns.
    const long item = m_pList->InsertItem(static_cast<long>(i), FileUserKindText(user.kind));
    m_pList->SetItem(item, 1, user.name);
    m_pList->SetItem(item, 2, user.detail);
  }
}

std::wstring CFileUsersPage::ControlText(int id) const { return ui::ControlLabel(m_controls, id); }

}  // namespace korvane
