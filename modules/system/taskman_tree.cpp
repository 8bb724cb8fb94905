/*
 * Collects the running processes into a ProcessTree and decides what commands apply to an item of
 * it. CollectProcessTree maps windows to processes, walks one process snapshot and sorts the
 * records; modules are gathered separately, since each process needs a snapshot of its own. The
 * tree owns its items through pointers, so sorting leaves their addresses valid, and Remove finds
 * an item by address. The command functions read only the TaskItemView they are given, so they
 * touch neither the kernel nor a control.
 */
#include "modules/system/taskman_tree.h"

#include <algorithm>
#include <map>

#include "platform/device_image.h"
#include "platform/format.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "report/report_writer.h"

namespace korvane {
namespace {

constexpr std::size_t kPathChars = 260;
constexpr std::size_t kTitleChars = 200;  // 199 and the NUL
constexpr const wchar_t* kFallbackIconFile = L"\\Windows\\device.exe";

// Each process keeps the last visible top-level window enumerated.
std::map<ce::DWORD, ce::HWND> WindowOwners(const ce::Kernel& kernel) {
  std::map<ce::DWORD, ce::HWND> owners;
  for (ce::HWND hwnd : kernel.EnumWindows()) {
    const auto style = static_cast<ce::DWORD>(kernel.GetWindowLong(hwnd, ce::GWL_STYLE));
    if ((style & ce::WS_VISIBLE) == 0) continue;
    owners[kernel.GetWindowThreadProcessId(hwnd)] = hwnd;
  }
  return owners;
}

// Gives nullopt when the process cannot be opened; LocationOf turns that into an empty location
// and SmallIcons::Of into -1.
std::optional<std::wstring> ExecutableOf(ce::Kernel& kernel, ce::DWORD processId) {
  ce::ProcessHandle process = kernel.OpenProcess(ce::PROCESS_QUERY_INFORMATION, processId);
  if (!process) return std::nullopt;
  auto name = kernel.GetModuleFileName(&process, kPathChars);
  process.Close();
  return name;
}

// "\Windows\device.exe" gives "\Windows" and "\app.exe" gives an empty string; a name without a
// backslash comes back whole.
std::wstring FolderOf(const std::wstring& file) {
  const std::size_t slash = file.rfind(L'\\');
  return slash == std::wstring::npos ? file : file.substr(0, slash);
}

std::wstring LocationOf(ce::Kernel& kernel, ce::DWORD processId) {
  // The current process is asked for through a null handle, which stands for the caller's own
  // executable, so it need not be opened.
  const auto file = processId == kernel.GetCurrentProcessId()
                        ? kernel.GetModuleFileName(nullptr, kPathChars)
                        : ExecutableOf(kernel, processId);
  return file && !file->empty() ? FolderOf(*file) : std::wstring();
}

// The small icons of the executables of one snapshot, each file looked up
// once: many processes run the same few programs.
class SmallIcons {
 public:
  explicit SmallIcons(ce::Shell* shell) : m_shell(shell) {}

  // Falls back in steps: a process that cannot be opened, or a missing shell, gives -1 at once; a
  // file without a usable icon gets the fallback file's icon, and -1 if that has none either.
  int Of(ce::Kernel& kernel, ce::DWORD processId) {
    const auto file = ExecutableOf(kernel, processId);
    if (!file || !m_shell) return -1;
    if (auto icon = IconOfFile(*file)) return *icon;
    return IconOfFile(kFallbackIconFile).value_or(-1);
  }

 private:
  std::optional<int> IconOfFile(const std::wstring& file) {
    // Failures are remembered too, as an empty optional, so a file without an icon is not looked
    // up again for the next process that runs it.
    const auto known = m_icons.find(file);
    if (known != m_icons.end()) return known->second;
    const auto info = m_shell->GetFileInfo(file);
    std::optional<int> icon;
    // An index outside the system small-icon list counts as no icon: with 10 icons, 0 to 9 pass
    // and 10 does not.
    if (info && info->icon_index >= 0 && info->icon_index < ce::SystemSmallIconCount())
      icon = info->icon_index;
    m_icons.emplace(file, icon);
    return icon;
  }

  // May be null; Of checks it before IconOfFile uses it.
  ce::Shell* m_shell;
  std::map<std::wstring, std::optional<int>> m_icons;
};

std::unique_ptr<ProcessItem> MakeProcessItem(ce::Kernel& kernel, SmallIcons& icons,
                                             const ce::PROCESSENTRY32& entry,
                                             const std::map<ce::DWORD, ce::HWND>& owners) {
  auto item = std::make_unique<ProcessItem>();
  item->text = entry.szExeFile;
  item->process = std::make_unique<CProcessNode>(entry, LocationOf(kernel, entry.th32ProcessID));
  item->image = icons.Of(kernel, entry.th32ProcessID);
  if (auto owner = owners.find(entry.th32ProcessID); owner != owners.end()) {
    item->window = std::make_unique<CWindowNode>(owner->second);
    const std::wstring title = kernel.GetWindowText(owner->second, kTitleChars);
    // An untitled window is shown under the executable's file name.
    item->windowLine = title.empty() ? item->text : title;
  }
  return item;
}

}  // namespace

bool TreeTextLess(const std::wstring& a, const std::wstring& b) {
  return ce::CompareNoCase(a, b) < 0;
}

void ProcessTree::Reset(std::wstring root) {
  rootText = std::move(root);
  snapshotTaken = false;
  processCount = 0;
  threadTotal = 0;
  processes.clear();
}

bool ProcessTree::Remove(const ProcessItem* item) {
  // Compares addresses, not texts, because several processes can run the same program. Erasing
  // destroys the item and its nodes, so pointers to them must not be used afterwards.
  const auto it = std::find_if(processes.begin(), processes.end(),
                               [item](const auto& p) { return p.get() == item; });
  if (it == processes.end()) return false;
  processes.erase(it);
  return true;
}

void CollectProcessTree(ProcessTree& tree, ce::Kernel& kernel, ce::Shell* shell,
                        const std::wstring& rootText) {
  // The reset comes before the snapshot is tried, so a failure leaves the root text alone, with no
  // processes from an earlier run.
  tree.Reset(rootText);
  const auto owners = WindowOwners(kernel);
  ce::ToolhelpSnapshot snapshot = kernel.CreateToolhelp32Snapshot(ce::TH32CS_SNAPPROCESS, 0);
  if (!snapshot) return;
  tree.snapshotTaken = true;
  SmallIcons icons(shell);
  ce::PROCESSENTRY32 entry;
  for (bool more = snapshot.Process32First(entry); more; more = snapshot.Process32Next(entry)) {
    tree.threadTotal += static_cast<int>(entry.cntThreads);
    ++tree.processCount;
    tree.processes.push_back(MakeProcessItem(kernel, icons, entry, owners));
  }
  snapshot.Close();
  // A stable sort keeps processes with equal names in snapshot order.
  std::stable_sort(tree.processes.begin(), tree.processes.end(),
                   [](const auto& a, const auto& b) { return TreeTextLess(a->text, b->text); });
}

// An empty list means the snapshot held no modules, while nullopt means there was no snapshot.
std::optional<std::vector<ModuleLine>> GatherModules(ce::Kernel& kernel, ce::DWORD processId) {
  ce::ToolhelpSnapshot snapshot = kernel.CreateToolhelp32Snapshot(ce::TH32CS_SNAPMODULE, processId);
  if (!snapshot) return std::nullopt;
  std::vector<ModuleLine> lines;
  ce::MODULEENTRY32 entry;
  for (bool more = snapshot.Module32First(entry); more; more = snapshot.Module32Next(entry)) {
    ModuleLine line{entry.szModule, std::nullopt};
    // An empty path is stored as none, which later makes the module count as lying in \windows.
    if (!entry.szExePath.empty()) line.path = entry.szExePath;
    lines.push_back(std::move(line));
  }
  snapshot.Close();
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return TreeTextLess(a.name, b.name); });
  return lines;
}

void GatherUnopenedModules(ProcessTree& tree, ce::Kernel& kernel,
                           const std::function<bool(const ProcessItem&)>& isOpen) {
  for (auto& item : tree.processes) {
    // Lines already gathered are kept. A process whose snapshot fails stays empty and is tried
    // again on the next call.
    if (!item->process || !item->moduleLines.empty() || isOpen(*item)) continue;
    if (auto lines = GatherModules(kernel, item->process->m_dwProcessId))
      item->moduleLines = std::move(*lines);
  }
}

std::unique_ptr<ProcessTree> CollectProcessReport(ce::DeviceImage& image) {
  auto tree = std::make_unique<ProcessTree>();
  CollectProcessTree(*tree, image.GetKernel(), &image.GetShell(), DeviceName());
  // No folder can be open without a page, so no process is passed over for that reason.
  GatherUnopenedModules(*tree, image.GetKernel(), [](const ProcessItem&) { return false; });
  return tree;
}

// Module id, thread count and parent id are left out when zero, so there are three to six lines.
// Process id 26 reads "1A", but as a parent id it reads "1Ah".
std::vector<std::wstring> DetailLines(const CProcessNode& p) {
  std::vector<std::wstring> lines;
  lines.push_back(ce::Format(L"Process Id: %X", {p.m_dwProcessId}));
  lines.push_back(ce::Format(L"Heap Id: %X", {p.m_dwDefaultHeapId}));
  if (p.m_dwModuleId != 0) lines.push_back(ce::Format(L"Module Id: %lu", {p.m_dwModuleId}));
  if (p.m_dwThreadCount != 0)
    lines.push_back(ce::Format(L"Thread Count: %d", {static_cast<int>(p.m_dwThreadCount)}));
  if (p.m_dwParentProcessId != 0)
    lines.push_back(ce::Format(L"Parent Process Id: %Xh", {p.m_dwParentProcessId}));
  lines.push_back(ce::Format(L"Process Priority: %d", {p.m_lBasePriority}));
  return lines;
}

const CTaskNode* DecidingNode(const TaskItemView& item) {
  return item.node ? item.node : item.parentNode;
}

std::optional<TaskNodeKind> DecidingKind(const TaskItemView& item) {
  const CTaskNode* node = DecidingNode(item);
  return node ? std::optional(node->kind()) : std::nullopt;
}

TaskCommandStates CommandStatesFor(const TaskItemView* item) {
  // With no item to judge by, End and Properties stay available and "Go To" is left unchanged.
  if (!item) return {true, true, std::nullopt};
  TaskCommandStates states;
  states.kill = item->hasChildren;
  if (item->hasChildren) {
    states.properties = item->node && item->node->kind() == TaskNodeKind::Process;
    states.goTo = false;
    return states;
  }
  // An item without children is judged by its parent: a module line gets Properties, a window line
  // gets "Go To", and a line under Details gets neither.
  const auto parentKind = item->parentNode ? std::optional(item->parentNode->kind()) : std::nullopt;
  states.properties = parentKind == TaskNodeKind::Modules;
  states.goTo = parentKind == TaskNodeKind::Window;
  return states;
}

std::wstring ProcessFilePath(const CProcessNode& process, const std::wstring& text) {
  return ce::Format(L"%s\\%s", {process.m_strLocation, text});
}

std::wstring ModuleFilePath(const ModuleLine& line) {
  if (!line.path) return ce::Format(L"\\windows\\%s", {line.name});
  std::wstring file = *line.path;
  // The path is used as a folder: "\Windows" and "a.dll" give "\Windows\a.dll", and "\Windows\"
  // gives the same.
  if (!file.ends_with(L'\\')) file += L'\\';
  return file + line.name;
}

PropertiesTarget PropertiesTargetFor(const TaskItemView& item) {
  PropertiesTarget target;
  if (item.hasChildren) {
    // The kind check is what makes the cast valid: a node of kind Process must be a CProcessNode.
    // The window case below relies on the same rule.
    if (item.node && item.node->kind() == TaskNodeKind::Process)
      target.file = ProcessFilePath(static_cast<const CProcessNode&>(*item.node), item.text);
    return target;
  }
  if (!item.parentNode) return target;
  switch (item.parentNode->kind()) {
    case TaskNodeKind::Window:
      target.window = static_cast<const CWindowNode&>(*item.parentNode).m_hWnd;
      break;
    case TaskNodeKind::Modules:
      // Without its record, the line's text serves as the module name and the file is taken to be
      // in \windows.
      target.file = item.moduleLine ? ModuleFilePath(*item.moduleLine)
                                    : ModuleFilePath(ModuleLine{item.text, std::nullopt});
      break;
    default:
      break;
  }
  return target;
}

std::vector<int> ContextMenuFor(const TaskItemView& item) {
  // An item's own node decides first, so a folder gets no menu even though the lines inside it may
  // have one.
  if (item.node) {
    if (item.node->kind() != TaskNodeKind::Process) return {};
    return {kTaskMenuProperties, kTaskMenuSeparator, kTaskMenuKill};
  }
  if (!item.parentNode) return {};
  switch (item.parentNode->kind()) {
    case TaskNodeKind::Modules:
      return {kTaskMenuProperties};
    case TaskNodeKind::Window:
      return {kTaskMenuGoTo};
    default:
      return {};
  }
}

}  // namespace korvane
