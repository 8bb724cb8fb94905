/*
 * Runs the Task Manager page: a tree of the device's processes, counters and links under it, and
 * the commands that act on the selected item. RebuildTree takes a fresh snapshot, then either
 * hands the present items their new records or replaces them all. Tree items hold plain pointers
 * into m_tree, so they must go or be given new pointers whenever those records change. Details and
 * Modules are filled as they open. Ending a process is left to ProcessEnder, and the report is
 * written from m_tree once its modules are gathered.
 */
#include "modules/system/taskman_page.h"

#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/wx.h>

#include <algorithm>
#include <optional>

#include "common/module_ids.h"
#include "common/shell_helpers.h"
#include "framework/dialog_builder.h"
#include "framework/frame_commands.h"
#include "framework/link_label_ctrl.h"
#include "modules/software/file_property_sheet.h"
#include "modules/system/process_tree_ctrl.h"
#include "modules/system/system_find.h"
#include "modules/system/system_modules.h"
#include "modules/system/taskman_kill.h"
#include "platform/current_device.h"
#include "platform/format.h"
#include "report/module_report.h"
#include "report/report_writer.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "resources/string_table.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

// These texts also identify the folders: FoldersFit, EmptyFolders and FolderOf compare item texts
// with them, so the items must be made from these same constants.
constexpr const wchar_t* kDetailsText = L"Details";
constexpr const wchar_t* kModulesText = L"Modules";
constexpr const wchar_t* kWindowText = L"Window";
constexpr const wchar_t* kKillText = L"Kill Process";
constexpr const wchar_t* kGoToMenuText = L"GoTo";
// The system's settings applet and its running-programs tab.
constexpr int kSystemApplet = 4;
constexpr int kRunningProgramsTab = 2;
// The tree's height in the template; the two rows of labels and links
// stay under it at the page's bottom.
constexpr int kTreeHeight = 134;

// Positions are in dialog units. The tree ends at 134, the first row runs from 137 to 146 and the
// second from 148 to 157, just inside the height of 158. The "..." texts stand until a snapshot
// gives the counts.
DialogTemplate TaskManagerTemplate() {
  using K = ControlKind;
  DialogTemplate t;
  t.id = CTaskManagerPage::kTemplate;
  t.w = 162;
  t.h = 158;
  t.controls = {
      Ctl(CTaskManagerPage::kTreeId, K::TreeView, L"", 0, 0, 162, kTreeHeight),
      Ctl(-1, K::Static, L"Thread:", 2, 137, 28, 9),
      Ctl(CTaskManagerPage::kThreadsId, K::Static, L"...", 33, 137, 30, 9),
      Ctl(CTaskManagerPage::kGoToId, K::Link, L"Go To", 66, 137, 34, 9, style::kCentre),
      Ctl(CTaskManagerPage::kKillId, K::Link, L"Kill Process", 104, 137, 56, 9, style::kCentre),
      Ctl(-1, K::Static, L"Processes:", 2, 148, 38, 9),
      Ctl(CTaskManagerPage::kProcessesId, K::Static, L"...", 43, 148, 30, 9),
      Ctl(CTaskManagerPage::kRunningProgramsId, K::Link, L"Running Program List", 76, 148, 84, 9,
          style::kCentre),
  };
  return t;
}

// These objects do their work in their constructors at program start, so nothing on the page calls
// them. The lambda makes a new page each time it is called.
const DialogTemplateRegistration kTemplateRegistration(TaskManagerTemplate);
const PageRegistration kRegistration(kTaskManager,
                                     [] { return std::make_unique<CTaskManagerPage>(); });

// Null without a current device, which the callers check before use. RebuildTree passes
// DeviceShell() on only when there is a kernel, and so a device.
ce::Kernel* DeviceKernel() {
  ce::DeviceImage* device = ce::CurrentDevice();
  return device ? &device->GetKernel() : nullptr;
}

ce::Shell* DeviceShell() {
  ce::DeviceImage* device = ce::CurrentDevice();
  return device ? &device->GetShell() : nullptr;
}

bool DeviceFileExists(const std::wstring& path) {
  ce::DeviceImage* device = ce::CurrentDevice();
  return device && device->GetFileSystem().GetFileAttributes(path) != ce::INVALID_FILE_ATTRIBUTES;
}

}  // namespace

CTaskManagerPage::CTaskManagerPage() : CModulePage(kTemplate) {
  // The process tree in place of the template's plain one.
  BuildControlAs<CProcessTreeCtrl>(kTreeId);
}
CTaskManagerPage::~CTaskManagerPage() {
  // The items point at the records; they go first.
  if (m_pTree) m_pTree->DeleteAllItems();
}

void CTaskManagerPage::OnInitDialog() {
  m_pTree = ControlAs<CProcessTreeCtrl>(kTreeId);
  // Without the tree no event is bound and no layout is measured; the commands check m_pTree for
  // the same reason.
  if (!m_pTree) return;
  if (wxImageList* shared = ui::SharedSmallImages()) {
    m_pTree->SetIcons(shared->GetBitmap(0), shared->GetBitmap(1), shared->GetBitmap(4),
                      shared->GetBitmap(7));
  }
  m_pTree->SetImageList(ui::SystemSmallIcons());
  // Both links start disabled and wait for UpdateCommandStates to judge a selected item.
  EnableLink(kGoToId, false);
  EnableLink(kKillId, false);
  // The rows as the builder laid them out under the tree, taller than the
  // template's where the toolkit's controls need it.
  const int treeBottom = m_pTree->GetRect().GetBottom() + 1;
  const int pageHeight = std::max(ui::DialogSizeToPixels(0, FindDialogTemplate(kTemplate)->h).y,
                                  ui::ControlsBottom(GetWindow()) + ui::Scaled(1));
  // LayOut works from distances to the page's bottom. With the tree ending at 268 and a page
  // height of 316, the rows take 48, and a label at 274 gets the offset 42. On a page 400 high the
  // tree becomes 352 high and the label moves to 358, still 6 below it.
  m_nRowsHeight = pageHeight - treeBottom;
  for (wxWindow* child : GetWindow()->GetChildren()) {
    // Hidden controls get no offset, so LayOut never moves them.
    if (child == m_pTree || !child->IsShown()) continue;
    m_bottomOffsets[child] = pageHeight - child->GetPosition().y;
  }
  BindEvents();
}

// The tree's events travel up to its parent, so they are bound on the page and told apart by the
// tree's id.
void CTaskManagerPage::BindEvents() {
  wxWindow* page = GetWindow();
  const int treeId = m_pTree->GetId();
  page->Bind(
      wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) { UpdateCommandStates(e.GetItem()); }, treeId);
  page->Bind(wxEVT_TREE_ITEM_EXPANDING, &CTaskManagerPage::OnItemExpanding, this, treeId);
  page->Bind(wxEVT_TREE_ITEM_COLLAPSING, &CTaskManagerPage::OnItemCollapsing, this, treeId);
  // A double tap also opens or closes the item, as the tree does by itself.
  page->Bind(
      wxEVT_TREE_ITEM_ACTIVATED,
      [this](wxTreeEvent& e) {
        ShowProperties();
        e.Skip();
      },
      treeId);
  page->Bind(
      wxEVT_TREE_ITEM_MENU,
      [this](wxTreeEvent& e) {
        // The menu and its commands read the selection, not the event, so the tapped item must be
        // selected before the menu opens.
        if (e.GetItem().IsOk()) m_pTree->SelectItem(e.GetItem());
        OnContextMenu(e.GetPoint());
      },
      treeId);
  page->Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { KillProcess(); }, ui::WxId(kKillId));
  page->Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { GoTo(); }, ui::WxId(kGoToId));
  page->Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OpenRunningProgramList(); },
      ui::WxId(kRunningProgramsId));
  page->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    LayOut();
    e.Skip();
  });
}

void CTaskManagerPage::LayOut() {
  if (!m_pTree) return;
  const wxSize size = GetWindow()->GetClientSize();
  // On a page lower than the rows the height would turn negative; it stops at 0.
  m_pTree->SetSize(0, 0, size.x, std::max(0, size.y - m_nRowsHeight));
  for (const auto& [control, offset] : m_bottomOffsets)
    control->Move(control->GetPosition().x, size.y - offset);
}

void CTaskManagerPage::SetLabel(int id, const std::wstring& text) {
  // The toolkit lays the whole window out again and repaints it for any
  // label set, even to the text it shows.
  auto* label = ControlAs<wxStaticText>(id);
  if (label && label->GetLabel() != text) label->SetLabel(text);
}

std::wstring CTaskManagerPage::LabelText(int id) const {
  auto* label = ControlAs<wxStaticText>(id);
  return label ? label->GetLabel().ToStdWstring() : std::wstring();
}

void CTaskManagerPage::EnableLink(int id, bool enable) {
  if (wxWindow* link = Control(id)) link->Enable(enable);
}

bool CTaskManagerPage::IsLinkEnabled(int id) const {
  wxWindow* link = Control(id);
  return link && link->IsEnabled();
}

// ---- Building the tree ----

void CTaskManagerPage::Refresh(bool reload) {
  // Without `reload` nothing is done: the tree and counters keep the last snapshot.
  if (!reload || !m_pTree) return;
  wxBusyCursor wait;
  // Not the page frozen: its thaw would repaint all of it. The labels
  // repaint themselves as their texts change, the tree once at the end
  // when its rows on screen changed.
  RebuildTree();
}

void CTaskManagerPage::RebuildTree() {
  ce::Kernel* kernel = DeviceKernel();
  // The snapshot goes into a local first, so the old records are still alive while their items are
  // compared, emptied or deleted.
  ProcessTree fresh;
  if (kernel)
    CollectProcessTree(fresh, *kernel, DeviceShell(), DeviceName());
  else
    fresh.Reset(DeviceName());
  CSteadyTreeCtrl::RebuildScope rebuild(*m_pTree);
  m_pTree->Freeze();
  // The same processes keep their items: the tree then need not measure
  // every item's text again.
  const std::vector<wxTreeItemId> items = ItemsMatching(fresh);
  if (!items.empty())
    RenewProcessItems(items, fresh);
  else
    ReplaceTreeItems(fresh);
  // Without a snapshot the counters keep the text they had.
  if (m_tree.snapshotTaken) {
    SetLabel(kProcessesId, ce::Format(L"%d", {m_tree.processCount}));
    SetLabel(kThreadsId, ce::Format(L"%d", {m_tree.threadTotal}));
  }
  m_pTree->Thaw();
  m_pTree->Refresh();
}

// Returns the process items in the order of the fresh records, or nothing if the tree differs in
// any way that matters. The root must be open and selected and the process items closed; a tree
// the user has opened further is replaced as a whole.
std::vector<wxTreeItemId> CTaskManagerPage::ItemsMatching(const ProcessTree& fresh) const {
  const wxTreeItemId root = m_pTree->GetRootItem();
  if (!root.IsOk() || !m_tree.snapshotTaken || !fresh.snapshotTaken || fresh.processes.empty() ||
      m_pTree->GetItemText(root).ToStdWstring() != fresh.rootText || !m_pTree->IsExpanded(root) ||
      m_pTree->GetSelection() != root ||
      m_pTree->GetChildrenCount(root, false) != fresh.processes.size())
    return {};
  std::vector<wxTreeItemId> items;
  items.reserve(fresh.processes.size());
  wxTreeItemIdValue cookie;
  wxTreeItemId item = m_pTree->GetFirstChild(root, cookie);
  // Items and records are paired by position. If the tree shows A, B and the snapshot has A, C,
  // the second pair fails and no item is kept. Ids are not compared: a process restarted under the
  // same name in the same place keeps its item and gets the new record.
  for (const auto& process : fresh.processes) {
    if (!item.IsOk() || m_pTree->IsExpanded(item) ||
        m_pTree->GetItemText(item).ToStdWstring() != process->text ||
        m_pTree->GetItemImage(item) != process->image)
      return {};
    items.push_back(item);
    item = m_pTree->GetNextChild(root, cookie);
  }
  return items;
}

// Each item takes its new record, and its folders either take theirs,
// emptied as a rebuild leaves them, or are made again; what goes goes
// while its records are still there.
void CTaskManagerPage::RenewProcessItems(const std::vector<wxTreeItemId>& items,
                                         ProcessTree& fresh) {
  // Decided before the move, while `fresh` still holds the records. Moving the tree keeps their
  // order, so index i means the same process in both loops.
  std::vector<bool> keepFolders(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    keepFolders[i] = FoldersFit(items[i], *fresh.processes[i]);
    if (keepFolders[i])
      EmptyFolders(items[i]);
    else
      m_pTree->DeleteChildren(items[i]);
  }
  // This lets go of the old records. Kept items still point at them until the loop below has
  // passed, so nothing in between may read an item's data.
  m_tree = std::move(fresh);
  for (std::size_t i = 0; i < items.size(); ++i) {
    ProcessItem& process = *m_tree.processes[i];
    TakeRecords(items[i], process.process.get(), process);
    if (keepFolders[i])
      RenewFolders(items[i], process);
    else
      AddProcessFolders(items[i], process);
  }
}

// The data is the item's own: it takes the new pointers in place.
void CTaskManagerPage::TakeRecords(const wxTreeItemId& item, CTaskNode* node,
                                   ProcessItem& process) {
  if (CTaskItemData* data = m_pTree->DataOf(item)) {
    data->m_pNode = node;
    data->m_pProcess = &process;
    data->m_pLine = nullptr;
  } else {
    // The tree owns the data object and deletes it with the item.
    m_pTree->SetItemData(item, new CTaskItemData(node, &process));
  }
}

// Closed Details, Modules and (with a window) Window folders, the last
// with the window's line, as AddProcessFolders makes them.
bool CTaskManagerPage::FoldersFit(const wxTreeItemId& item, const ProcessItem& process) const {
  // The order must be the one AddProcessFolders uses, since RenewFolders hands out nodes by
  // position. If a process had no window and now has one, 2 folders meet 3 texts and the folders
  // are made again.
  std::vector<std::wstring> texts = {kDetailsText, kModulesText};
  if (process.window) texts.push_back(kWindowText);
  if (m_pTree->GetChildrenCount(item, false) != texts.size()) return false;
  wxTreeItemIdValue cookie;
  wxTreeItemId folder = m_pTree->GetFirstChild(item, cookie);
  for (const std::wstring& text : texts) {
    if (m_pTree->GetItemText(folder) != text || m_pTree->IsExpanded(folder)) return false;
    folder = m_pTree->GetNextChild(item, cookie);
  }
  if (!process.window) return true;
  const wxTreeItemId window = m_pTree->GetLastChild(item);
  const wxTreeItemId line = m_pTree->GetLastChild(window);
  // The window's line has to match too, because EmptyFolders leaves it in place and RenewFolders
  // does not rewrite it.
  return m_pTree->GetChildrenCount(window, false) == 1 &&
         m_pTree->GetItemText(line) == process.windowLine && !m_pTree->IsExpanded(line);
}

// The lines of Details and Modules are gathered again as they open.
void CTaskManagerPage::EmptyFolders(const wxTreeItemId& item) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId folder = m_pTree->GetFirstChild(item, cookie); folder.IsOk();
       folder = m_pTree->GetNextChild(item, cookie)) {
    if (m_pTree->GetItemText(folder) != kWindowText &&
        m_pTree->GetChildrenCount(folder, false) != 0) {
      m_pTree->DeleteChildren(folder);
      // Deleting the children would leave the folder without a button to open it, and then
      // OnItemExpanding could not fill it again.
      m_pTree->SetItemHasChildren(folder, true);
    }
  }
}

void CTaskManagerPage::RenewFolders(const wxTreeItemId& item, ProcessItem& process) {
  // In the folders' order. The third node is null for a process without a window, but FoldersFit
  // has then made sure that there are only two folders, so it is not handed out.
  CTaskNode* const nodes[] = {&process.details, &process.modules, process.window.get()};
  wxTreeItemIdValue cookie;
  std::size_t index = 0;
  for (wxTreeItemId folder = m_pTree->GetFirstChild(item, cookie); folder.IsOk() && index < 3;
       folder = m_pTree->GetNextChild(item, cookie), ++index)
    TakeRecords(folder, nodes[index], process);
}

void CTaskManagerPage::ReplaceTreeItems(ProcessTree& fresh) {
  // The items point at the records, so they go before the records do.
  m_pTree->DeleteAllItems();
  m_tree = std::move(fresh);
  const wxTreeItemId root = m_pTree->AddRoot(m_tree.rootText, kRootImage, kRootImage);
  // Without a snapshot the tree is the root alone, and ItemsMatching will have the next rebuild
  // replace it.
  if (!m_tree.snapshotTaken) return;
  m_pTree->SetItemHasChildren(root, true);
  for (auto& process : m_tree.processes) AddProcessItem(root, *process);
  m_pTree->Expand(root);
}

void CTaskManagerPage::AddProcessItem(const wxTreeItemId& root, ProcessItem& process) {
  const wxTreeItemId item = m_pTree->AppendItem(root, process.text, process.image, process.image,
                                                new CTaskItemData(process.process.get(), &process));
  if (item.IsOk()) AddProcessFolders(item, process);
}

// Details and Modules start empty but marked as having children, so that they can be opened;
// OnItemExpanding gathers their lines then. This saves asking the device for the modules of every
// process at each rebuild.
void CTaskManagerPage::AddProcessFolders(const wxTreeItemId& item, ProcessItem& process) {
  const wxTreeItemId details = m_pTree->AppendItem(item, kDetailsText, kDetailsImage, kDetailsImage,
                                                   new CTaskItemData(&process.details, &process));
  m_pTree->SetItemHasChildren(details, true);
  const wxTreeItemId modules = m_pTree->AppendItem(item, kModulesText, kModulesImage, kModulesImage,
                                                   new CTaskItemData(&process.modules, &process));
  m_pTree->SetItemHasChildren(modules, true);
  if (!process.window) return;
  const wxTreeItemId window =
      m_pTree->AppendItem(item, kWindowText, kWindowImage, kWindowImage,
                          new CTaskItemData(process.window.get(), &process));
  m_pTree->SetItemHasChildren(window, true);
  // The line is known already, so it is added at once. It carries no data of its own, which is why
  // GoTo takes the window from the item's parent.
  m_pTree->AppendItem(window, process.windowLine, kWindowImage, kWindowImage);
}

// ---- Folders ----

void CTaskManagerPage::OnItemExpanding(wxTreeEvent& event) {
  const wxTreeItemId item = event.GetItem();
  const CTaskItemData* data = m_pTree->DataOf(item);
  if (item == m_pTree->GetRootItem() || !data || !data->m_pNode || !data->m_pProcess) return;
  // A folder that has lines keeps them, such as a Modules folder filled while closed for a report.
  // Filling it again would show each line twice.
  if (m_pTree->GetChildrenCount(item, false) != 0) return;
  if (data->m_pNode->kind() == TaskNodeKind::Details)
    FillDetails(item, *data->m_pProcess);
  else if (data->m_pNode->kind() == TaskNodeKind::Modules)
    FillModules(item, *data->m_pProcess);
}

void CTaskManagerPage::OnItemCollapsing(wxTreeEvent& event) {
  const wxTreeItemId item = event.GetItem();
  const CTaskItemData* data = m_pTree->DataOf(item);
  // Details keeps its lines when closed, as they come from the record. Modules drops them, so that
  // opening it again asks the device anew.
  if (data && data->m_pNode && data->m_pProcess && data->m_pNode->kind() == TaskNodeKind::Modules)
    ResetModules(item, *data->m_pProcess);
}

void CTaskManagerPage::FillDetails(const wxTreeItemId& folder, const ProcessItem& process) {
  if (!process.process) return;
  for (const std::wstring& line : DetailLines(*process.process))
    m_pTree->AppendItem(folder, line, kDetailsImage, kDetailsImage);
}

void CTaskManagerPage::FillModules(const wxTreeItemId& folder, ProcessItem& process) {
  ce::Kernel* kernel = DeviceKernel();
  if (!kernel || !process.process) return;
  auto lines = GatherModules(*kernel, process.process->m_dwProcessId);
  // If the modules cannot be gathered the list becomes empty and the folder opens without lines.
  // The folder has no items at this point, so none points into the list being replaced.
  process.moduleLines = lines ? std::move(*lines) : std::vector<ModuleLine>();
  AddModuleLines(folder, process);
}

void CTaskManagerPage::AddModuleLines(const wxTreeItemId& folder, ProcessItem& process) {
  // The lines come sorted; they keep their records' order.
  for (const ModuleLine& line : process.moduleLines) {
    // Each item points at its line inside process.moduleLines, so that vector must not change
    // while the items exist.
    m_pTree->AppendItem(folder, line.name, kModulesImage, kModulesImage,
                        new CTaskItemData(nullptr, &process, &line));
  }
}

void CTaskManagerPage::ResetModules(const wxTreeItemId& folder, ProcessItem& process) {
  // The next opening gathers the modules again.
  m_pTree->DeleteChildren(folder);
  // Cleared after the items that point into it are gone.
  process.moduleLines.clear();
  m_pTree->SetItemHasChildren(folder, true);
}

// ---- Commands ----

bool CTaskManagerPage::SelectItem(const std::wstring& key) {
  if (!m_pTree || !m_pTree->GetRootItem().IsOk()) return false;
  const ProcessKeyTarget target = ResolveProcessKey(m_tree, key);
  if (!target.process) return false;
  // Looks among the root's direct children for the item that holds both the record and its process
  // node.
  wxTreeItemId item = ChildWhere(m_pTree->GetRootItem(), [&](const CTaskItemData& data) {
    return data.m_pProcess == target.process && data.m_pNode == target.process->process.get();
  });
  if (item.IsOk() && !target.module.empty()) {
    const wxTreeItemId folder = FolderOf(item, kModulesText);
    // Opening the folder gathers its lines.
    if (folder.IsOk()) m_pTree->Expand(folder);
    item = ChildWhere(folder, [&](const CTaskItemData& data) {
      return data.m_pLine && data.m_pLine->name == target.module;
    });
  }
  // Reached without an item when the module is no longer loaded. The selection then stays as it
  // was, though the Modules folder has been opened.
  if (!item.IsOk()) return false;
  m_pTree->SelectItem(item);
  m_pTree->EnsureVisible(item);
  UpdateCommandStates(item);
  return true;
}

// Goes through the direct children only and returns the first match. Items without data, such as
// the line under Window, are passed over.
wxTreeItemId CTaskManagerPage::ChildWhere(
    const wxTreeItemId& parent, const std::function<bool(const CTaskItemData&)>& matches) const {
  if (!m_pTree || !parent.IsOk()) return {};
  wxTreeItemIdValue cookie;
  for (wxTreeItemId item = m_pTree->GetFirstChild(parent, cookie); item.IsOk();
       item = m_pTree->GetNextChild(parent, cookie)) {
    const CTaskItemData* data = m_pTree->DataOf(item);
    if (data && matches(*data)) return item;
  }
  return {};
}

void CTaskManagerPage::Activate(bool active) {
  if (!active) return;
  SetDefaultReportFileName(TaskManagerModule().report.fileName);
  ShowCommand(cmd::kSave, true, true);
  // The page may come back with an item still selected, so Properties follows the present
  // selection.
  ShowCommand(cmd::kProperties, true, m_pTree && m_pTree->GetSelection().IsOk());
}

void CTaskManagerPage::UpdateCommandStates(const wxTreeItemId& item) {
  const TaskItemView view = m_pTree->ViewOf(item);
  const TaskCommandStates states = CommandStatesFor(item.IsOk() ? &view : nullptr);
  EnableLink(kKillId, states.kill);
  EnableCommand(cmd::kProperties, states.properties);
  // An empty goTo means no opinion: the Go To link stays as it is.
  if (states.goTo) EnableLink(kGoToId, *states.goTo);
}

void CTaskManagerPage::ShowProperties() {
  if (!m_pTree) return;
  const wxTreeItemId item = m_pTree->GetSelection();
  if (!item.IsOk()) return;
  const PropertiesTarget target = PropertiesTargetFor(m_pTree->ViewOf(item));
  // A window target is brought to the front and ends the command; a file's property sheet opens
  // only if the file exists on the device.
  if (target.window) {
    if (ce::Kernel* kernel = DeviceKernel()) kernel->SetForegroundWindow(target.window);
    return;
  }
  if (!target.file.empty() && DeviceFileExists(target.file))
    ShowFileProperties(target.file, GetWindow());
}

void CTaskManagerPage::GoTo() {
  if (!m_pTree) return;
  const wxTreeItemId item = m_pTree->GetSelection();
  if (!item.IsOk()) return;
  // Works on the line under a Window folder, whose parent holds the handle. With the folder itself
  // selected the parent is the process item, so nothing happens.
  const CTaskNode* parent = m_pTree->NodeOf(m_pTree->GetItemParent(item));
  if (!parent || parent->kind() != TaskNodeKind::Window) return;
  if (ce::Kernel* kernel = DeviceKernel())
    kernel->SetForegroundWindow(static_cast<const CWindowNode*>(parent)->m_hWnd);
}

void CTaskManagerPage::OpenRunningProgramList() {
  OpenControlPanel(kSystemApplet, kRunningProgramsTab);
}

const CWindowNode* CTaskManagerPage::WindowNodeUnder(const wxTreeItemId& process) const {
  const wxTreeItemId folder = FolderOf(process, kWindowText);
  const CTaskNode* node = folder.IsOk() ? m_pTree->NodeOf(folder) : nullptr;
  // The kind is checked before the cast, since a static_cast checks nothing itself.
  return node && node->kind() == TaskNodeKind::Window ? static_cast<const CWindowNode*>(node)
                                                      : nullptr;
}

void CTaskManagerPage::KillProcess() {
  ce::Kernel* kernel = DeviceKernel();
  if (!m_pTree || !kernel) return;
  const wxTreeItemId item = m_pTree->GetSelection();
  CTaskItemData* data = m_pTree->DataOf(item);
  // Folders and lines are turned down here: the name passed to End is the selected item's text,
  // which names a process only on a process item.
  if (!data || !data->m_pNode || data->m_pNode->kind() != TaskNodeKind::Process) return;
  // The link lets go of its pressed look before it reports the tap, so it
  // never stays red behind the questions below.
  std::optional<wxBusyCursor> waitCursor;
  ProcessEnder ender(*kernel);
  // A wxBusyCursor shows the wait cursor for as long as it lives, so making and destroying it
  // switches the cursor. The optional is declared before `ender` because the callback refers to
  // it.
  ender.busy = [&waitCursor](bool on) {
    if (on)
      waitCursor.emplace();
    else
      waitCursor.reset();
  };
  const EndProcessResult result =
      ender.End(m_pTree->GetItemText(item).ToStdWstring(),
                static_cast<const CProcessNode*>(data->m_pNode), WindowNodeUnder(item));
  // m_pProcess is read before the call, as deleting the item also deletes `data`.
  if (RemovesItem(result)) RemoveProcessItem(item, data->m_pProcess);
}

void CTaskManagerPage::RemoveProcessItem(const wxTreeItemId& item, const ProcessItem* process) {
  // The counters keep the last rebuild's figures.
  m_pTree->Delete(item);
  // The item goes before its record. If Remove does not succeed, the tree and the records may
  // disagree, so both are built again.
  if (!m_tree.Remove(process)) RebuildTree();
}

std::vector<int> CTaskManagerPage::ContextMenuCommands() const {
  if (!m_pTree) return {};
  const wxTreeItemId item = m_pTree->GetSelection();
  // An empty list means that no menu is shown, as for the root or without a selection.
  if (!item.IsOk() || item == m_pTree->GetRootItem()) return {};
  return ContextMenuFor(m_pTree->ViewOf(item));
}

void CTaskManagerPage::OnContextMenu(const wxPoint& at) {
  const std::vector<int> commands = ContextMenuCommands();
  if (commands.empty()) return;
  wxMenu menu;
  for (int command : commands) {
    if (command == kTaskMenuSeparator)
      menu.AppendSeparator();
    else if (command == kTaskMenuProperties)
      menu.Append(ui::WxId(command), LoadString(IDS_PROPERTIES));
    else if (command == kTaskMenuKill)
      menu.Append(ui::WxId(command), kKillText);
    else if (command == kTaskMenuGoTo)
      menu.Append(ui::WxId(command), kGoToMenuText);
  }
  // The call waits until the menu closes and gives wxID_NONE if nothing was chosen. Entries carry
  // toolkit ids, so the choice is turned back into the suite's id first.
  const int chosen = m_pTree->GetPopupMenuSelectionFromUser(menu, at);
  if (chosen != wxID_NONE) OnContextCommand(ui::SuiteId(chosen));
}

void CTaskManagerPage::OnContextCommand(int command) {
  if (command == kTaskMenuProperties) ShowProperties();
  if (command == kTaskMenuGoTo) GoTo();
  if (command == kTaskMenuKill) KillProcess();
}

// ---- The report ----

wxTreeItemId CTaskManagerPage::ProcessItemNamed(const std::wstring& text) const {
  // Returns the first item with exactly this text; of two processes with the same name the upper
  // one is found.
  if (!m_pTree || !m_pTree->GetRootItem().IsOk()) return {};
  wxTreeItemIdValue cookie;
  for (wxTreeItemId item = m_pTree->GetFirstChild(m_pTree->GetRootItem(), cookie); item.IsOk();
       item = m_pTree->GetNextChild(m_pTree->GetRootItem(), cookie)) {
    if (m_pTree->GetItemText(item).ToStdWstring() == text) return item;
  }
  return {};
}

wxTreeItemId CTaskManagerPage::FolderOf(const wxTreeItemId& process,
                                        const std::wstring& folder) const {
  if (!m_pTree || !process.IsOk()) return {};
  wxTreeItemIdValue cookie;
  for (wxTreeItemId item = m_pTree->GetFirstChild(process, cookie); item.IsOk();
       item = m_pTree->GetNextChild(process, cookie)) {
    // Folder names are compared without regard to case.
    if (m_pTree->GetItemText(item).IsSameAs(folder, false)) return item;
  }
  return {};
}

void CTaskManagerPage::GatherModulesForReport() {
  ce::Kernel* kernel = DeviceKernel();
  if (!kernel || !m_pTree->GetRootItem().IsOk()) return;
  // Maps each record to its Modules folder, so that the loops below can go by record without
  // searching the tree each time.
  std::map<const ProcessItem*, wxTreeItemId> folders;
  wxTreeItemIdValue cookie;
  const wxTreeItemId root = m_pTree->GetRootItem();
  for (wxTreeItemId item = m_pTree->GetFirstChild(root, cookie); item.IsOk();
       item = m_pTree->GetNextChild(root, cookie)) {
    if (const CTaskItemData* data = m_pTree->DataOf(item))
      folders[data->m_pProcess] = FolderOf(item, kModulesText);
  }
  const auto folderOf = [&folders](const ProcessItem& process) {
    const auto it = folders.find(&process);
    return it == folders.end() ? wxTreeItemId() : it->second;
  };
  CSteadyTreeCtrl::RebuildScope rebuild(*m_pTree);
  m_pTree->Freeze();
  // The folders take their lines closed, so the tree looks as it did.
  GatherUnopenedModules(m_tree, *kernel, [&](const ProcessItem& process) {
    const wxTreeItemId folder = folderOf(process);
    // Tells which Modules folders are open at this moment.
    return folder.IsOk() && m_pTree->IsExpanded(folder);
  });
  for (auto& process : m_tree.processes) {
    const wxTreeItemId folder = folderOf(*process);
    if (folder.IsOk() && m_pTree->GetChildrenCount(folder, false) == 0)
      AddModuleLines(folder, *process);
  }
  const wxTreeItemId selected = m_pTree->GetSelection();
  if (selected.IsOk()) m_pTree->EnsureVisible(selected);
  m_pTree->Thaw();
  m_pTree->Refresh();
}

bool CTaskManagerPage::SaveReport(int, int format, const std::wstring& path, std::wstring& title) {
  // The report is written from m_tree, not from the tree's items, so modules of processes the user
  // never opened have to be gathered first.
  if (m_pTree) GatherModulesForReport();
  return SaveModuleReport(TaskManagerModule().report, m_tree, format, path, title);
}

}  // namespace korvane
