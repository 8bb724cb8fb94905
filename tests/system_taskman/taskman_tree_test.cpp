// The process tree as the Task Manager builds it from the kernel: order,
// counters, locations, icons, windows, Details and Modules, and what each
// command acts on.
#include "modules/system/taskman_tree.h"

#include <gtest/gtest.h>

#include "platform/shell.h"
#include "platform/text.h"
#include "taskman_fixture.h"

namespace korvane::test {
namespace {

using Texts = std::vector<std::wstring>;

// Listed out of text order on purpose, so sorting shows. The entries differ in what they exercise:
// several windows and modules, a file in the root folder, an untitled window, a process that
// cannot be opened, the suite's own process, and one with no thread count and no file in the
// image.
constexpr const char* kProcesses = R"({"processes": [
  {"id": "0x100", "exe": "pword.exe", "path": "\\Windows\\pword.exe", "threads": 2,
   "heap_id": "0x60010", "parent_id": "0x300",
   "windows": [{"title": "Pocket Word", "class": "A"},
               {"title": "Hidden", "class": "B", "visible": false},
               {"title": "Report - Pocket Word", "class": "C"}],
   "modules": [{"name": "Zeta.dll", "path": "\\Windows"}, {"name": "alpha.dll", "path": ""},
               {"name": "coredll.dll", "path": "\\Windows\\"}]},
  {"id": "0x200", "exe": "NK.EXE", "path": "\\nk.exe", "threads": 7, "base_priority": 3},
  {"id": "0x300", "exe": "bttray.exe", "path": "\\Windows\\Tray\\bttray.exe", "threads": 1,
   "windows": [{"title": "", "class": "T"}]},
  {"id": "0x400", "exe": "locked.exe", "path": "\\Windows\\locked.exe", "threads": 3,
   "can_open": false, "windows": [{"title": "Locked", "class": "L", "visible": false}]},
  {"id": "0x500", "exe": "korvane.exe", "path": "\\Program Files\\Korvane\\korvane.exe",
   "threads": 4, "self": true},
  {"id": "0x600", "exe": "gone.exe", "path": "\\Windows\\gone.exe"}
]})";

// Joins the kernel description above with an image that holds the matching executables, except the
// one for gone.exe.
class ProcessTreeTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test works on an image that
  // did not open.
  void SetUp() override { ASSERT_TRUE(m_image.IsOpen()) << m_image.Error(); }
  // Left to each test instead of SetUp, because some tests ask the kernel directly and one
  // collects into the same tree again.
  void Collect() {
    CollectProcessTree(m_tree, m_image.Kernel(), &m_image.Image().GetShell(), L"Pocket_PC");
  }
  // Looks an item up by its exact text. A miss is recorded as a failure and the first item is
  // returned, so the caller still gets a valid reference; this needs a tree with at least one
  // process, so Collect has to come first.
  const ProcessItem& Item(const std::wstring& text) const {
    for (const auto& item : m_tree.processes)
      if (item->text == text) return *item;
    ADD_FAILURE() << "no process item";
    return *m_tree.processes.front();
  }

  // Declared before the tree, so the tree is destroyed first and the image outlives it.
  // Windows/device.exe belongs to no listed process; it is there to supply the fallback icon.
  TaskImage m_image{kProcesses,
                    {"Windows/pword.exe", "nk.exe", "Windows/Tray/bttray.exe", "Windows/locked.exe",
                     "Program Files/Korvane/korvane.exe", "Windows/device.exe"}};
  ProcessTree m_tree;
};

TEST_F(ProcessTreeTest, ProcessesInTextOrderWithCounters) {
  Collect();
  ASSERT_TRUE(m_tree.snapshotTaken);
  EXPECT_EQ(m_tree.rootText, L"Pocket_PC");
  Texts texts;
  for (const auto& item : m_tree.processes) texts.push_back(item->text);
  // Case does not count: "NK.EXE" sorts among the lower-case names.
  EXPECT_EQ(texts, (Texts{L"bttray.exe", L"gone.exe", L"korvane.exe", L"locked.exe", L"NK.EXE",
                          L"pword.exe"}));
  EXPECT_EQ(m_tree.processCount, 6);
  // The terms follow the order of the JSON and add up to 18. The last 1 is gone.exe, whose entry
  // gives no thread count and is counted with one thread.
  EXPECT_EQ(m_tree.threadTotal, 2 + 7 + 1 + 3 + 4 + 1);
  const CProcessNode& nk = *Item(L"NK.EXE").process;
  EXPECT_EQ(nk.m_dwProcessId, 0x200u);
  EXPECT_EQ(nk.m_dwThreadCount, 7u);
  EXPECT_EQ(nk.m_lBasePriority, 3);
  EXPECT_EQ(Item(L"pword.exe").process->m_dwDefaultHeapId, 0x60010u);
  EXPECT_EQ(Item(L"pword.exe").process->m_dwParentProcessId, 0x300u);
}

TEST_F(ProcessTreeTest, LocationIsTheExecutablesFolder) {
  Collect();
  // The location is the path up to its last backslash, without that backslash:
  // "\Windows\pword.exe" gives "\Windows". For "\nk.exe" the same cut leaves an empty string.
  EXPECT_EQ(Item(L"pword.exe").process->m_strLocation, L"\\Windows");
  EXPECT_EQ(Item(L"bttray.exe").process->m_strLocation, L"\\Windows\\Tray");
  // The root folder leaves nothing before the backslash.
  EXPECT_EQ(Item(L"NK.EXE").process->m_strLocation, L"");
  // The suite's own process: the running program's file name.
  EXPECT_EQ(Item(L"korvane.exe").process->m_strLocation, L"\\Program Files\\Korvane");
  // A process that cannot be opened keeps an empty location.
  EXPECT_EQ(Item(L"locked.exe").process->m_strLocation, L"");
}

TEST_F(ProcessTreeTest, IconFromTheExecutableElseDeviceExe) {
  Collect();
  const int application = static_cast<int>(ce::SystemIcon::Application);
  EXPECT_EQ(Item(L"pword.exe").image, application);
  // Its file is missing: device.exe's icon stands in.
  EXPECT_EQ(Item(L"gone.exe").image, application);
  // Cannot be opened: no icon.
  EXPECT_EQ(Item(L"locked.exe").image, -1);

  // The same processes on an image with neither device.exe nor the other executables: the fallback
  // has nothing to load, so each process but pword.exe ends up with -1.
  TaskImage bare(kProcesses, {"Windows/pword.exe"});
  ASSERT_TRUE(bare.IsOpen()) << bare.Error();
  ProcessTree tree;
  CollectProcessTree(tree, bare.Kernel(), &bare.Image().GetShell(), L"x");
  for (const auto& item : tree.processes)
    EXPECT_EQ(item->image, item->text == L"pword.exe" ? application : -1)
        << ce::WideToUtf8(item->text);
}

TEST_F(ProcessTreeTest, WindowFolderShowsTheLastVisibleWindow) {
  Collect();
  const ProcessItem& pword = Item(L"pword.exe");
  ASSERT_TRUE(pword.window);
  // Of the three windows, "Hidden" is skipped and "Report - Pocket Word" comes after "Pocket
  // Word", so it wins. Asking the kernel for the handle's text proves that the node and the
  // displayed line mean the same window.
  EXPECT_EQ(m_image.Kernel().GetWindowText(pword.window->m_hWnd), L"Report - Pocket Word");
  EXPECT_EQ(pword.windowLine, L"Report - Pocket Word");
  // A window without a title shows the executable's name.
  ASSERT_TRUE(Item(L"bttray.exe").window);
  EXPECT_EQ(Item(L"bttray.exe").windowLine, L"bttray.exe");
  // Only visible windows count.
  EXPECT_FALSE(Item(L"locked.exe").window);
  EXPECT_FALSE(Item(L"NK.EXE").window);
}

TEST_F(ProcessTreeTest, SnapshotFailureLeavesTheRootAlone) {
  // The fault makes the snapshot call fail although the image does describe a process, so an empty
  // tree can only come from the failure.
  TaskImage failing(R"({"processes": [{"id": 1, "exe": "a.exe"}],
                       "faults": {"CreateToolhelp32Snapshot": 8}})",
                    {});
  ASSERT_TRUE(failing.IsOpen()) << failing.Error();
  // Fills the tree with six processes first. The failed collection into the same tree must then
  // drop them and clear snapshotTaken, yet still set the new root text. It also runs with a null
  // shell.
  Collect();
  CollectProcessTree(m_tree, failing.Kernel(), nullptr, L"Other");
  EXPECT_FALSE(m_tree.snapshotTaken);
  EXPECT_TRUE(m_tree.processes.empty());
  EXPECT_EQ(m_tree.rootText, L"Other");

  // A kernel without any process counts as a failed snapshot too, not as a successful empty one.
  TaskImage none("{}", {});
  ASSERT_TRUE(none.IsOpen()) << none.Error();
  CollectProcessTree(m_tree, none.Kernel(), nullptr, L"None");
  EXPECT_FALSE(m_tree.snapshotTaken);
}

TEST(DetailLines, ShowOptionalFieldsOnlyWhenSet) {
  struct Case {
    ce::DWORD moduleId, threads, parent;
    Texts expected;
  };
  // The module id, thread count and parent id lose their line when zero; the other lines stay. The
  // formats differ by line: the process and heap ids are hex without a suffix, the parent id is
  // hex with an "h", and the module id is decimal, so 0x2A shows as 42. The last case, 0xFFFFFFFF,
  // must print as 4294967295 and not as -1.
  const Case cases[] = {
      {0x2A,
       3,
       0xABC,
       {L"Process Id: 4FF2A", L"Heap Id: 1F0010", L"Module Id: 42", L"Thread Count: 3",
        L"Parent Process Id: ABCh", L"Process Priority: 251"}},
      {0, 0, 0, {L"Process Id: 4FF2A", L"Heap Id: 1F0010", L"Process Priority: 251"}},
      {0,
       1,
       0,
       {L"Process Id: 4FF2A", L"Heap Id: 1F0010", L"Thread Count: 1", L"Process Priority: 251"}},
      {0xFFFFFFFF,
       0,
       0x10,
       {L"Process Id: 4FF2A", L"Heap Id: 1F0010", L"Module Id: 4294967295",
        L"Parent Process Id: 10h", L"Process Priority: 251"}},
  };
  for (const Case& c : cases) {
    ce::PROCESSENTRY32 entry;
    entry.th32ProcessID = 0x4FF2A;
    entry.th32DefaultHeapID = 0x1F0010;
    entry.th32ModuleID = c.moduleId;
    entry.cntThreads = c.threads;
    entry.th32ParentProcessID = c.parent;
    entry.pcPriClassBase = 251;
    // The location is left empty since no detail line shows it.
    EXPECT_EQ(DetailLines(CProcessNode(entry, L"")), c.expected);
  }
}

TEST_F(ProcessTreeTest, ModulesSortedWithTheirPaths) {
  // Asks the kernel directly, so no Collect is needed. The kernel lists Zeta.dll first; the result
  // ignores case when sorting, otherwise the capital Z would put it ahead of alpha.dll.
  const auto lines = GatherModules(m_image.Kernel(), 0x100);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 3u);
  EXPECT_EQ((*lines)[0].name, L"alpha.dll");
  EXPECT_FALSE((*lines)[0].path);  // an empty path is no path
  EXPECT_EQ((*lines)[1].name, L"coredll.dll");
  EXPECT_EQ((*lines)[2].name, L"Zeta.dll");
  EXPECT_EQ((*lines)[2].path, L"\\Windows");
  // An empty list and no list are different answers: process 0x200 exists and has no modules,
  // while no process has the id 0x999.
  EXPECT_TRUE(GatherModules(m_image.Kernel(), 0x200)->empty());
  EXPECT_FALSE(GatherModules(m_image.Kernel(), 0x999));
}

TEST_F(ProcessTreeTest, ReportGathersOnlyClosedEmptyFolders) {
  Collect();
  // Item returns a const reference, but the tree itself is not const, so the cast is allowed and
  // the changes land in m_tree.
  ProcessItem& pword = const_cast<ProcessItem&>(Item(L"pword.exe"));
  ProcessItem& bttray = const_cast<ProcessItem&>(Item(L"bttray.exe"));
  // The kernel lists no modules for bttray.exe, so gathering again would wipe this line. It
  // survives only because a folder that already has lines is passed over.
  bttray.moduleLines = {{L"kept.dll", std::nullopt}};
  // The predicate tells which folders have been opened, and those are not gathered. pword.exe is
  // neither opened nor filled, so it receives its three modules.
  GatherUnopenedModules(m_tree, m_image.Kernel(),
                        [](const ProcessItem& item) { return item.text == L"NK.EXE"; });
  EXPECT_EQ(pword.moduleLines.size(), 3u);
  ASSERT_EQ(bttray.moduleLines.size(), 1u);
  EXPECT_EQ(bttray.moduleLines[0].name, L"kept.dll");
}

// Here no folder can have been opened, so the report's own collection has to gather modules for
// the whole tree. Processes without modules, locked.exe among them, stay in the report with an
// empty list.
TEST(ProcessReportRecords, EveryProcessComesWithItsModules) {
  TaskImage image(kProcesses, {});
  ASSERT_TRUE(image.IsOpen()) << image.Error();
  const auto tree = CollectProcessReport(image.Image());
  ASSERT_EQ(tree->processes.size(), 6u);
  for (const auto& item : tree->processes)
    EXPECT_EQ(item->moduleLines.size(), item->text == L"pword.exe" ? 3u : 0u);
}

// ---- What the commands act on ----

struct Nodes {
  // One node of each kind for the command tests. The views hold plain pointers to these nodes, so
  // a Nodes object must outlive the views made from it.
  Nodes() : process(Entry(), L"\\Program Files\\Maps"), window(0x10020) {}
  static ce::PROCESSENTRY32 Entry() {
    ce::PROCESSENTRY32 e;
    e.th32ProcessID = 0x42;
    return e;
  }
  CProcessNode process;
  CDetailsNode details;
  CModulesNode modules;
  CWindowNode window;
};

// Puts the line last so that it can be left out; in TaskItemView itself it comes before
// hasChildren, hence the different order below.
TaskItemView View(std::wstring text, const CTaskNode* node, const CTaskNode* parent,
                  bool hasChildren, const ModuleLine* line = nullptr) {
  return {std::move(text), node, parent, line, hasChildren};
}

TEST(TaskCommands, PropertiesTargets) {
  Nodes n;
  // The first two modules differ only in the closing backslash and must give the same file, so the
  // separator is added only where it is lacking. The third has no path and falls back to
  // "\windows".
  const ModuleLine inFolder{L"awgps.dll", L"\\Storage Card\\Maps"};
  const ModuleLine endsInSlash{L"awgps.dll", L"\\Storage Card\\Maps\\"};
  const ModuleLine noPath{L"toolhelp.dll", std::nullopt};
  struct Case {
    TaskItemView item;
    std::wstring file;
    ce::HWND window;
  };
  // A line inside a folder has no node of its own and is judged by its parent: under Modules it
  // leads to a file, under Window to the window's handle, under Details to nothing. A process
  // joins its node's location with the item's text. Folders and the root have no target, which
  // shows as an empty file and a zero window.
  const Case cases[] = {
      {View(L"awmaps.exe", &n.process, nullptr, true), L"\\Program Files\\Maps\\awmaps.exe", 0},
      {View(L"awgps.dll", nullptr, &n.modules, false, &inFolder),
       L"\\Storage Card\\Maps\\awgps.dll", 0},
      {View(L"awgps.dll", nullptr, &n.modules, false, &endsInSlash),
       L"\\Storage Card\\Maps\\awgps.dll", 0},
      {View(L"toolhelp.dll", nullptr, &n.modules, false, &noPath), L"\\windows\\toolhelp.dll", 0},
      {View(L"Trail Maps", nullptr, &n.window, false), L"", 0x10020},
      {View(L"Process Id: 42", nullptr, &n.details, false), L"", 0},
      {View(L"Details", &n.details, nullptr, true), L"", 0},
      {View(L"Modules", &n.modules, nullptr, true), L"", 0},
      {View(L"Pocket_PC", nullptr, nullptr, true), L"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ce::WideToUtf8(c.item.text));
    const PropertiesTarget target = PropertiesTargetFor(c.item);
    EXPECT_EQ(target.file, c.file);
    EXPECT_EQ(target.window, c.window);
  }
  // The stored path stays as it was.
  EXPECT_EQ(*inFolder.path, L"\\Storage Card\\Maps");
}

TEST(TaskCommands, StatesFollowTheSelectedItem) {
  Nodes n;
  struct Case {
    const char* what;
    std::optional<TaskItemView> item;
    bool kill, properties;
    std::optional<bool> goTo;
  };
  // In these cases Kill goes with having children, so it is on even for the root and the Details
  // folder. Properties needs a process, or a line under Modules, and Go To needs a line under
  // Window. When the item cannot be read, Kill and Properties are on and Go To carries no value at
  // all, which is not the same as false.
  const Case cases[] = {
      {"unreadable", std::nullopt, true, true, std::nullopt},
      {"root", View(L"Pocket_PC", nullptr, nullptr, true), true, false, false},
      {"process", View(L"a.exe", &n.process, nullptr, true), true, true, false},
      {"Details folder", View(L"Details", &n.details, &n.process, true), true, false, false},
      {"detail line", View(L"Heap Id: 1", nullptr, &n.details, false), false, false, false},
      {"module line", View(L"a.dll", nullptr, &n.modules, false), false, true, false},
      {"title line", View(L"Inbox", nullptr, &n.window, false), false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty optional becomes a null pointer, which is how the function is told that the
    // selected item could not be read.
    const TaskCommandStates states = CommandStatesFor(c.item ? &*c.item : nullptr);
    EXPECT_EQ(states.kill, c.kill);
    EXPECT_EQ(states.properties, c.properties);
    EXPECT_EQ(states.goTo, c.goTo);
  }
}

TEST(TaskCommands, ContextMenuByKind) {
  Nodes n;
  using Menu = std::vector<int>;
  struct Case {
    const char* what;
    TaskItemView item;
    Menu menu;
  };
  // The lists are compared in order, so the separator must stand between Properties and Kill. The
  // menu is narrower than the command states: the Details folder has Kill enabled there but gets
  // no menu here. An empty list means that there is nothing to offer, as for folders, detail lines
  // and the root.
  const Case cases[] = {
      {"process",
       View(L"a.exe", &n.process, nullptr, true),
       {kTaskMenuProperties, kTaskMenuSeparator, kTaskMenuKill}},
      {"Details folder", View(L"Details", &n.details, &n.process, true), {}},
      {"detail line", View(L"Heap Id: 1", nullptr, &n.details, false), {}},
      {"Modules folder", View(L"Modules", &n.modules, &n.process, true), {}},
      {"module line", View(L"a.dll", nullptr, &n.modules, false), {kTaskMenuProperties}},
      {"Window folder", View(L"Window", &n.window, &n.process, true), {}},
      {"title line", View(L"Inbox", nullptr, &n.window, false), {kTaskMenuGoTo}},
      {"no node at all", View(L"Pocket_PC", nullptr, nullptr, true), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ContextMenuFor(c.item), c.menu);
  }
}

}  // namespace
}  // namespace korvane::test
