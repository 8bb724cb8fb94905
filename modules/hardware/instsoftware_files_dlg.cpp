/*
 * Shows the entries of a program's uninstall log as a tree, with links to open a file's properties
 * and to close. The constructor builds the controls from the registered template and binds the
 * events; ShowModal then has InitFiles fill the tree before the modal loop starts. Each item
 * carries a flag telling whether it is a file leaf, and the Properties link, the context menu and
 * activation all depend on it. If the template or the tree is missing, the dialog still exists but
 * has nothing to fill or open.
 */
#include "modules/hardware/instsoftware_files_dlg.h"

#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/wx.h>

#include "common/suite_services.h"
#include "framework/color_tree_ctrl.h"
#include "framework/dialog_builder.h"
#include "framework/dialog_keys_wx.h"
#include "modules/software/file_property_sheet.h"
#include "platform/current_device.h"
#include "platform/device_image.h"
#include "platform/format.h"
#include "resources/dialog_templates.h"
#include "resources/string_table.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

using Dlg = CInstalledFilesDlg;

DialogTemplate InstalledFilesTemplate() {
  using K = ControlKind;
  DialogTemplate t;
  t.id = Dlg::kTemplate;
  t.caption = L"File Properties";
  t.w = 160;
  t.h = 166;
  t.child = false;
  // Positions are in dialog units, which the constructor turns into pixels. The tree ends at 6 +
  // 146 = 152, and the count and links share the row from 154 to 162, inside the height of 166; a
  // taller tree would run into them.
  t.controls = {
      Ctl(Dlg::kTreeId, K::TreeView, L"", 7, 6, 146, 146),
      Ctl(Dlg::kCountId, K::Static, L"", 7, 154, 72, 8),
      Ctl(Dlg::kPropertiesId, K::Link, L"Properties", 86, 154, 37, 8, style::kCentre),
      Ctl(Dlg::kCloseId, K::Link, L"Close", 127, 154, 28, 8, style::kCentre),
  };
  return t;
}

// Constructed during static initialisation, so that the constructor's FindDialogTemplate can find
// the template by its id.
const DialogTemplateRegistration kTemplateRegistration(InstalledFilesTemplate);

// What an item of the tree is, for the Properties link.
class CFileItemData : public wxTreeItemData {
 public:
  explicit CFileItemData(bool fileLeaf) : m_bFileLeaf(fileLeaf) {}
  bool m_bFileLeaf;
};

// The template's plain tree in place of a decorated one: same id and
// place, the placeholder kept hidden.
CColorTreeCtrl* ReplaceTree(wxWindow* placeholder) {
  wxWindow* parent = placeholder->GetParent();
  const wxWindowID id = placeholder->GetId();
  placeholder->Hide();
  placeholder->Disable();
  // The placeholder gives up its id, saved above, so that FindWindow and event bindings for that
  // id reach the new tree and not the hidden window.
  placeholder->SetId(wxWindow::NewControlId());
  auto* tree = new CColorTreeCtrl(parent, id, placeholder->GetPosition(), placeholder->GetSize(),
                                  wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE);
  // A new window comes last in the tab order; this puts the tree back in the placeholder's place.
  tree->MoveAfterInTabOrder(placeholder);
  return tree;
}

ce::FileSystem* DeviceFileSystem() {
  ce::DeviceImage* device = ce::CurrentDevice();
  return device ? &device->GetFileSystem() : nullptr;
}

wxBitmap SharedImage(int index) {
  // A missing list or an index outside it gives an empty bitmap.
  wxImageList* images = ui::SharedSmallImages();
  return images && index >= 0 && index < images->GetImageCount() ? images->GetBitmap(index)
                                                                 : wxBitmap();
}

}  // namespace

CInstalledFilesDlg::CInstalledFilesDlg(wxWindow* parent, std::wstring programName)
    : m_strName(std::move(programName)) {
  const DialogTemplate* t = FindDialogTemplate(kTemplate);
  // The window is created even without a template, so the later calls on the dialog have a real
  // window to work on.
  Create(parent, wxID_ANY, t ? wxString(t->caption) : wxString("File Properties"));
  SetBackgroundColour(*wxWHITE);
  if (!t) return;
  SetClientSize(ui::DialogSizeToPixels(t->w, t->h));
  auto controls = ui::BuildDialogControls(this, *t);
  if (controls.count(kTreeId)) m_pTree = ReplaceTree(controls[kTreeId]);
  if (!m_pTree) return;
  m_pTree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent&) { OnSelectionChanged(); });
  m_pTree->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& e) {
    OnActivated();
    // Skip lets the control go on with its own handling of the activation.
    e.Skip();
  });
  m_pTree->Bind(wxEVT_TREE_ITEM_MENU, [this](wxTreeEvent& e) { OnContextMenu(e.GetPoint()); });
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnPropertiesLink(); }, ui::WxId(kPropertiesId));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnCloseLink(); }, ui::WxId(kCloseId));
  AddOkStrip(this);
  // There is nothing to save, so OK ends the dialog just as Close does, with wxID_CANCEL.
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnCloseLink(); }, ui::WxId(ctl::kOk));
  BindDialogKeys(this, ctl::kOk, kCloseId);
  SetReturnCode(wxID_CANCEL);
}

CInstalledFilesDlg::~CInstalledFilesDlg() {
  // The image list comes from ui::SystemSmallIcons and is not the tree's own. The tree is still
  // alive here, since the base class destroys child windows after this body has run.
  if (m_pTree) m_pTree->SetImageList(nullptr);
}

int CInstalledFilesDlg::ShowModal() {
  InitFiles();
  return wxDialog::ShowModal();
}

void CInstalledFilesDlg::InitFiles() {
  // A second ShowModal must not add another root, so the flag is set before any of the early
  // returns below.
  if (m_bInitialised) return;
  m_bInitialised = true;
  // Nothing is selected yet; OnSelectionChanged enables the link once a file leaf is.
  if (wxWindow* link = FindWindow(ui::WxId(kPropertiesId))) link->Enable(false);
  if (m_strName.empty() || !m_pTree) return;
  m_pTree->SetImageList(ui::SystemSmallIcons());
  // The root is made by hand before the log is read, so the program's name shows even without a
  // device or a readable log.
  UninstallTreeNode root;
  root.kind = UninstallTreeNode::Root;
  root.text = m_strName;
  root.extraIcon = kUninstallProgramIcon;
  const wxTreeItemId rootItem = AddNode(wxTreeItemId(), root);

  ce::FileSystem* fs = DeviceFileSystem();
  if (!fs) return;
  const UninstallLogText log = ReadUninstallLogText(*fs, UninstallLogPath(m_strName));
  if (!log.opened) {
    // The tree keeps only its root.
    ShowLogOpenFailure(log.error);
    return;
  }
  m_tree = BuildUninstallTree(m_strName, ParseUninstallRecords(log.text), SuiteShell());
  // The dialog has its root item already, so just the children of the built tree's root are added
  // under it.
  AddChildren(rootItem, m_tree.root);
  m_pTree->Expand(rootItem);
  if (auto* count = dynamic_cast<wxStaticText*>(FindWindow(ui::WxId(kCountId))))
    count->SetLabelText(ce::Format(L"%d item(s) found", {static_cast<int>(m_tree.count)}));
}

wxTreeItemId CInstalledFilesDlg::AddNode(const wxTreeItemId& parent,
                                         const UninstallTreeNode& node) {
  auto* data = new CFileItemData(node.fileLeaf);
  // An invalid parent asks for the root item. The control takes ownership of `data` and deletes it
  // with the item.
  const wxTreeItemId item =
      parent.IsOk() ? m_pTree->AppendItem(parent, wxString(node.text), node.image, -1, data)
                    : m_pTree->AddRoot(wxString(node.text), node.image, -1, data);
  // A negative extraIcon means that the item has no picture of its own to set.
  if (node.extraIcon >= 0) m_pTree->SetItemIcon(item, SharedImage(node.extraIcon));
  return item;
}

void CInstalledFilesDlg::AddChildren(const wxTreeItemId& parent, const UninstallTreeNode& node) {
  // AddNode runs first as the argument, so a child's item exists before its own children are hung
  // under it, giving the order of the built tree.
  for (const UninstallTreeNode& child : node.children) AddChildren(AddNode(parent, child), child);
}

bool CInstalledFilesDlg::IsFileLeaf(const wxTreeItemId& item) const {
  if (!m_pTree || !item.IsOk()) return false;
  const auto* data = dynamic_cast<CFileItemData*>(m_pTree->GetItemData(item));
  return data && data->m_bFileLeaf;
}

bool CInstalledFilesDlg::PropertiesEnabled() const {
  const wxWindow* link = FindWindow(ui::WxId(kPropertiesId));
  return link && link->IsEnabled();
}

std::wstring CInstalledFilesDlg::CountText() const {
  const auto* count = dynamic_cast<const wxStaticText*>(FindWindow(ui::WxId(kCountId)));
  return count ? count->GetLabelText().ToStdWstring() : std::wstring();
}

// Searches the direct children only, by exact text, and returns the first match or an invalid id.
wxTreeItemId CInstalledFilesDlg::FindChild(const wxTreeItemId& parent,
                                           const std::wstring& text) const {
  if (!m_pTree || !parent.IsOk()) return {};
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = m_pTree->GetFirstChild(parent, cookie); child.IsOk();
       child = m_pTree->GetNextChild(parent, cookie))
    if (m_pTree->GetItemText(child).ToStdWstring() == text) return child;
  return {};
}

void CInstalledFilesDlg::OnSelectionChanged() {
  // Runs on every change of selection, so the link is disabled again when a folder or nothing is
  // selected.
  if (wxWindow* link = FindWindow(ui::WxId(kPropertiesId)))
    link->Enable(m_pTree && IsFileLeaf(m_pTree->GetSelection()));
}

void CInstalledFilesDlg::OpenSelectedFile() {
  if (!m_pTree) return;
  const wxTreeItemId item = m_pTree->GetSelection();
  // A file leaf's text is the file's full path.
  if (IsFileLeaf(item)) ShowFileProperties(m_pTree->GetItemText(item).ToStdWstring(), this);
}

void CInstalledFilesDlg::OnActivated() { OpenSelectedFile(); }

void CInstalledFilesDlg::OnContextMenu(const wxPoint& at) {
  // Tests the selection, since that is what OpenSelectedFile acts on.
  if (!m_pTree || !IsFileLeaf(m_pTree->GetSelection())) return;
  wxMenu menu;
  menu.Append(ui::WxId(kMenuProperties), LoadString(IDS_PROPERTIES));
  const int chosen = m_pTree->GetPopupMenuSelectionFromUser(menu, at);
  // The menu was built with a wx id, so the choice is mapped back to the suite's id before it is
  // compared. A dismissed menu gives wxID_NONE and runs no command.
  if (chosen != wxID_NONE) OnContextCommand(ui::SuiteId(chosen));
}

void CInstalledFilesDlg::OnContextCommand(int command) {
  if (command == kMenuProperties) OpenSelectedFile();
}

void CInstalledFilesDlg::OnPropertiesLink() {
  if (wxWindow* link = FindWindow(ui::WxId(kPropertiesId))) link->Refresh();
  OpenSelectedFile();
}

void CInstalledFilesDlg::OnCloseLink() { Finish(wxID_CANCEL); }

void CInstalledFilesDlg::Finish(int code) {
  // EndModal may be called only while the dialog is modal; otherwise the code is just stored and
  // the window is left as it is.
  if (IsModal())
    EndModal(code);
  else
    SetReturnCode(code);
}

}  // namespace korvane
