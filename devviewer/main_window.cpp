/*
 * Builds the frame, fills its tree from a model and turns clicks, keys and menu choices into
 * commands. Menu and button events reach OnMenu, which maps wx ids to command numbers for
 * OnCommand; tree activation and item menus call OnCommand directly. A view change or refresh runs
 * RebuildTree, which rebuilds m_model from the registry and copies its nodes into the control,
 * each item keeping a pointer back to its node. ShowProperties follows that pointer from the
 * selected item. Messages, the properties dialog and the item menu run through replaceable
 * handlers.
 */
#include "devviewer/main_window.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <cmath>

#include "devviewer/about_dlg.h"
#include "devviewer/device_properties.h"
#include "devviewer/device_properties_dlg.h"
#include "devviewer/icon_order.h"
#include "devviewer/quorra_strings.h"
#include "devviewer/tap_and_hold.h"
#include "devviewer/tree_expanders.h"
#include "devviewer/tree_images.h"
#include "devviewer/wx_ids.h"
#include "platform/display_scale.h"

namespace quorra {

namespace {

// The handheld's screen less its task bar; the band stands where the
// shell's menu bar would be.
constexpr int kScreenWidth = 240;
// 294 pixels at scale 1. The constructor multiplies both sizes by the scale, so 1.5 gives a client
// area of 360 x 441.
constexpr int kClientHeight = 320 - 26;

wxString Text(int id) { return wxString(LoadQuorraString(id)); }

// Item data of the control: the model node the item shows.
class CNodeData : public wxTreeItemData {
 public:
  explicit CNodeData(const DeviceTreeNode* node) : m_pNode(node) {}
  const DeviceTreeNode* Node() const { return m_pNode; }

 private:
  // Borrowed from the window's model and not deleted here; RebuildTree replaces the items whenever
  // it rebuilds the model.
  const DeviceTreeNode* m_pNode;
};

// Null for an invalid item or one without data. The cast holds because FillControl attaches a
// CNodeData to each item it adds.
const DeviceTreeNode* NodeOf(const wxTreeCtrl& tree, const wxTreeItemId& item) {
  if (!item.IsOk()) return nullptr;
  auto* data = static_cast<CNodeData*>(tree.GetItemData(item));
  return data ? data->Node() : nullptr;
}

// Walks depth first, a parent before its children. Text and image come from the control rather
// than the node, so the output shows what the tree displays; an item without a node passes -1 as
// its data.
void PrintItem(const wxTreeCtrl& tree, const wxTreeItemId& item, int depth, std::string& out) {
  const DeviceTreeNode* node = NodeOf(tree, item);
  out += PrintLine(tree.GetItemText(item).ToStdWstring(), tree.GetItemImage(item),
                   node ? node->data : -1, depth);
  // The cookie keeps the place among one item's children, so each level of the recursion needs its
  // own.
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
       child = tree.GetNextChild(item, cookie))
    PrintItem(tree, child, depth + 1, out);
}

}  // namespace

CMainWindow::CMainWindow(std::unique_ptr<ce::Registry> registry, const std::filesystem::path& image,
                         double scale)
    : wxFrame(nullptr, wxID_ANY, Text(ids::kAppTitle), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFULL_REPAINT_ON_RESIZE),
      m_pRegistry(std::move(registry)),
      m_dScale(scale),
      m_help(image) {
  SetName(Text(ids::kWindowClass));
  SetBackgroundColour(*wxWHITE);
  {
    wxIcon icon;
    icon.CopyFromBitmap(LoadQuorraIcon(101, 32));
    SetIcon(icon);
  }
  m_showMessage = [this](const wxString& text, const wxString& caption, long icon) {
    wxMessageBox(text, caption, wxOK | icon, this);
  };
  m_runProperties = [this](unsigned number) { RunPropertiesDialog(number); };
  // The point comes from a tree event, so the tree runs the menu and reads the point in its own
  // coordinates.
  m_runMenu = [this](wxMenu& menu, const wxPoint& at) {
    return m_pTree->GetPopupMenuSelectionFromUser(menu, at);
  };

  // Text follows the scale through the toolkit, the tree's and the menus'
  // included.
  ce::ApplyToolkitTextScale(m_dScale);
  // Band and tree must both exist before SetViewMode, which checks an item of the View menu and
  // refills the tree.
  CreateBand();
  CreateTreeControl();
  SetViewMode(DeviceViewMode::ByType);

  // The View menu is a pop-up outside any menu bar, so the shortcuts in its labels need this table
  // to work. The count passed below must match the array.
  wxAcceleratorEntry keys[] = {
      {wxACCEL_CTRL, 'A', WxIdForCommand(cmd::kAbout)},
      {wxACCEL_CTRL, 'Q', WxIdForCommand(cmd::kExit)},
      {wxACCEL_NORMAL, WXK_F1, kWxIdHelp},
  };
  SetAcceleratorTable(wxAcceleratorTable(3, keys));

  Bind(wxEVT_MENU, &CMainWindow::OnMenu, this);
  Bind(wxEVT_BUTTON, &CMainWindow::OnMenu, this);
  // Bound only now because OnSize lays out the band and the tree, which must exist by then.
  Bind(wxEVT_SIZE, &CMainWindow::OnSize, this);
  Bind(wxEVT_HELP, [this](wxHelpEvent&) { ShowHelp(kMainHelpTopic); });
  m_pTree->Bind(wxEVT_TREE_ITEM_ACTIVATED, &CMainWindow::OnItemActivated, this);
  m_pTree->Bind(wxEVT_TREE_ITEM_MENU, &CMainWindow::OnItemMenu, this);
  EnableTapAndHold(m_pTree);

  SetClientSize(static_cast<int>(std::lround(kScreenWidth * scale)),
                static_cast<int>(std::lround(kClientHeight * scale)));
  // Places the children at once instead of relying on a size event to arrive.
  LayoutChildren();
  m_pTree->SetFocus();
}

// The View menu belongs to no menu bar, so the window deletes it; wx destroys the child windows
// itself.
CMainWindow::~CMainWindow() { delete m_pViewMenu; }

void CMainWindow::CreateBand() {
  m_pBand = new wxPanel(this, wxID_ANY);
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  auto* view = new wxButton(m_pBand, WxIdForCommand(cmd::kViewMenu), Text(ids::kView),
                            wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  sizer->Add(view, 0, wxALIGN_CENTER_VERTICAL);
  sizer->AddStretchSpacer();
  int size = static_cast<int>(std::lround(16 * m_dScale));
  const std::pair<int, const char*> pictures[] = {{cmd::kRefresh, "Refresh"},
                                                  {cmd::kProperties, "Properties"}};
  // The pictures take consecutive ids from kRefreshBitmap on, so the order of the array decides
  // which button gets which.
  int bitmap = kRefreshBitmap;
  for (const auto& [command, tip] : pictures) {
    auto* button =
        new wxBitmapButton(m_pBand, WxIdForCommand(command), LoadQuorraIcon(bitmap++, size));
    button->SetToolTip(tip);
    sizer->Add(button, 0, wxALIGN_CENTER_VERTICAL);
  }
  m_pBand->SetSizer(sizer);

  m_pViewMenu = new wxMenu;
  m_pViewMenu->AppendRadioItem(WxIdForCommand(cmd::kByType), "Devices by Type");
  m_pViewMenu->AppendRadioItem(WxIdForCommand(cmd::kByConnection), "Devices by Connection");
  m_pViewMenu->AppendRadioItem(WxIdForCommand(cmd::kResources), "Resources");
  m_pViewMenu->AppendSeparator();
  m_pViewMenu->Append(WxIdForCommand(cmd::kAbout), "About...\tCtrl+A");
  m_pViewMenu->AppendSeparator();
  m_pViewMenu->Append(WxIdForCommand(cmd::kExit), "Exit\tCtrl+Q");
}

void CMainWindow::CreateTreeControl() {
  m_pTree = new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxBORDER_SIMPLE);
  m_pTree->SetFont(GetFont());
  ScaleTreeExpanders(m_pTree, m_dScale);
  // 16 pixels at scale 1, 24 at 1.5. SetImageList leaves ownership with the caller, so m_pImages
  // keeps the list for the tree.
  m_pImages = CreateTreeImageList(static_cast<int>(std::lround(16 * m_dScale)));
  m_pTree->SetImageList(m_pImages.get());
}

// Docks the band at the bottom at its best height and gives the tree the rest. With a client
// height of 294 and a band of 30, the band starts at 264 and the tree is 265 high, so one row lies
// under the band; Raise keeps the band on top there.
void CMainWindow::LayoutChildren() {
  wxSize client = GetClientSize();
  int band = m_pBand->GetBestSize().y;
  m_pBand->SetSize(0, client.y - band, client.x, band);
  // The tree overlaps the window edges by a pixel so its border does not
  // double the frame's.
  m_pTree->SetSize(-1, 0, client.x + 2, client.y - band + 1);
  m_pBand->Raise();
}

void CMainWindow::OnSize(wxSizeEvent& event) {
  LayoutChildren();
  // Skipped so that the frame's own size handling still runs.
  event.Skip();
}

// View commands are tried first, other numbers go to the switch. False lets OnMenu pass the event
// on.
bool CMainWindow::OnCommand(int command) {
  if (auto mode = ViewFromCommand(command)) {
    SetViewMode(*mode);
    return true;
  }
  switch (command) {
    case cmd::kRefresh:
      RebuildTree();
      return true;
    case cmd::kProperties:
      ShowProperties();
      return true;
    case cmd::kAbout:
      ShowAbout();
      return true;
    case cmd::kViewMenu:
      PopupViewMenu();
      return true;
    case cmd::kExit:
      Close();
      return true;
    default:
      return false;
  }
}

// Serves menu items, accelerators and band buttons alike, since they share the wx ids of their
// commands. Help has a wx id but no command number, so it is handled before the mapping.
void CMainWindow::OnMenu(wxCommandEvent& event) {
  if (event.GetId() == kWxIdHelp) {
    ShowHelp(kMainHelpTopic);
    return;
  }
  auto command = CommandForWxId(event.GetId());
  if (!command || !OnCommand(*command)) event.Skip();
}

// The event's item is not used: ShowProperties works on the current selection.
void CMainWindow::OnItemActivated(wxTreeEvent&) { OnCommand(cmd::kProperties); }

// A right click or tap-and-hold on a device: its Properties, as the band's
// button offers them; grouping nodes have none.
void CMainWindow::OnItemMenu(wxTreeEvent& event) {
  const wxTreeItemId item = event.GetItem();
  if (!item.IsOk()) return;
  // Selected first because the Properties command acts on the selection, not on the item of this
  // event.
  m_pTree->SelectItem(item);
  if (m_pTree->ItemHasChildren(item)) return;
  wxMenu menu;
  menu.Append(WxIdForCommand(cmd::kProperties), "Properties");
  // The runner returns the chosen id instead of sending a menu event, so the command is started
  // here; a dismissed menu matches nothing.
  if (m_runMenu(menu, event.GetPoint()) == WxIdForCommand(cmd::kProperties))
    OnCommand(cmd::kProperties);
}

// Sets the radio mark here so that it also follows the mode the constructor picks.
void CMainWindow::SetViewMode(DeviceViewMode mode) {
  m_pViewMenu->Check(WxIdForCommand(ViewCommand(mode)), true);
  // Must be stored before RebuildTree, which builds the view from it.
  m_nViewMode = mode;
  RebuildTree();
}

// Refresh comes here too, with the mode unchanged. The items point at nodes of m_model, so the
// control is emptied and refilled after each BuildView; freezing it hides the steps in between.
void CMainWindow::RebuildTree() {
  BuildView(*m_pRegistry, m_nViewMode, m_model);
  m_pTree->Freeze();
  m_pTree->DeleteAllItems();
  for (const auto& root : m_model.Roots()) FillControl(*root, wxTreeItemId());
  m_pTree->Thaw();
  SelectNode(m_model.Selected());
}

// Adds a node and then its subtree; an invalid parent id makes the node the control's root.
void CMainWindow::FillControl(const DeviceTreeNode& node, const wxTreeItemId& parent) {
  wxTreeItemId item = parent.IsOk() ? m_pTree->AppendItem(parent, node.text, node.image,
                                                          node.selectedImage, new CNodeData(&node))
                                    : m_pTree->AddRoot(node.text, node.image, node.selectedImage,
                                                       new CNodeData(&node));
  m_pTree->SetItemHasChildren(item, node.HasChildren());
  for (const auto& child : node.children) FillControl(*child, item);
  // Expanded only after the children are in, as an item needs children to open.
  if (node.expanded) m_pTree->Expand(item);
}

// Searches depth first for the item whose data is this very node, compared by address, so `node`
// must come from the current model. On failure the selection in control and model stays as it was.
bool CMainWindow::SelectNode(const DeviceTreeNode* node) {
  std::function<wxTreeItemId(const wxTreeItemId&)> find = [&](const wxTreeItemId& item) {
    if (NodeOf(*m_pTree, item) == node) return item;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_pTree->GetFirstChild(item, cookie); child.IsOk();
         child = m_pTree->GetNextChild(item, cookie)) {
      if (wxTreeItemId found = find(child); found.IsOk()) return found;
    }
    return wxTreeItemId();
  };
  wxTreeItemId root = m_pTree->GetRootItem();
  // A null node is ruled out before the search, since NodeOf also gives null for an item without
  // data.
  wxTreeItemId item = node && root.IsOk() ? find(root) : wxTreeItemId();
  if (!item.IsOk()) return false;
  m_pTree->SelectItem(item);
  // Keeps the model's selection in step with the control's.
  m_model.Select(node);
  return true;
}

std::string CMainWindow::PrintControl() const {
  std::string out;
  wxTreeItemId root = m_pTree->GetRootItem();
  if (root.IsOk()) PrintItem(*m_pTree, root, 0, out);
  return out;
}

// Does nothing without a selected item. Whether the item has children and the node's data decide
// between silence, an error message and the dialog.
void CMainWindow::ShowProperties() {
  wxTreeItemId item = m_pTree->GetSelection();
  const DeviceTreeNode* node = NodeOf(*m_pTree, item);
  if (!node) return;
  switch (PropertiesActionFor(m_pTree->ItemHasChildren(item), node->data)) {
    case PropertiesAction::None:
      return;
    case PropertiesAction::NotSupported:
      m_showMessage(wxString(kNoPropertiesText), wxString(kErrorCaption), wxICON_ERROR);
      return;
    case PropertiesAction::Show:
      // In this case the node's data is the device number.
      m_runProperties(static_cast<unsigned>(node->data));
      return;
  }
}

// Properties are loaded anew for each opening. ShowModal blocks, so the dialog and its help
// callback end before the window can go.
void CMainWindow::RunPropertiesDialog(unsigned number) {
  CDevicePropertiesDlg dlg(this, LoadDeviceProperties(*m_pRegistry, number), m_dScale,
                           [this] { ShowHelp(kPropertiesHelpTopic); });
  dlg.ShowModal();
}

void CMainWindow::ShowAbout() {
  CAboutDlg dlg(this, m_dScale);
  dlg.ShowModal();
}

void CMainWindow::PopupViewMenu() {
  // Drop the menu upwards from the band, as the shell's menu bar does.
  wxPoint at = m_pBand->GetPosition();
  // Estimates the menu's height as two text lines per entry, separators included: 7 entries at a
  // character height of 15 move it up 210 pixels.
  at.y -= static_cast<int>(m_pViewMenu->GetMenuItemCount()) * m_pBand->GetCharHeight() * 2;
  PopupMenu(m_pViewMenu, at);
}

// Launch returns the text that the message box then shows.
void CMainWindow::ShowHelp(const std::wstring& topic) {
  m_showMessage(wxString(m_help.Launch(topic)), "Help", wxICON_INFORMATION);
}

}  // namespace quorra
