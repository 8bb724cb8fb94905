/*
 * Shows the categories in a tree above a list and fills the list for the category selected.
 * OnInitDialog sets up the collector, panes, images, model and events before it builds the tree,
 * because selecting the first category already runs FillList. FillList gathers rows into m_model,
 * which the virtual list displays, and records the category in m_nShown; taps, menus and commands
 * act according to that. Pane geometry is worked out in m_panes and copied to the controls by
 * ApplyPanes. Activate restores the stored layout the first time and saves it whenever the page is
 * left.
 */
#include "modules/system/sysinfo_page.h"

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/wx.h>

#include <cmath>

#include "common/message_box.h"
#include "common/module_ids.h"
#include "common/settings_store.h"
#include "common/shell_helpers.h"
#include "common/suite_services.h"
#include "framework/dialog_builder.h"
#include "framework/frame_commands.h"
#include "framework/list_page_wx.h"
#include "framework/page_messages.h"
#include "framework/virtual_list_ctrl.h"
#include "modules/software/file_property_sheet.h"
#include "modules/system/sysinfo_program.h"
#include "modules/system/system_modules.h"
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

constexpr const wchar_t* kDeleteText = L"Delete";  // string 65022
constexpr const wchar_t* kSplitterCode = L"srh";
constexpr const wchar_t* kViewCode = L"srhv";
constexpr int kMemoryIconResource = 173;
// Handheld pixels, times the display scale.
constexpr int kNameWidth = 105;
constexpr int kValueWidth = 120;
// Room a list keeps around a cell's text, and the row image's.
constexpr int kCellPadding = 12;
constexpr int kImageRoom = 20;

DialogTemplate SysInfoTemplate() {
  DialogTemplate t;
  t.id = CSystemInfoPage::kTemplate;
  t.w = 161;
  t.h = 150;
  // The three controls stack without gaps: 63 + 3 + 84 = 150, the height of the template. The
  // divider stays hidden and only supplies its position; PaintDivider draws the visible edge on
  // the page itself.
  t.controls = {
      Ctl(CSystemInfoPage::kTreeId, ControlKind::TreeView, L"", 0, 0, 161, 63),
      Ctl(CSystemInfoPage::kDividerId, ControlKind::Static, L"", 0, 63, 161, 3, style::kHidden),
      Ctl(CSystemInfoPage::kListId, ControlKind::ListView, L"", 0, 66, 161, 84),
  };
  return t;
}

const DialogTemplateRegistration kTemplateRegistration(SysInfoTemplate);
const PageRegistration kRegistration(kSystemInfo,
                                     [] { return std::make_unique<CSystemInfoPage>(); });

// Ties a tree item to its category. The tree control owns the object and deletes it with the item.
class CategoryData : public wxTreeItemData {
 public:
  explicit CategoryData(SysInfoCategory category) : m_nCategory(category) {}
  SysInfoCategory Category() const { return m_nCategory; }

 private:
  SysInfoCategory m_nCategory;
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
  // `end` still at the start means that no number was read. Text after a number is ignored: "63x"
  // gives 63.
  return end == text.c_str() ? 0 : static_cast<int>(value);
}

}  // namespace

CSystemInfoPage::CSystemInfoPage() : CModulePage(kTemplate) {
  // OnInitDialog fetches the list as this class, and gives up on the page's setup if it gets none.
  BuildControlAs<CVirtualListCtrl>(kListId);
}

CSystemInfoPage::~CSystemInfoPage() {
  // The controls refer to this page's rows and images: they go first.
  if (wxWindow* page = GetWindow()) {
    // Taps on the root view queue calls that hold `this`; they must be dropped before the page
    // goes away.
    page->DeletePendingEvents();
    page->DestroyChildren();
  }
}

void CSystemInfoPage::OnInitDialog() {
  // Made before the early return below, so the collector exists even when the controls do not.
  // Without a current device its source is empty and it simply gives fewer rows.
  m_collector = std::make_unique<SysInfoCollector>(SysInfoSourceOf(ce::CurrentDevice()));
  m_pTree = ControlAs<wxTreeCtrl>(kTreeId);
  m_pList = ControlAs<CVirtualListCtrl>(kListId);
  if (!m_pTree || !m_pList) return;  // a template without them leaves nothing to show
  m_pTree->SetWindowStyleFlag(wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE);
  // In the order of PaneMetrics: least tree height, least list height, divider height, screen
  // height, screen margin and restore margin.
  const PaneMetrics metrics{ui::Scaled(41),  ui::Scaled(71), ui::Scaled(6),
                            ui::Scaled(320), ui::Scaled(40), ui::Scaled(60)};
  m_panes = SysInfoPanes(RectOf(m_pTree), RectOf(Control(kDividerId)), RectOf(m_pList), metrics);

  BuildImages();
  m_model.SetFields({L"Information", L"Value"});
  m_model.SetColumnMap({0, 1});
  m_pList->SetModel(&m_model);
  m_pList->BuildColumns();
  m_pList->SetColumnWidth(0, ui::Scaled(kNameWidth));
  m_pList->SetColumnWidth(1, ui::Scaled(kValueWidth));
  // Must come before the tree is filled: the selection at the end of this method reaches FillList
  // through the event bound here.
  BindEvents();
  BuildTree();
  m_pTree->Expand(m_items[kSysInfoRoot]);
  m_pTree->Expand(m_items[kSysInfoDevice]);
  SelectCategory(kSysInfoOwner);
}

void CSystemInfoPage::BuildImages() {
  const wxImageList* shared = ui::SharedSmallImages();
  int w = 16, h = 16;
  if (shared && shared->GetImageCount() > 0) shared->GetSize(0, w, h);
  m_images = std::make_unique<wxImageList>(w, h, true, 1);
  const auto sharedImage = [&](int index) {
    // A blank bitmap stands in for an index the shared list lacks, so the images after it keep
    // their positions.
    if (shared && index < shared->GetImageCount()) return shared->GetBitmap(index);
    return wxBitmap(w, h);
  };
  // The order of these additions sets the image numbers 0 to 7 that the tree items use: the shared
  // image 4 is 0, the memory icon is 1, and the six from the loop are 2 to 7.
  m_images->Add(sharedImage(4));
  m_images->Add(ui::ResourceBitmap(kMemoryIconResource, w, h));
  for (int index : {11, 16, 12, 14, 7, 18}) m_images->Add(sharedImage(index));
  // The tree does not take ownership through SetImageList, so m_images has to live until the
  // controls are destroyed.
  m_pTree->SetImageList(m_images.get());
  m_pList->SetRowImages(m_images.get());
}

void CSystemInfoPage::BuildTree() {
  // System Folders and Task Switch List show only when they have content now.
  m_folders = m_collector->BuildFolderList();
  m_bHasFolders = !m_folders.Empty();
  // Gathered just to see whether there is a row; the rows themselves are read again when the
  // category is selected.
  const bool hasTaskSwitch =
      !m_collector->Gather(kSysInfoTaskSwitch, SysInfoUse::List, m_folders).items.empty();
  // A parent has to come before its children here, because AppendItem needs the id already stored
  // in m_items for it.
  for (const SysInfoCategoryInfo& info : SysInfoTreeItems(m_bHasFolders, hasTaskSwitch)) {
    auto* data = new CategoryData(info.category);
    m_items[info.category] =
        info.category == kSysInfoRoot
            ? m_pTree->AddRoot(DeviceName(), info.image, info.image, data)
            : m_pTree->AppendItem(m_items[info.parent], info.text, info.image, info.image, data);
  }
}

void CSystemInfoPage::BindEvents() {
  wxWindow* page = GetWindow();
  page->Bind(
      wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) { FillList(e.GetItem()); }, m_pTree->GetId());
  ListPageEvents events;
  // The root view's rows lead to their category; the list is refilled once
  // the tap is over.
  events.selectionChanged = [this] {
    const int row = m_pList->SelectedRow();
    if (m_nShown == kSysInfoRoot && row >= 0)
      GetWindow()->CallAfter([this, row] { OnListTap(row); });
  };
  events.activated = [this](int row) { OnDoubleTap(row); };
  events.contextMenu = [this](const wxPoint& at) { OnContextMenu(at); };
  BindListPageEvents(*this, *m_pList, events);
  // The titles say what the column holds; a tap on them sorts nothing.
  m_pList->Bind(wxEVT_LIST_COL_CLICK, [](wxListEvent&) {});

  page->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    const wxSize size = GetWindow()->GetClientSize();
    m_panes.Resize(size.x, size.y);
    ApplyPanes();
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
  // The capture is already gone at this point, so the drag ends without ReleaseMouse.
  page->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_bDragging = false; });
}

SysInfoCategory CSystemInfoPage::CategoryOf(const wxTreeItemId& item) const {
  // No item, or an item without data, counts as the root.
  if (!item.IsOk()) return kSysInfoRoot;
  const auto* data = dynamic_cast<const CategoryData*>(m_pTree->GetItemData(item));
  return data ? data->Category() : kSysInfoRoot;
}

bool CSystemInfoPage::SelectCategory(SysInfoCategory category) {
  const auto it = m_items.find(category);
  // A category can be absent, as System Folders is when the device lists none; the selection then
  // stays as it was.
  if (it == m_items.end()) return false;
  m_pTree->SelectItem(it->second);
  return true;
}

// ---- The list ----

void CSystemInfoPage::FillList(const wxTreeItemId& item) {
  if (!item.IsOk()) return;
  const SysInfoCategory category = CategoryOf(item);
  const int image = m_pTree->GetItemImage(item);
  // Nothing is drawn until Thaw, so the half-built states in between stay hidden. The model is
  // emptied and the list reloaded first, so that the columns change while there are no rows.
  m_pList->Freeze();
  m_model.Clear();
  m_pList->Reload();
  // The root view leaves one column and the other categories two. The count from before the switch
  // tells whether the value column must be inserted, deleted or just retitled.
  const int columnsBefore = m_pList->GetColumnCount();
  if (category != kSysInfoRoot && columnsBefore == 1)
    InsertValueColumn();
  else
    m_pList->SetColumnWidth(0, ui::Scaled(kNameWidth));
  m_nShown = category;

  const auto valueWidth = [this](bool automatic) {
    if (automatic)
      AutoSizeColumn(1);
    else
      m_pList->SetColumnWidth(1, ui::Scaled(kValueWidth));
  };
  switch (category) {
    case kSysInfoOwner:
      SetColumnTitle(0, L"Name");
      // The rows must be in the model before the column is sized, because the width is measured
      // from them. With no text to measure, the column gets its default width instead.
      valueWidth(GatherIntoList(category, image).anyText);
      break;
    case kSysInfoMemory:
      SetColumnTitle(0, L"Memory Item");
      GatherIntoList(category, image);
      break;
    case kSysInfoDisplay:
      GatherIntoList(category, image);
      break;
    case kSysInfoAutoStart:
      SetColumnTitle(0, L"Name");
      valueWidth(GatherIntoList(category, image).anyText);
      break;
    case kSysInfoTaskSwitch:
      valueWidth(!GatherIntoList(category, image).items.empty());
      break;
    case kSysInfoFolders:
      GatherIntoList(category, image);
      SetColumnTitle(0, L"Name");
      SetColumnTitle(1, L"Location");
      break;
    case kSysInfoDevice:
      SetColumnTitle(0, L"System Item");
      GatherIntoList(category, image);
      valueWidth(true);
      break;
    case kSysInfoRoot:
      FillRootRows();
      // Deleted only if it is there: going from the root to the root again finds one column.
      if (columnsBefore == 2) DeleteValueColumn();
      // The list's inside without a scroll bar: the one the last category
      // needed is still there until the list lays itself out again.
      m_pList->SetColumnWidth(0, m_pList->GetSize().x - m_pList->GetWindowBorderSize().x);
      SetColumnTitle(0, DeviceName());
      break;
  }
  if (category != kSysInfoRoot) {
    AutoSizeColumn(0);
    // A column inserted just now already has its title: InsertValueColumn set "Value", and the
    // System Folders case changed it to "Location". One that was there before may still carry the
    // last category's title.
    if (columnsBefore > 1) SetColumnTitle(1, category == kSysInfoFolders ? L"Location" : L"Value");
  }
  m_pList->Enable();
  m_pList->Reload();
  SyncHeader();
  m_pList->Thaw();
  m_pList->Refresh();
}

SysInfoRows CSystemInfoPage::GatherIntoList(SysInfoCategory category, int image) {
  // Read again each time so that the list shows the folders as they are now; SaveReport later uses
  // the same m_folders.
  if (category == kSysInfoFolders) m_folders = m_collector->BuildFolderList();
  SysInfoRows rows = m_collector->Gather(category, SysInfoUse::List, m_folders);
  // Each record carries its category, which is how OnListTap finds its way from a root row to the
  // tree item.
  for (const SysInfoItem& row : rows.items)
    m_model.AddRecord(std::make_unique<SysInfoCategory>(category), {row.name, row.value}, image);
  // The task switch list sorts its rows by name as they go in.
  if (category == kSysInfoTaskSwitch) m_model.SortByText(0, -1);
  return rows;
}

void CSystemInfoPage::FillRootRows() {
  const wxTreeItemId root = m_items[kSysInfoRoot];
  wxTreeItemIdValue cookie;
  // Lists the direct children of the root; items further down are reached through their parent.
  // The value stays empty because this view has a single column.
  for (wxTreeItemId child = m_pTree->GetFirstChild(root, cookie); child.IsOk();
       child = m_pTree->GetNextChild(root, cookie)) {
    const std::wstring text = m_pTree->GetItemText(child).ToStdWstring();
    if (text.empty()) continue;
    m_model.AddRecord(std::make_unique<SysInfoCategory>(CategoryOf(child)), {text, L""},
                      m_pTree->GetItemImage(child));
  }
}

void CSystemInfoPage::Refresh(bool reload) {
  if (!reload || !m_pTree) return;
  const wxTreeItemId item = m_pTree->GetSelection();
  const SysInfoCategory category = CategoryOf(item);
  // The root's rows come from the tree and not from the device, so there is nothing to gather
  // again. For the other categories the rows are replaced while titles and column widths stay as
  // they are.
  if (!item.IsOk() || category == kSysInfoRoot) return;
  m_pList->Freeze();
  m_model.Clear();
  GatherIntoList(category, m_pTree->GetItemImage(item));
  m_pList->Reload();
  m_pList->Thaw();
  m_pList->Refresh();
}

void CSystemInfoPage::SetColumnTitle(int column, const std::wstring& title) {
  // SetFields replaces both titles at once, so the other one is read back first.
  std::vector<std::wstring> titles = {m_model.FieldTitle(0), m_model.FieldTitle(1)};
  titles[static_cast<std::size_t>(column)] = title;
  m_model.SetFields(std::move(titles));
  // The model keeps the title even when the control lacks the column. InsertValueColumn relies on
  // this, as it sets the title before the column exists.
  if (column >= m_pList->GetColumnCount()) return;
  wxListItem item;
  item.SetMask(wxLIST_MASK_TEXT);
  item.SetText(title);
  m_pList->SetColumn(column, item);
}

void CSystemInfoPage::InsertValueColumn() {
  SetColumnTitle(1, L"Value");
  // The map grows before the control gets its column, and DeleteValueColumn shrinks it after the
  // column is gone. The model can thus map each column the control has at any moment.
  m_model.SetColumnMap({0, 1});
  m_pList->InsertColumn(1, L"Value", wxLIST_FORMAT_LEFT, ui::Scaled(kValueWidth));
}

void CSystemInfoPage::DeleteValueColumn() {
  m_pList->DeleteColumn(1);
  m_model.SetColumnMap({0});
}

void CSystemInfoPage::AutoSizeColumn(int column) {
  if (column >= m_pList->GetColumnCount()) return;
  // Measures the cells and not the title. At scale 1 a widest text of 80 pixels makes column 0 80
  // + 20 + 12 = 112 wide, with room for the image, and column 1 92.
  int width = 0;
  for (std::size_t row = 0; row < m_model.RowCount(); ++row) {
    const wxString text(m_model.CellText(row, static_cast<std::size_t>(column)));
    width = std::max(width, m_pList->GetTextExtent(text).x);
  }
  if (column == 0) width += ui::Scaled(kImageRoom);
  m_pList->SetColumnWidth(column, width + ui::Scaled(kCellPadding));
}

void CSystemInfoPage::SyncHeader() {
  // Setting the widths again fits every title to its column.
  m_pList->SetColumnWidths(m_pList->ColumnWidths());
}

std::vector<std::wstring> CSystemInfoPage::ColumnTitles() const {
  std::vector<std::wstring> titles;
  for (std::size_t c = 0; c < static_cast<std::size_t>(m_pList->GetColumnCount()); ++c)
    titles.push_back(m_model.ColumnTitle(c));
  return titles;
}

std::vector<int> CSystemInfoPage::ColumnWidths() const { return m_pList->ColumnWidths(); }

// ---- Taps and commands ----

void CSystemInfoPage::OnListTap(int row) {
  // The call was queued by the selection handler, so another category may be showing by now; its
  // rows must not be taken for root rows.
  if (m_nShown != kSysInfoRoot || row < 0) return;
  const SysInfoCategory* target = m_model.RecordAt(static_cast<std::size_t>(row));
  // The count check also keeps the [] below from adding an invalid item for a category that is not
  // in the tree.
  if (!target || !m_items.count(*target)) return;
  const wxTreeItemId item = m_items[*target];
  m_pTree->SelectItem(item);
  m_pTree->Expand(item);
  m_pTree->EnsureVisible(item);
}

void CSystemInfoPage::OnDoubleTap(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= m_model.RowCount()) return;
  // OpenRow and ShowProperties work on the model's selection and not on `row`, so the row is
  // selected first.
  m_pList->SelectRow(row);
  if (m_nShown == kSysInfoFolders)
    OpenRow();
  else if (m_nShown == kSysInfoAutoStart || m_nShown == kSysInfoTaskSwitch)
    ShowProperties();
}

std::vector<int> CSystemInfoPage::ContextMenuCommands() const {
  switch (m_nShown) {
    case kSysInfoFolders:
      return {kMenuOpen};
    case kSysInfoAutoStart:
      return {kMenuProperties};
    case kSysInfoTaskSwitch:
      // A 0 stands for a separator line; OnContextMenu turns it into one.
      return {kMenuOpen, 0, kMenuProperties, 0, kMenuDelete};
    default:
      return {};
  }
}

void CSystemInfoPage::OnContextMenu(const wxPoint& at) {
  const std::vector<int> commands = ContextMenuCommands();
  if (m_model.Selection() < 0 || commands.empty()) return;
  wxMenu menu;
  for (int command : commands) {
    if (command == kMenuOpen)
      menu.Append(ui::WxId(command), LoadString(IDS_OPEN));
    else if (command == kMenuProperties)
      menu.Append(ui::WxId(command), LoadString(IDS_PROPERTIES));
    else if (command == kMenuDelete)
      menu.Append(ui::WxId(command), kDeleteText);
    else
      menu.AppendSeparator();
  }
  const int chosen = m_pList->GetPopupMenuSelectionFromUser(menu, at);
  // Menu ids pass through WxId on the way in and SuiteId on the way out, so OnContextCommand can
  // compare plain suite ids. A menu closed without a choice gives wxID_NONE.
  if (chosen != wxID_NONE) OnContextCommand(ui::SuiteId(chosen));
}

void CSystemInfoPage::OnContextCommand(int command) {
  if (m_model.Selection() < 0) return;
  if (command == kMenuOpen) OpenRow();
  if (command == kMenuProperties) ShowProperties();
  if (command == kMenuDelete) DeleteRow();
}

std::wstring CSystemInfoPage::SelectedText(int field) const {
  const int row = m_model.Selection();
  if (row < 0 || static_cast<std::size_t>(row) >= m_model.RowCount()) return {};
  return m_model.FieldText(static_cast<std::size_t>(row), static_cast<std::size_t>(field));
}

std::wstring CSystemInfoPage::SelectedProgram() {
  if (m_nShown != kSysInfoAutoStart && m_nShown != kSysInfoTaskSwitch) return {};
  if (m_model.Selection() < 0) return {};
  const SysInfoSource& source = m_collector->Source();
  // Field 1 holds the program or file path in both of these categories. The message for a missing
  // one is shown here, so opening and properties share it and need only check for an empty result.
  const ResolvedProgram program = ResolveRowProgram(SelectedText(1), source.fs, source.shell);
  if (program.missing) SuiteMessageBox(kPathDoesNotExist, L"", MB_OK | MB_ICONEXCLAMATION);
  return program.path;
}

void CSystemInfoPage::ShowProperties() {
  const std::wstring program = SelectedProgram();
  if (!program.empty()) ShowFileProperties(program, GetWindow());
}

void CSystemInfoPage::OpenRow() {
  if (m_model.Selection() < 0) return;
  if (m_nShown == kSysInfoFolders) {
    // A folder is resolved from its name as well as its path, and unlike a program it does not go
    // through SelectedProgram.
    const std::wstring path =
        SystemFolderPath(SelectedText(0), SelectedText(1), m_collector->Source().shell);
    if (path.empty())
      SuiteMessageBox(kPathDoesNotExist, L"", MB_OK | MB_ICONEXCLAMATION);
    else
      ShellOpen(path, L"", true);
    return;
  }
  const std::wstring program = SelectedProgram();
  if (!program.empty()) ShellOpen(program, L"", false);
}

void CSystemInfoPage::DeleteRow() {
  const int row = m_model.Selection();
  const std::wstring name = SelectedText(0);
  ce::Registry* registry = m_collector->Source().registry;
  // Field 0 is the name of the registry value only in the task switch list, hence the check of the
  // category. An empty name is refused, so the key's default value cannot be deleted from here.
  if (m_nShown != kSysInfoTaskSwitch || row < 0 || name.empty() || !registry) return;
  // A value that cannot be deleted keeps its row: the list shows what the
  // registry holds.
  if (const ce::LONG error = DeleteTaskSwitchEntry(*registry, name); error != ce::ERROR_SUCCESS) {
    // ShowLastError takes no argument, so the registry's error is passed on as the last error.
    ce::SetLastError(static_cast<ce::DWORD>(error));
    ShowLastError();
    return;
  }
  m_model.DeleteRow(static_cast<std::size_t>(row));
  m_pList->Reload();
}

// ---- Activation, report, views ----

void CSystemInfoPage::Activate(bool active) {
  if (!active) {
    SaveLayout();
    return;
  }
  SetDefaultReportFileName(SystemInfoModule().report.fileName);
  ShowCommand(cmd::kSave, true, true);
  ShowCommand(cmd::kChangeView, true, true);
  // Later activations keep the panes as they are in memory; reading the store again would move
  // them for nothing.
  if (!m_bLoaded) {
    RestoreLayout();
    m_bLoaded = true;
  }
}

bool CSystemInfoPage::SaveReport(int, int format, const std::wstring& path, std::wstring& title) {
  // Whether the report counts System Folders as present was settled when the tree was built, while
  // the folder list itself is the one last read.
  CollectSysInfoReport(*m_collector, m_folders, m_bHasFolders, m_report);
  return SaveModuleReport(SystemInfoModule().report, m_report, format, path, title);
}

long CSystemInfoPage::OnPageMessage(int message, long, long lParam) {
  if (message == WM_PAGE_SETVIEW) {
    // A parameter of 0 steps to the next view and 1 to 3 pick one; any other value leaves the
    // panes alone.
    m_panes.SetView(static_cast<int>(lParam));
    ApplyPanes();
    return 0;
  }
  if (message == WM_PAGE_GETVIEW) return m_panes.View();
  return 0;
}

void CSystemInfoPage::ApplyPanes() {
  if (!m_pTree || !m_pList) return;
  Place(m_pTree, m_panes.Tree(), m_panes.TreeShown());
  Place(m_pList, m_panes.List(), m_panes.ListShown());
  // The divider band is painted on the page and not by a control, so the page must be redrawn when
  // the panes move.
  GetWindow()->Refresh();
}

void CSystemInfoPage::PaintDivider() {
  // Created before the size check because a paint handler must make its wxPaintDC even when it
  // draws nothing.
  wxPaintDC dc(GetWindow());
  const PaneRect band = m_panes.Band();
  if (band.h < 2 || band.w < 2) return;
  // An etched edge: a sunken outer line and a raised inner one.
  const wxPen shadow(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
  const wxPen light(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
  // These are the last pixels inside the band: x 0 and width 240 give a right edge of 239.
  const int left = band.x, right = band.x + band.w - 1;
  const int top = band.y, bottom = band.Bottom() - 1;
  dc.SetPen(shadow);
  dc.DrawLine(left, top, right, top);
  dc.DrawLine(left, top, left, bottom);
  dc.DrawLine(right - 1, top + 1, right - 1, bottom - 1);
  dc.DrawLine(left + 1, bottom - 1, right, bottom - 1);
  dc.SetPen(light);
  dc.DrawLine(left + 1, top + 1, right - 1, top + 1);
  dc.DrawLine(left + 1, top + 1, left + 1, bottom - 1);
  // DrawLine leaves out its end point, so the line runs to bottom + 1 to cover the corner pixel.
  dc.DrawLine(right, top, right, bottom + 1);
  dc.DrawLine(left, bottom, right, bottom);
}

void CSystemInfoPage::OnStylusDown(int x, int y) {
  if (!m_panes.OnDivider(x, y)) return;
  wxWindow* page = GetWindow();
  // With the mouse captured, moves and the release still arrive when the stylus slides off the
  // narrow divider onto a pane or out of the page.
  if (!page->HasCapture()) page->CaptureMouse();
  m_bDragging = true;
}

void CSystemInfoPage::OnStylusMove(int y) {
  // A refused move changes nothing, so the controls are left alone and not redrawn.
  if (m_bDragging && m_panes.Drag(y)) ApplyPanes();
}

void CSystemInfoPage::OnStylusUp() {
  if (!m_bDragging) return;
  m_bDragging = false;
  // The capture may have been lost during the drag, and ReleaseMouse must not be called without
  // it.
  if (GetWindow()->HasCapture()) GetWindow()->ReleaseMouse();
}

void CSystemInfoPage::RestoreLayout() {
  ce::Registry* registry = SuiteRegistry();
  // With nothing stored these defaults keep the template's layout: Restore does not move the
  // divider for a height of 0 and takes a view of -1 as 2.
  int stored = 0;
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

void CSystemInfoPage::SaveLayout() const {
  ce::Registry* registry = SuiteRegistry();
  if (!registry) return;
  SettingsStore store(*registry);
  // Undoes the scaling that RestoreLayout applies: at a scale of 2 a divider at 126 is stored as
  // 63 and comes back as 126.
  const long top = std::lround(m_panes.Divider().y / ui::DisplayScale());
  store.WriteString({}, SettingsStore::PathValueName(kSplitterCode), std::to_wstring(top));
  // No view has been set or restored yet at -1, so the stored one is left as it is.
  if (m_panes.View() != -1)
    store.WriteDword({}, SettingsStore::PathValueName(kViewCode),
                     static_cast<ce::DWORD>(m_panes.View()));
}

}  // namespace korvane
