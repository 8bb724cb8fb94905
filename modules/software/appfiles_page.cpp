/*
 * Shows application files as a tree above a list, with a movable divider between them. Refresh
 * collects the files into m_list.tree, and BuildTree makes the matching tree items. The node
 * number links the two: NodeData carries it on the item, and m_items finds the item by it.
 * Selecting an item runs FillList for its node, and tapping a list row that stands for a node
 * selects that node in the tree, which fills the list again. m_panes works out the positions of
 * tree, divider and list, and ApplyPanes moves the windows. Activate restores the stored layout
 * once, and SaveLayout writes nothing before that.
 */
#include "modules/software/appfiles_page.h"

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/wx.h>

#include <climits>
#include <cmath>

#include "common/module_ids.h"
#include "common/settings_store.h"
#include "common/shell_helpers.h"
#include "common/suite_services.h"
#include "framework/color_list_ctrl.h"
#include "framework/color_tree_ctrl.h"
#include "framework/control_rows_wx.h"
#include "framework/dialog_builder.h"
#include "framework/frame_commands.h"
#include "framework/list_page_wx.h"
#include "framework/page_messages.h"
#include "modules/hardware/search_options_dlg.h"
#include "modules/software/file_property_sheet.h"
#include "modules/software/software_find.h"
#include "modules/software/software_modules.h"
#include "platform/current_device.h"
#include "report/module_report.h"
#include "report/report_writer.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "resources/string_table.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

// Setting codes of the layout: the divider position is stored as decimal text, the view as a
// number.
constexpr const wchar_t* kSplitterCode = L"arh";
constexpr const wchar_t* kViewCode = L"arhv";
constexpr const wchar_t* kOpenText = L"Open";
// The shared small images the page's two icons are copied from.
constexpr int kDeviceImage = 4;
constexpr int kFolderImage = 6;
// List columns, in handheld pixels.
constexpr int kColumnWidth = 100;
// The row of the two labels under the list, in dialog units.
constexpr int kLabelRowUnits = 11;

DialogTemplate AppFilesTemplate() {
  using K = ControlKind;
  using P = CAppFilesPage;
  DialogTemplate t;
  t.id = P::kTemplate;
  t.w = 164;
  t.h = 150;
  t.controls = {
      Ctl(P::kTreeId, K::TreeView, L"", 0, 0, 164, 62),
      Ctl(P::kDividerId, K::Static, L"", 0, 62, 164, 4, style::kHidden),
      Ctl(P::kListId, K::ListView, L"", 0, 66, 164, 73),
      Ctl(P::kTotalId, K::Static, L"Total size:", 2, 140, 80, 9),
      Ctl(P::kCountId, K::Static, L"Item count:", 84, 140, 78, 9, style::kRight),
  };
  return t;
}

// Constructing these two constants at program start registers the template and the page factory.
// The template carries the id that the page's constructor passes to CModulePage.
const DialogTemplateRegistration kTemplateRegistration(AppFilesTemplate);
const PageRegistration kRegistration(kAppFiles, [] { return std::make_unique<CAppFilesPage>(); });

// Carries a node number on a tree item. The tree control owns the object and deletes it with the
// item.
class NodeData : public wxTreeItemData {
 public:
  explicit NodeData(int node) : m_nNode(node) {}
  int Node() const { return m_nNode; }

 private:
  int m_nNode;
};

PaneRect RectOf(const wxWindow* w) {
  if (!w) return {};
  const wxRect r = w->GetRect();
  return {r.x, r.y, r.width, r.height};
}

void Place(wxWindow* w, const PaneRect& r, bool shown) {
  if (!w) return;
  w->SetSize(r.x, r.y, r.w, r.h);
  w->Show(shown);
}

// The stored divider top, in handheld pixels; 0 when missing or not a number.
int ReadSplitter(SettingsStore& store) {
  std::wstring text;
  if (!store.ReadString({}, SettingsStore::PathValueName(kSplitterCode), text, kSplitterTextChars))
    return 0;
  wchar_t* end = nullptr;
  const long value = std::wcstol(text.c_str(), &end, 10);
  // When no digit was read, `end` stays at the start of the text and the result is 0. Trailing
  // characters are ignored, so "84x" gives 84.
  return end == text.c_str() ? 0 : static_cast<int>(value);
}

wxColour NoVersionColour() {
  // The colour is packed with red in the lowest byte, then green, then blue. A value of 0x008000
  // would give red 0, green 128 and blue 0.
  return wxColour(kNoVersionColour & 0xFF, (kNoVersionColour >> 8) & 0xFF,
                  (kNoVersionColour >> 16) & 0xFF);
}

AppFilesSources CurrentDeviceSources() {
  ce::DeviceImage* device = ce::CurrentDevice();
  // Without a device the sources are empty, and Refresh still hands them to CollectAppFiles.
  return device ? DeviceAppFilesSources(*device) : AppFilesSources{};
}

}  // namespace

CAppFilesPage::CAppFilesPage() : CModulePage(kTemplate) {
  BuildControlAs<CColorTreeCtrl>(kTreeId,
                                 long{wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE});
  BuildControlAs<CColorListCtrl>(kListId);
}

CAppFilesPage::~CAppFilesPage() {
  // The controls refer to this page's rows and images: they go first.
  if (wxWindow* page = GetWindow()) {
    // Taps queued with CallAfter hold a pointer to this page and wait on this window, so they are
    // dropped before the page's members go.
    page->DeletePendingEvents();
    page->DestroyChildren();
  }
}

void CAppFilesPage::OnInitDialog() {
  m_options = ReadAppFilesOptions(SuiteRegistry());
  m_pTree = ControlAs<CColorTreeCtrl>(kTreeId);
  m_pList = ControlAs<CColorListCtrl>(kListId);
  // Sets the divider's final height before RectOf reads it for m_panes below.
  if (wxWindow* divider = Control(kDividerId)) divider->SetSize(-1, -1, -1, ui::Scaled(6));
  // The tree of view 2 ends at the divider, wherever it is.
  const PaneMetrics metrics{ui::Scaled(41), ui::Scaled(71), ui::Scaled(6), INT_MAX / 2, 0,
                            ui::Scaled(60)};
  m_panes = SysInfoPanes(RectOf(m_pTree), RectOf(Control(kDividerId)), RectOf(m_pList), metrics);
  // The tree ends at the divider's top and the list begins below it.
  m_panes.MoveDivider(m_panes.Divider().y);
  BuildImages();
  m_pList->SetModel(&m_model);
  BindEvents();
}

void CAppFilesPage::BuildImages() {
  const wxImageList* shared = ui::SharedSmallImages();
  m_pageIcons = std::make_unique<wxImageList>(16, 16, true, 2);
  // Copies the device image to position 0 and the folder image to position 1. A missing shared
  // image is replaced by a blank bitmap, so that the folder keeps its position.
  for (int index : {kDeviceImage, kFolderImage})
    m_pageIcons->Add(shared && index < shared->GetImageCount() ? shared->GetBitmap(index)
                                                               : wxBitmap(16, 16));
  // SetImageList does not take ownership, so the shared icons outlive the tree control.
  m_pTree->SetImageList(ui::SystemSmallIcons());
  m_pList->SetRowImages(ui::SystemSmallIcons());
}

void CAppFilesPage::BindEvents() {
  wxWindow* page = GetWindow();
  const int treeId = m_pTree->GetId();
  // This is how the list follows the tree. An event without a valid item gives node -1, which
  // FillList ignores.
  page->Bind(
      wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) { FillList(NodeOf(e.GetItem())); }, treeId);
  page->Bind(
      wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent&) { ShowProperties(); }, treeId);
  page->Bind(
      wxEVT_TREE_ITEM_MENU, [this](wxTreeEvent&) { OnContextMenu(); }, treeId);
  ListPageEvents events;
  // A row that stands for a node leads there once the tap is over.
  events.selectionChanged = [this] {
    const int row = m_pList->SelectedRow();
    // OnListTap changes the tree selection, which empties and refills this list. Running it after
    // the event keeps the rows in place while the control is still handling the tap.
    if (row >= 0) GetWindow()->CallAfter([this, row] { OnListTap(row); });
  };
  BindListPageEvents(*this, *m_pList, events);
  // The rows keep the tree's order; a tap on a title sorts nothing.
  m_pList->Bind(wxEVT_LIST_COL_CLICK, [](wxListEvent&) {});

  page->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    const wxSize size = GetWindow()->GetClientSize();
    // The panes get the height above the label row: a client height of 300 with a label row of 24
    // leaves 276.
    m_panes.Resize(size.x, size.y - ControlRowHeight(kLabelRowUnits,
                                                     {Control(kTotalId), Control(kCountId)}, 2));
    ApplyPanes();
    PlaceLabels();
    e.Skip();
  });
  page->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { PaintDivider(); });
  page->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
    OnStylusDown(e.GetX(), e.GetY());
    e.Skip();
  });
  page->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    OnStylusMove(e.GetY());
    e.Skip();
  });
  page->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    OnStylusUp();
    e.Skip();
  });
  // The capture is already gone here, so the drag just ends; ReleaseMouse must not be called.
  page->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_bDragging = false; });
}

std::wstring CAppFilesPage::LabelText(int id) const { return PageLabelText(*this, id); }

// ---- The tree ----

void CAppFilesPage::Refresh(bool reload) {
  if (!reload || !m_pTree) return;
  wxBusyCursor wait;
  m_bLoaded = true;
  m_pTree->Freeze();
  m_pList->Freeze();
  // Tree items, item ids and list rows all refer to node numbers of the old tree, so they are
  // removed before CollectAppFiles replaces it.
  m_pTree->DeleteAllItems();
  m_pTree->Clear();
  m_items.clear();
  m_model.Clear();
  m_pList->Reload();
  CollectAppFiles(m_list, CurrentDeviceSources(), m_options, DeviceName());
  BuildTree();
  const wxTreeItemId root = ItemOf(AppFilesTree::kRoot);
  m_pTree->Expand(root);
  m_pTree->SelectItem(root);
  // Fills the list directly, so its contents don't depend on SelectItem sending a selection event
  // while the tree is rebuilt.
  FillList(AppFilesTree::kRoot);
  m_pTree->Thaw();
  m_pList->Thaw();
  SetPageLabel(*this, kTotalId, AppFilesTotalText(m_list.tree.TotalSize()));
  SetPageLabel(*this, kCountId, AppFilesCountText(m_list.tree.ProgramCount()));
}

void CAppFilesPage::BuildTree() {
  const AppFilesTree& tree = m_list.tree;
  // Sized for every node at once, because AddItems stores ids by node number. A node not reached
  // from the root keeps an invalid id, which callers of ItemOf test with IsOk.
  m_items.assign(tree.NodeCount(), wxTreeItemId());
  const AppNode& root = tree.Node(AppFilesTree::kRoot);
  m_items[AppFilesTree::kRoot] =
      m_pTree->AddRoot(root.text, root.image, root.image, new NodeData(AppFilesTree::kRoot));
  // There is no test for a negative pageIcon as in AddItems, so the root node must have one.
  m_pTree->SetItemIcon(m_items[AppFilesTree::kRoot], m_pageIcons->GetBitmap(root.pageIcon));
  AddItems(m_items[AppFilesTree::kRoot], AppFilesTree::kRoot);
}

void CAppFilesPage::AddItems(const wxTreeItemId& parent, int node) {
  // Goes depth first and adds the children in the order the node holds them. The number goes into
  // NodeData and the item id into m_items, which gives the lookup in both directions.
  for (int child : m_list.tree.Node(node).children) {
    const AppNode& n = m_list.tree.Node(child);
    const wxTreeItemId item =
        m_pTree->AppendItem(parent, n.text, n.image, n.image, new NodeData(child));
    m_items[static_cast<std::size_t>(child)] = item;
    // A negative pageIcon keeps the system icon given by n.image.
    if (n.pageIcon >= 0) m_pTree->SetItemIcon(item, m_pageIcons->GetBitmap(n.pageIcon));
    if (n.green) m_pTree->SetItemColor(item, NoVersionColour());
    AddItems(item, child);
  }
}

int CAppFilesPage::NodeOf(const wxTreeItemId& item) const {
  if (!item.IsOk() || !m_pTree) return -1;
  // The cast gives null for an item without data, and the result is then -1, as for an invalid
  // item.
  const auto* data = dynamic_cast<const NodeData*>(m_pTree->GetItemData(item));
  return data ? data->Node() : -1;
}

wxTreeItemId CAppFilesPage::ItemOf(int node) const {
  // Any number outside the tree gives an invalid item, so callers may pass -1 and test the result
  // with IsOk.
  if (node < 0 || static_cast<std::size_t>(node) >= m_items.size()) return {};
  return m_items[static_cast<std::size_t>(node)];
}

int CAppFilesPage::SelectedNode() const { return m_pTree ? NodeOf(m_pTree->GetSelection()) : -1; }

void CAppFilesPage::SelectNode(int node) {
  const wxTreeItemId item = ItemOf(node);
  if (!item.IsOk()) return;
  m_pTree->SelectItem(item);
  m_pTree->EnsureVisible(item);
}

// ---- The list ----

void CAppFilesPage::FillList(int node) {
  // A negative node leaves the current rows as they are.
  if (node < 0 || !m_pList) return;
  m_view = ListViewOf(m_list.tree, node);
  m_pList->Freeze();
  m_model.Clear();
  m_pList->ClearAttributes();
  // Tells the control that the model is empty before the fields and the column map change under
  // it.
  m_pList->Reload();
  if (m_view.twoColumns) {
    m_model.SetFields({m_view.firstTitle, L"Value"},
                      {ui::Scaled(kColumnWidth), ui::Scaled(kColumnWidth)});
    m_model.SetColumnMap({0, 1});
  } else {
    m_model.SetFields({m_view.firstTitle}, {ui::Scaled(kColumnWidth)});
    m_model.SetColumnMap({0});
  }
  // The row image numbers refer to one of two image lists, and pageImages says which, so the list
  // must be set to match the rows of this view.
  m_pList->SetRowImages(m_view.pageImages ? m_pageIcons.get() : ui::SystemSmallIcons());
  for (const AppListRow& row : m_view.rows) {
    // A row for a child node carries that node's number as its record, and OnListTap acts only on
    // rows with a record. Both texts are passed in a one-column view too, where the map {0} shows
    // the first.
    if (row.childNode >= 0)
      m_model.AddRecord(std::make_unique<int>(row.childNode), {row.name, row.value}, row.image);
    else
      m_model.AddRow({row.name, row.value}, row.image);
  }
  m_pList->BuildColumns();
  m_pList->Reload();
  // Colours are set by row position, so this comes after the rows are loaded and relies on the
  // list not being sorted.
  for (std::size_t r = 0; r < m_view.rows.size(); ++r)
    if (m_view.rows[r].green) m_pList->SetItemColor(static_cast<long>(r), NoVersionColour());
  m_pList->StretchLastColumn();
  m_pList->Thaw();
  m_pList->Refresh();
  UpdateCommands(node);
}

void CAppFilesPage::UpdateCommands(int node) {
  // Up one level needs a node with a parent. Node -1, meaning no selection, disables all three
  // commands.
  EnableCommand(cmd::kUpLevel, node >= 0 && m_list.tree.Parent(node) >= 0);
  // Asks ListViewOf again instead of using m_view, because Activate calls this without filling the
  // list first.
  const bool program = node >= 0 && ListViewOf(m_list.tree, node).programSelected;
  EnableCommand(cmd::kProperties, program);
  EnableCommand(cmd::kOpen, program);
}

void CAppFilesPage::OnListTap(int row) {
  const int* node = row >= 0 ? m_model.RecordAt(static_cast<std::size_t>(row)) : nullptr;
  if (!node) return;
  const wxTreeItemId item = ItemOf(*node);
  if (!item.IsOk()) return;
  // The selection event this causes refills the list with the children or details of the tapped
  // node.
  m_pTree->SelectItem(item);
  m_pTree->Expand(item);
  m_pTree->EnsureVisible(item);
}

// ---- Programs ----

void CAppFilesPage::OpenProgram(bool properties) {
  const int node = SelectedNode();
  // Only a program with a record has a file to show.
  const std::wstring path = node >= 0 ? m_list.tree.ProgramPath(node) : std::wstring();
  // A node with children is turned away even when it has a path; only leaves are opened.
  if (path.empty() || !m_list.tree.Node(node).children.empty()) return;
  if (properties)
    ShowFileProperties(path, GetWindow());
  else
    ShellOpen(path, L"", true);
}

void CAppFilesPage::ShowProperties() { OpenProgram(true); }

void CAppFilesPage::OnContextMenu() {
  const int node = SelectedNode();
  // The first test covers both the root and -1 for no selection. The menu works on the selected
  // node, since the event's own item is not used.
  if (node <= AppFilesTree::kRoot || !m_list.tree.Node(node).children.empty()) return;
  wxMenu menu;
  menu.Append(ui::WxId(kMenuProperties), LoadString(IDS_PROPERTIES));
  menu.AppendSeparator();
  menu.Append(ui::WxId(kMenuOpen), kOpenText);
  const int chosen = m_pTree->GetPopupMenuSelectionFromUser(menu);
  if (chosen != wxID_NONE) OnContextCommand(ui::SuiteId(chosen));
}

void CAppFilesPage::OnContextCommand(int command) {
  if (command == kMenuProperties) OpenProgram(true);
  if (command == kMenuOpen) OpenProgram(false);
}

void CAppFilesPage::ShowOptions() {
  ApplyOptions(RunSearchOptionsDlg(GetWindow(), kAppFiles, m_options.patterns));
}

void CAppFilesPage::ApplyOptions(const SearchOptionsOutcome& outcome) {
  // When the dialog was not confirmed, the options stay as they were. Otherwise both flags are
  // kept, but the files are collected again only if the outcome says something changed.
  if (!outcome.ok) return;
  m_options.hideRom = outcome.hideRom;
  m_options.versionOnly = outcome.versionOnly;
  if (outcome.changed) Refresh(true);
}

// ---- Activation, report, views ----

bool CAppFilesPage::SelectItem(const std::wstring& key) {
  // Relies on the tree of the last Refresh, so a key is found only after the files were collected.
  const int node = AppFileNodeOfKey(m_list.tree, key);
  if (!ItemOf(node).IsOk()) return false;
  SelectNode(node);
  // The selection is read back, so true means the tree really moved to the node.
  return SelectedNode() == node;
}

void CAppFilesPage::Activate(bool active) {
  if (!active) {
    SaveLayout();
    return;
  }
  SetDefaultReportFileName(AppFilesModule().report.fileName);
  ShowCommand(cmd::kOptions, true, true);
  ShowCommand(cmd::kSave, true, true);
  ShowCommand(cmd::kChangeView, true, true);
  // Properties, Open and Up one level follow the selected node.
  UpdateCommands(SelectedNode());
  // The flag is set on the first activation and also allows SaveLayout to write from then on.
  if (!m_bLayoutRestored) {
    m_bLayoutRestored = true;
    RestoreLayout();
  }
}

bool CAppFilesPage::SaveReport(int, int format, const std::wstring& path, std::wstring& title) {
  return SaveModuleReport(AppFilesModule().report, m_list, format, path, title);
}

long CAppFilesPage::OnPageMessage(int message, long, long lParam) {
  switch (message) {
    case WM_PAGE_OPEN:
      // A positive lParam shows the properties; zero or less opens the program.
      OpenProgram(lParam > 0);
      return 0;
    case WM_PAGE_SETVIEW:
      m_panes.SetView(static_cast<int>(lParam));
      ApplyPanes();
      return 0;
    case WM_PAGE_GETVIEW:
      // A negative view means none was set, and it is reported as both panes shown.
      return m_panes.View() < 0 ? kViewBoth : m_panes.View();
    case WM_PAGE_UPLEVEL:
      // At the root there is no parent item, so SelectNode finds nothing valid and the selection
      // stays.
      if (const int node = SelectedNode(); node >= 0) SelectNode(m_list.tree.Parent(node));
      return 0;
    default:
      return 0;
  }
}

void CAppFilesPage::ApplyPanes() {
  if (!m_pTree || !m_pList) return;
  Place(m_pTree, m_panes.Tree(), m_panes.TreeShown());
  Place(m_pList, m_panes.List(), m_panes.ListShown());
  // A hidden list is skipped here; its last column is stretched when the list is shown again.
  if (m_pList->IsShown()) m_pList->StretchLastColumn();
  // The divider line is painted on the page itself, so the page must repaint after the panes move.
  GetWindow()->Refresh();
}

void CAppFilesPage::PlaceLabels() {
  const wxSize size = GetWindow()->GetClientSize();
  const wxSize row(0, ControlRowHeight(kLabelRowUnits, {Control(kTotalId), Control(kCountId)}, 2));
  const int y = size.y - row.y;
  const int margin = ui::DialogSizeToPixels(2, 0).x;
  // Each label gets half the width less the margin. With a width of 240 and a margin of 3, the
  // total covers 3 to 120 and the count 120 to 237.
  const int half = size.x / 2;
  if (wxWindow* total = Control(kTotalId)) total->SetSize(margin, y, half - margin, row.y - 2);
  if (wxWindow* count = Control(kCountId))
    count->SetSize(half, y, size.x - half - margin, row.y - 2);
  // The texts are fitted after both labels have their new widths, because the fitting uses the
  // current width.
  for (int id : {kTotalId, kCountId})
    if (wxWindow* label = Control(id)) ui::FitTextToWidth(label, label->GetSize().x);
}

void CAppFilesPage::PaintDivider() {
  // A paint handler must create this object even when it draws nothing, or the window stays marked
  // for painting.
  wxPaintDC dc(GetWindow());
  const PaneRect band = m_panes.Band();
  if (band.h < 2 || band.w < 2) return;
  // An etched line across the gap: a shadow line above a light one.
  const int y = band.y + band.h / 2 - 1;
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  dc.DrawLine(band.x, y, band.x + band.w, y);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
  dc.DrawLine(band.x, y + 1, band.x + band.w, y + 1);
}

void CAppFilesPage::OnStylusDown(int x, int y) {
  if (!m_panes.OnDivider(x, y)) return;
  wxWindow* page = GetWindow();
  // With the mouse captured, the drag goes on when the stylus leaves the page or passes over the
  // tree or the list.
  if (!page->HasCapture()) page->CaptureMouse();
  m_bDragging = true;
}

void CAppFilesPage::OnStylusMove(int y) {
  // Drag returns false when there is nothing to lay out, which saves moving the windows on every
  // motion event.
  if (m_bDragging && m_panes.Drag(y)) ApplyPanes();
}

void CAppFilesPage::OnStylusUp() {
  if (!m_bDragging) return;
  m_bDragging = false;
  // wxWidgets allows ReleaseMouse only while the window has the capture, which may have been lost
  // during the drag.
  if (GetWindow()->HasCapture()) GetWindow()->ReleaseMouse();
}

void CAppFilesPage::RestoreLayout() {
  ce::Registry* registry = SuiteRegistry();
  int stored = 0;
  // Without a registry or a stored value, Restore receives top 0 and view -1, the marks for
  // nothing stored.
  int view = -1;
  if (registry) {
    SettingsStore store(*registry);
    stored = ReadSplitter(store);
    ce::DWORD value = 0;
    if (store.ReadDword({}, SettingsStore::PathValueName(kViewCode), value))
      view = static_cast<int>(value);
  }
  // Positions are kept in handheld pixels, so another display scale keeps
  // the layout.
  m_panes.Restore(ui::Scaled(stored), GetWindow()->GetClientSize().y, view);
  ApplyPanes();
}

void CAppFilesPage::SaveLayout() const {
  ce::Registry* registry = SuiteRegistry();
  // A page that was never activated has not read its layout, so saving it would overwrite the
  // stored one with defaults.
  if (!registry || !m_bLayoutRestored) return;
  SettingsStore store(*registry);
  // Undoes the display scaling: at a scale of 2 a divider at 168 is stored as "84".
  const long top = std::lround(m_panes.Divider().y / ui::DisplayScale());
  store.WriteString({}, SettingsStore::PathValueName(kSplitterCode), std::to_wstring(top));
  // With no view set, nothing is written and a stored value stays.
  if (m_panes.View() != -1)
    store.WriteDword({}, SettingsStore::PathValueName(kViewCode),
                     static_cast<ce::DWORD>(m_panes.View()));
}

}  // namespace korvane
