/*
 * Shows the device's folders as a tree and hands back the one chosen. The tree is filled on
 * demand: an item gets its sub-folders when it is first expanded, or when the constructor walks
 * down to the starting folder. Tree items hold no paths, so a path is rebuilt from the item texts
 * whenever one is needed. OK stores the selection's path before the modal loop ends, so the caller
 * can read it afterwards.
 */
#include "report/folder_picker_dlg.h"

#include <wx/utils.h>
#include <wx/wx.h>

#include <algorithm>
#include <vector>

#include "framework/dialog_builder.h"
#include "framework/dialog_keys_wx.h"
#include "report/report_writer.h"
#include "report/save_report_file.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

constexpr int kTemplate = 169;
constexpr int kTree = 1001;
// Tree images: the device, an open folder, a closed folder (shared small
// images 4, 15 and 16).
constexpr int kDeviceImage = 0;
constexpr int kOpenImage = 1;
constexpr int kClosedImage = 2;

DialogTemplate FolderPickerTemplate() {
  DialogTemplate t;
  t.id = kTemplate;
  t.caption = L"Dialog";
  t.w = 161;
  t.h = 160;
  t.child = false;
  t.controls = {
      Ctl(-1, ControlKind::Static, L"Please select the folder", 4, 4, 153, 10),
      Ctl(kTree, ControlKind::TreeView, L"", 4, 16, 153, 124),
      Ctl(ctl::kOk, ControlKind::Link, L"OK", 20, 146, 50, 10, style::kCentre),
      Ctl(ctl::kCancel, ControlKind::Link, L"Cancel", 90, 146, 50, 10, style::kCentre),
  };
  return t;
}

const DialogTemplateRegistration g_template(FolderPickerTemplate);

// Marks an item whose sub-folders are in the tree already, so a second
// expansion does not add them again.
class FilledMark : public wxTreeItemData {};

}  // namespace

CFolderPickerDlg::CFolderPickerDlg(wxWindow* parent, const std::wstring& folder) {
  const DialogTemplate* t = FindDialogTemplate(kTemplate);
  Create(parent, wxID_ANY, t ? wxString(t->caption) : wxString("Dialog"));
  SetBackgroundColour(*wxWHITE);
  std::map<int, wxWindow*> controls;
  if (t) {
    SetClientSize(ui::DialogSizeToPixels(t->w, t->h));
    controls = ui::BuildDialogControls(this, *t);
  }
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, ui::WxId(ctl::kOk));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, ui::WxId(ctl::kCancel));
  BindDialogKeys(this);
  m_pTree = controls.count(kTree) ? dynamic_cast<wxTreeCtrl*>(controls[kTree]) : nullptr;
  if (!m_pTree) return;  // without its tree the dialog only offers Cancel

  if (wxImageList* shared = ui::SharedSmallImages()) {
    int w = 16, h = 16;
    shared->GetSize(0, w, h);
    m_pImages = std::make_unique<wxImageList>(w, h, true, 3);
    // The order of adding fixes the positions 0, 1 and 2 that the image constants name; a blank
    // bitmap stands in for a missing shared image so the later ones do not move up.
    for (int index : {4, 15, 16})
      m_pImages->Add(index < shared->GetImageCount() ? shared->GetBitmap(index) : wxBitmap(w, h));
    m_pTree->SetImageList(m_pImages.get());
  }
  // The handlers must be bound before the root is expanded, since that expansion loads the first
  // level through OnExpanding.
  m_pTree->Bind(wxEVT_TREE_ITEM_EXPANDING, &CFolderPickerDlg::OnExpanding, this);
  m_pTree->Bind(wxEVT_TREE_ITEM_COLLAPSED, &CFolderPickerDlg::OnCollapsed, this);
  const wxTreeItemId root = m_pTree->AddRoot(DeviceName(), kDeviceImage, kDeviceImage);
  // The root has no children yet; without this flag Expand would have nothing to open and
  // OnExpanding would not run.
  m_pTree->SetItemHasChildren(root, true);
  m_pTree->Expand(root);
  OpenAt(folder);
  m_pTree->Show();
}

void CFolderPickerDlg::OpenAt(const std::wstring& folder) {
  wxTreeItemId at = m_pTree->GetRootItem();
  for (const std::wstring& name : FolderPathParts(folder)) {
    // Children exist only after a fill, so each level is loaded before its names are searched,
    // ignoring case.
    FillItem(at);
    wxTreeItemId match;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_pTree->GetFirstChild(at, cookie); child.IsOk() && !match.IsOk();
         child = m_pTree->GetNextChild(at, cookie))
      if (m_pTree->GetItemText(child).IsSameAs(wxString(name), false)) match = child;
    if (!match.IsOk()) break;  // the rest is not on the device: the deepest that is
    m_pTree->Expand(at);
    at = match;
  }
  if (m_pTree->ItemHasChildren(at)) m_pTree->Expand(at);
  m_pTree->SelectItem(at);
  m_pTree->EnsureVisible(at);
}

// The tree does not own a list set with SetImageList. Members are destroyed before the base class
// deletes the child windows, so the tree has to let go of m_pImages first.
CFolderPickerDlg::~CFolderPickerDlg() {
  if (m_pTree) m_pTree->SetImageList(nullptr);
}

// Climbs from the item and stops short of the root, whose text is the device name and no folder.
// "Fonts" under "Windows" is collected as Fonts, Windows and then reversed.
std::wstring CFolderPickerDlg::ItemPath(const wxTreeItemId& item) const {
  std::vector<std::wstring> texts;
  const wxTreeItemId root = m_pTree->GetRootItem();
  for (wxTreeItemId at = item; at.IsOk() && at != root; at = m_pTree->GetItemParent(at))
    texts.push_back(m_pTree->GetItemText(at).ToStdWstring());
  std::reverse(texts.begin(), texts.end());  // collected leaf first
  return FolderPathOf(texts);
}

void CFolderPickerDlg::SetImages(const wxTreeItemId& item, bool open) {
  const int image = item == m_pTree->GetRootItem() ? kDeviceImage
                    : open                         ? kOpenImage
                                                   : kClosedImage;
  // Both the normal and the selected image: a collapsed folder shows closed
  // even while selected.
  m_pTree->SetItemImage(item, image, wxTreeItemIcon_Normal);
  m_pTree->SetItemImage(item, image, wxTreeItemIcon_Selected);
}

void CFolderPickerDlg::FillItem(const wxTreeItemId& item) {
  if (m_pTree->GetItemData(item)) return;
  ce::FileSystem* fs = ReportFileSystem();
  const std::wstring folder = ItemPath(item);
  const std::vector<std::wstring> names =
      fs ? SubfolderNames(*fs, folder) : std::vector<std::wstring>();
  // The mark is set even when no sub-folder was found, so such an item is not read again; the tree
  // owns and deletes it.
  m_pTree->SetItemData(item, new FilledMark);
  for (const auto& name : names) {
    const wxTreeItemId child = m_pTree->AppendItem(item, name, kClosedImage, kOpenImage);
    // The root's path is a separator already, so it is dropped: "\" and "Windows" give "\Windows",
    // "\Windows" and "Fonts" give "\Windows\Fonts".
    std::wstring path = folder == L"\\" ? std::wstring() : folder;
    path += L'\\';
    path += name;
    // Looks one level further down, so the expand button shows only where there is something to
    // open, without loading the grandchildren.
    m_pTree->SetItemHasChildren(child, fs && HasSubfolder(*fs, path));
  }
  if (names.empty()) m_pTree->SetItemHasChildren(item, false);
}

void CFolderPickerDlg::OnExpanding(wxTreeEvent& event) {
  wxBusyCursor wait;
  SetImages(event.GetItem(), true);
  FillItem(event.GetItem());
}

void CFolderPickerDlg::OnCollapsed(wxTreeEvent& event) { SetImages(event.GetItem(), false); }

void CFolderPickerDlg::Accept() {
  wxTreeItemId item = m_pTree ? m_pTree->GetSelection() : wxTreeItemId();
  // Without a tree or a selection the result falls back to the root.
  const std::wstring path = item.IsOk() ? ItemPath(item) : std::wstring(L"\\");
  m_strPath = ChosenFolder(path, ReportShell());
}

}  // namespace korvane
