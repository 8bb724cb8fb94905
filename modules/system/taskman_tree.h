// The Task Manager's process tree as records: the processes of one
// snapshot with their nodes, window and modules, in the order the tree
// shows them. The page fills its tree control from these records and the
// report walks them, so korvane-report writes what the page's Save writes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/module_descriptor.h"
#include "modules/system/taskman_nodes.h"

namespace ce {
class DeviceImage;
class FileSystem;
class Kernel;
class Shell;
}  // namespace ce

namespace korvane {

// A line of a Modules folder.
struct ModuleLine {
  std::wstring name;
  std::optional<std::wstring> path;  // none when the module record's path was empty
};

// A process item of the tree and its folders.
struct ProcessItem {
  std::wstring text;  // the snapshot's executable file name
  int image = -1;     // index in the system small-icon list, -1 for none
  std::unique_ptr<CProcessNode> process;
  CDetailsNode details;
  CModulesNode modules;
  std::unique_ptr<CWindowNode> window;  // only with a visible top-level window
  std::wstring windowLine;              // the title line under "Window"
  std::vector<ModuleLine> moduleLines;  // gathered when the folder opens
};

class ProcessTree : public ModuleRecords {
 public:
  std::wstring rootText;       // the device name
  bool snapshotTaken = false;  // false: the root only, counters not renewed
  int processCount = 0;
  int threadTotal = 0;
  std::vector<std::unique_ptr<ProcessItem>> processes;  // sorted by text

  // No processes, the root named `root`, no snapshot.
  void Reset(std::wstring root);
  // Forgets the item (an ended process); false when it is not in the tree.
  bool Remove(const ProcessItem* item);
};

// Rebuilds `tree` from the kernel's windows and process snapshot: each
// process with its location, icon, and the last visible top-level window
// it owns. `shell` gives the icons (nullptr: none).
void CollectProcessTree(ProcessTree& tree, ce::Kernel& kernel, ce::Shell* shell,
                        const std::wstring& rootText);

// The modules of `processId` from a module snapshot, sorted by name;
// nullopt when the snapshot cannot be taken.
std::optional<std::vector<ModuleLine>> GatherModules(ce::Kernel& kernel, ce::DWORD processId);

// What the report does before it writes: every process whose Modules folder
// is not open (as `isOpen` says) and holds no lines gets its modules.
void GatherUnopenedModules(ProcessTree& tree, ce::Kernel& kernel,
                           const std::function<bool(const ProcessItem&)>& isOpen);

// The tree of the image's processes with every process's modules, as the
// report sees it after a refresh of the page.
std::unique_ptr<ProcessTree> CollectProcessReport(ce::DeviceImage& image);

// The lines of a Details folder, in order.
std::vector<std::wstring> DetailLines(const CProcessNode& process);

// Text order of process items and module lines: ignoring case.
bool TreeTextLess(const std::wstring& a, const std::wstring& b);

// ---- What the page's commands act on ----

// The item a command looks at: its text, its own node (process items and
// folders), its parent's node (lines) and, for a module line, the line.
struct TaskItemView {
  std::wstring text;
  const CTaskNode* node = nullptr;
  const CTaskNode* parentNode = nullptr;
  const ModuleLine* moduleLine = nullptr;
  bool hasChildren = false;
};

// The node that decides what a command does: the item's own, else its
// parent's.
const CTaskNode* DecidingNode(const TaskItemView& item);
std::optional<TaskNodeKind> DecidingKind(const TaskItemView& item);

// Command states after a selection change; an empty goTo leaves "Go To" as
// it was.
struct TaskCommandStates {
  bool kill = false;
  bool properties = false;
  std::optional<bool> goTo;
};
// `item` null: the new item could not be read.
TaskCommandStates CommandStatesFor(const TaskItemView* item);

// What Properties does for an item: show a file's properties (when the file
// exists), bring a window to the front, or nothing.
struct PropertiesTarget {
  std::wstring file;    // empty: no file
  ce::HWND window = 0;  // nonzero: bring this window forward
};
PropertiesTarget PropertiesTargetFor(const TaskItemView& item);
// "%s\%s" of the process's location and text.
std::wstring ProcessFilePath(const CProcessNode& process, const std::wstring& text);
// The line's path with a "\" unless it ends in one, then the name; without a
// path "\windows\" and the name.
std::wstring ModuleFilePath(const ModuleLine& line);

// The tap-and-hold menu of an item.
inline constexpr int kTaskMenuProperties = 9001;
inline constexpr int kTaskMenuGoTo = 9002;
inline constexpr int kTaskMenuKill = 9003;
inline constexpr int kTaskMenuSeparator = 0;
// The menu's commands in order (kTaskMenuSeparator for a separator); empty
// for no menu.
std::vector<int> ContextMenuFor(const TaskItemView& item);

}  // namespace korvane
