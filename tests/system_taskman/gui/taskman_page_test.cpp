// The Task Manager's page on the sample device: the tree, the folders
// filled on opening, the command states, ending processes, Properties,
// Go To, the paint of the folder icons and the report.
#include "modules/system/taskman_page.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/modalhook.h>
#include <wx/testing.h>

#include <algorithm>

#include "common/module_ids.h"
#include "framework/frame_commands.h"
#include "modules/software/file_general_page.h"
#include "modules/software/file_property_sheet.h"
#include "modules/system/system_modules.h"
#include "modules/system/taskman_kill.h"
#include "platform/text.h"
#include "report/report_writer.h"
#include "resources/command_ids.h"
#include "shell/batch_report.h"
#include "taskman_gui.h"

namespace korvane::test {
namespace {

using Texts = std::vector<std::wstring>;

// The sample's processes in the tree's order (case does not count).
const Texts kSampleProcesses = {L"awmaps.exe",   L"backup.exe",   L"bttray.exe",   L"calendar.exe",
                                L"clock.exe",    L"connmgr.exe",  L"device.exe",   L"filesys.exe",
                                L"gwes.exe",     L"iexplore.exe", L"korvane.exe",  L"NK.EXE",
                                L"poutlook.exe", L"pword.exe",    L"rapiclnt.exe", L"repllog.exe",
                                L"services.exe", L"shell32.exe",  L"srvtrust.exe", L"tmail.exe",
                                L"udp2tcp.exe",  L"wlanmgr.exe",  L"wmplayer.exe"};

// Covers the state straight after opening. Process rows are compared as a whole list, so a wrong
// order fails as well as a missing name, and the 23 names must agree with the process counter's
// label.
TEST_F(TaskManagerPageTest, OpensWithEveryProcessUnderTheDeviceName) {
  ASSERT_NE(Open(), nullptr);
  const wxTreeItemId root = Tree().GetRootItem();
  ASSERT_TRUE(root.IsOk());
  EXPECT_EQ(Tree().GetItemText(root), "Halden_PPC");
  EXPECT_TRUE(Tree().IsExpanded(root));
  EXPECT_EQ(ChildTexts(root), kSampleProcesses);
  EXPECT_EQ(m_page->LabelText(CTaskManagerPage::kProcessesId), L"23");
  EXPECT_EQ(m_page->LabelText(CTaskManagerPage::kThreadsId), L"117");
  EXPECT_EQ(DefaultReportFileName(), L"Process.htm");
  EXPECT_FALSE(m_page->IsLinkEnabled(CTaskManagerPage::kGoToId));
  EXPECT_FALSE(m_page->IsLinkEnabled(CTaskManagerPage::kKillId));
  EXPECT_TRUE(m_page->IsLinkEnabled(CTaskManagerPage::kRunningProgramsId));
  EXPECT_FALSE(m_page->IsLoaded());  // rebuilt each time the host shows it

  EXPECT_EQ(Tree().GetItemImage(Process(L"pword.exe")), 2);     // an application
  EXPECT_EQ(Tree().GetItemImage(Process(L"udp2tcp.exe")), -1);  // cannot be opened
  EXPECT_EQ(ChildTexts(Process(L"pword.exe")), (Texts{L"Details", L"Modules", L"Window"}));
  // Both of Pocket Word's windows are visible: the last one enumerated shows.
  EXPECT_EQ(ChildTexts(Folder(L"pword.exe", L"Window")), (Texts{L"Report - Pocket Word"}));
  EXPECT_EQ(ChildTexts(Folder(L"bttray.exe", L"Window")), (Texts{L"bttray.exe"}));
  // Hidden windows give no folder.
  EXPECT_EQ(ChildTexts(Process(L"gwes.exe")), (Texts{L"Details", L"Modules"}));
  EXPECT_EQ(ChildTexts(Process(L"wlanmgr.exe")), (Texts{L"Details", L"Modules"}));
  // Folders wait to be opened.
  EXPECT_TRUE(ChildTexts(Folder(L"pword.exe", L"Details")).empty());
  // An unopened folder has no child items yet still reports children. That flag is what gives it
  // an expand button, so without it the user could not open the folder to fill it.
  EXPECT_TRUE(Tree().ItemHasChildren(Folder(L"pword.exe", L"Details")));
}

// The two folder kinds differ on closing. Details keeps its lines, while Modules drops both its
// tree items and its records and gathers them again at the next opening.
TEST_F(TaskManagerPageTest, FoldersFillOnOpeningAndModulesResetOnClosing) {
  ASSERT_NE(Open(), nullptr);
  const wxTreeItemId details = Folder(L"pword.exe", L"Details");
  Tree().Expand(details);
  // The expected lines fix the exact text: the parent id ends in h, while the process id does not.
  // A line without a value is left out, so pword.exe gives six lines and NK.EXE below gives four.
  EXPECT_EQ(ChildTexts(details),
            (Texts{L"Process Id: EFBA6D22", L"Heap Id: 240010", L"Module Id: 208470339",
                   L"Thread Count: 2", L"Parent Process Id: 4FFA3E62h", L"Process Priority: 251"}));
  Tree().Collapse(details);
  EXPECT_EQ(ChildTexts(details).size(), 6u);  // detail lines stay
  // NK has no parent and no module id.
  const wxTreeItemId nkDetails = Folder(L"NK.EXE", L"Details");
  Tree().Expand(nkDetails);
  EXPECT_EQ(ChildTexts(nkDetails), (Texts{L"Process Id: FFFD002", L"Heap Id: 60010",
                                          L"Thread Count: 7", L"Process Priority: 3"}));

  const wxTreeItemId modules = Folder(L"srvtrust.exe", L"Modules");
  Tree().Expand(modules);
  EXPECT_EQ(ChildTexts(modules), (Texts{L"coredll.dll", L"toolhelp.dll"}));
  // A plain pointer into the page's records. It stays usable here because opening and closing a
  // folder changes only the record's module lines; a refresh brings new records, so the pointer
  // must not be kept across one.
  const ProcessItem* srvtrust = nullptr;
  for (const auto& item : m_page->Records().processes)
    if (item->text == L"srvtrust.exe") srvtrust = item.get();
  ASSERT_NE(srvtrust, nullptr);
  ASSERT_EQ(srvtrust->moduleLines.size(), 2u);
  EXPECT_EQ(srvtrust->moduleLines[0].path, L"\\Windows");
  // The path of toolhelp.dll is absent, not an empty string. Properties and the report both have
  // to supply a folder for such a module.
  EXPECT_FALSE(srvtrust->moduleLines[1].path);

  Tree().Collapse(modules);
  EXPECT_TRUE(ChildTexts(modules).empty());
  // The records go together with the items, so the second opening below lists two modules again
  // and not four.
  EXPECT_TRUE(srvtrust->moduleLines.empty());
  // The folder must still claim children after it is emptied, or it could not be opened a second
  // time.
  EXPECT_TRUE(Tree().ItemHasChildren(modules));
  Tree().Expand(modules);
  EXPECT_EQ(ChildTexts(modules), (Texts{L"coredll.dll", L"toolhelp.dll"}));
}

// A refresh that finds the same processes keeps their items (a mark set
// on one stays) yet leaves the tree as a rebuild does: the items take the
// new records, opened folders come back closed and empty. With a process
// selected, or one open, the tree is built anew.
TEST_F(TaskManagerPageTest, RefreshOfTheSameProcessesKeepsTheirItems) {
  ASSERT_NE(Open(), nullptr);
  const wxTreeItemId root = Tree().GetRootItem();
  // The refresh keeps items only when no process is selected, so the test first makes sure that
  // the selection is on the root.
  ASSERT_EQ(Tree().GetSelection(), root);
  Tree().SetItemBold(Process(L"pword.exe"));
  // Expanding the folder leaves its process item closed, so this does not count as an open process
  // and the items are still kept by the refresh below.
  Tree().Expand(Folder(L"pword.exe", L"Details"));
  ASSERT_FALSE(ChildTexts(Folder(L"pword.exe", L"Details")).empty());

  m_page->Refresh(true);
  EXPECT_EQ(Tree().GetRootItem(), root);
  EXPECT_TRUE(Tree().IsBold(Process(L"pword.exe")));
  EXPECT_EQ(ChildTexts(root), kSampleProcesses);
  EXPECT_EQ(Tree().GetSelection(), root);
  const wxTreeItemId details = Folder(L"pword.exe", L"Details");
  EXPECT_TRUE(ChildTexts(details).empty());
  EXPECT_FALSE(Tree().IsExpanded(details));
  EXPECT_EQ(ChildTexts(Folder(L"pword.exe", L"Window")), (Texts{L"Report - Pocket Word"}));
  // A kept item must not go on pointing at a record of the earlier list. The check compares
  // addresses with the current records and never follows m_pProcess, so a stale pointer fails the
  // test without being read.
  for (const wxTreeItemId& item : {Process(L"pword.exe"), details}) {
    const CTaskItemData* data = Tree().DataOf(item);
    ASSERT_NE(data, nullptr);
    const auto& records = m_page->Records().processes;
    EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                            [&](const auto& p) { return p.get() == data->m_pProcess; }));
  }
  // The kept folder fills again from the new record, which shows that emptying it did not mark it
  // as already filled.
  Tree().Expand(details);
  EXPECT_EQ(ChildTexts(details).size(), 6u);

  // With a process selected the refresh builds new items, so the bold mark is lost and the
  // selection falls back to the root.
  Select(Process(L"pword.exe"));
  m_page->Refresh(true);
  EXPECT_FALSE(Tree().IsBold(Process(L"pword.exe")));
  EXPECT_EQ(Tree().GetSelection(), Tree().GetRootItem());
  // The rebuild left the root selected, so this time the open process alone makes the refresh
  // build the tree anew.
  Tree().SetItemBold(Process(L"pword.exe"));
  Tree().Expand(Process(L"pword.exe"));
  m_page->Refresh(true);
  EXPECT_FALSE(Tree().IsBold(Process(L"pword.exe")));
  EXPECT_FALSE(Tree().IsExpanded(Process(L"pword.exe")));
}

// Closed folders stay, emptied, and point at the new records.
TEST_F(TaskManagerPageTest, RefreshKeepsClosedFoldersWithTheNewRecords) {
  ASSERT_NE(Open(), nullptr);
  const wxTreeItemId details = Folder(L"pword.exe", L"Details");
  const wxTreeItemId modules = Folder(L"pword.exe", L"Modules");
  const wxTreeItemId window = Folder(L"pword.exe", L"Window");
  // Opening and closing leaves six lines in the closed folder, which gives the refresh something
  // to empty.
  Tree().Expand(details);
  Tree().Collapse(details);
  ASSERT_FALSE(ChildTexts(details).empty());

  m_page->Refresh(true);
  EXPECT_EQ(Folder(L"pword.exe", L"Details"), details);
  EXPECT_EQ(Folder(L"pword.exe", L"Modules"), modules);
  EXPECT_EQ(Folder(L"pword.exe", L"Window"), window);
  EXPECT_TRUE(ChildTexts(details).empty());
  EXPECT_TRUE(Tree().ItemHasChildren(details));
  EXPECT_EQ(ChildTexts(window), (Texts{L"Report - Pocket Word"}));
  // The records are looked up only after the refresh, since the nodes expected below belong to the
  // new list.
  const auto& records = m_page->Records().processes;
  const auto pword = std::find_if(records.begin(), records.end(),
                                  [](const auto& p) { return p->text == L"pword.exe"; });
  ASSERT_NE(pword, records.end());
  // Each folder is paired with the node of its own kind. Details and modules are members of the
  // process record, while the window node is held by pointer, as a process without a visible
  // window has no such folder.
  const std::pair<wxTreeItemId, const CTaskNode*> folders[] = {{details, &(*pword)->details},
                                                               {modules, &(*pword)->modules},
                                                               {window, (*pword)->window.get()}};
  // Both pointers matter: m_pNode tells which folder the item is, and m_pProcess whose it is.
  // Having the right process with another folder's node would still fail here.
  for (const auto& [folder, node] : folders) {
    const CTaskItemData* data = Tree().DataOf(folder);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_pNode, node);
    EXPECT_EQ(data->m_pProcess, pword->get());
  }
  Tree().Expand(details);
  EXPECT_EQ(ChildTexts(details).size(), 6u);
  Tree().Expand(modules);
  EXPECT_FALSE(ChildTexts(modules).empty());
}

// Walks the selection over a process, a window title, a module and a folder, checking which
// commands each one enables. Kill Process and Go To are links on the page, while Properties is
// read from the frame's toolbar.
TEST_F(TaskManagerPageTest, SelectionSetsTheCommands) {
  ASSERT_NE(Open(), nullptr);
  const wxTreeItemId modules = Folder(L"pword.exe", L"Modules");
  const wxTreeItemId window = Folder(L"pword.exe", L"Window");
  // Both folders have to be open before their lines can be selected, since the lines do not exist
  // until then.
  Tree().Expand(modules);
  Tree().Expand(window);

  Select(Process(L"pword.exe"));
  EXPECT_TRUE(m_page->IsLinkEnabled(CTaskManagerPage::kKillId));
  EXPECT_TRUE(m_frame->Toolbar().IsEnabled(cmd::kProperties));
  EXPECT_FALSE(m_page->IsLinkEnabled(CTaskManagerPage::kGoToId));

  wxTreeItemIdValue cookie;
  Select(Tree().GetFirstChild(window, cookie));
  EXPECT_FALSE(m_page->IsLinkEnabled(CTaskManagerPage::kKillId));
  EXPECT_FALSE(m_frame->Toolbar().IsEnabled(cmd::kProperties));
  EXPECT_TRUE(m_page->IsLinkEnabled(CTaskManagerPage::kGoToId));
  // The effect is read from the kernel's foreground window, so the test sees that the device's
  // window really came forward and not just that the command ran.
  m_page->GoTo();
  EXPECT_EQ(Kernel().GetWindowText(Kernel().GetForegroundWindow()), L"Report - Pocket Word");

  Select(Tree().GetFirstChild(modules, cookie));
  EXPECT_TRUE(m_frame->Toolbar().IsEnabled(cmd::kProperties));
  EXPECT_FALSE(m_page->IsLinkEnabled(CTaskManagerPage::kGoToId));

  // A Details folder enables Kill Process, which then does nothing.
  Select(Folder(L"pword.exe", L"Details"));
  EXPECT_TRUE(m_page->IsLinkEnabled(CTaskManagerPage::kKillId));
  EXPECT_FALSE(m_frame->Toolbar().IsEnabled(cmd::kProperties));
  // No box appears and the process item stays, so the command ends quietly on a folder even though
  // its link is enabled.
  m_page->KillProcess();
  EXPECT_TRUE(m_boxes.shown.empty());
  EXPECT_TRUE(Process(L"pword.exe").IsOk());
}

// The steps share one page, so their order counts: answers given to the message sink carry over to
// later branches, and the processes ended here add up in the final count.
TEST_F(TaskManagerPageTest, KillProcessTakesEachBranch) {
  ASSERT_NE(Open(), nullptr);
  // Closes on request: gone without a question.
  Select(Process(L"tmail.exe"));
  m_page->KillProcess();
  EXPECT_TRUE(m_boxes.shown.empty());
  EXPECT_FALSE(Process(L"tmail.exe").IsOk());
  // The record leaves the page together with its tree item, 23 becoming 22, although the label
  // still shows the old figure.
  EXPECT_EQ(m_page->Records().processes.size(), kSampleProcesses.size() - 1);
  // The counters keep the rebuild's figures.
  EXPECT_EQ(m_page->LabelText(CTaskManagerPage::kProcessesId), L"23");

  Select(Process(L"NK.EXE"));
  m_page->KillProcess();
  // Exactly one box: a critical process is refused outright, with no warning to answer first.
  ASSERT_EQ(m_boxes.shown.size(), 1u);
  EXPECT_EQ(m_boxes.shown[0].caption, kCriticalProcessCaption);
  EXPECT_TRUE(Process(L"NK.EXE").IsOk());

  // Ignores the close request: the warning decides.
  Select(Process(L"backup.exe"));
  // The same process is tried twice, first with No and then with Yes, so the answer alone decides
  // whether the item goes.
  m_boxes.answer = IDNO;
  m_page->OnContextCommand(kTaskMenuKill);
  EXPECT_EQ(m_boxes.shown.back().text, kTerminateWarning);
  EXPECT_TRUE(Process(L"backup.exe").IsOk());
  m_boxes.answer = IDYES;
  m_page->OnContextCommand(kTaskMenuKill);
  EXPECT_FALSE(Process(L"backup.exe").IsOk());

  // The system refuses: the item stays.
  Select(Process(L"services.exe"));
  // The answer is still IDYES from backup.exe, so the warning is accepted and the refusal comes
  // after it. Only the last box is therefore compared, here and for udp2tcp.exe.
  m_page->KillProcess();
  EXPECT_EQ(m_boxes.shown.back().caption, kAccessDeniedCaption);
  EXPECT_TRUE(Process(L"services.exe").IsOk());

  // Cannot be opened: told, and the item goes.
  Select(Process(L"udp2tcp.exe"));
  m_page->KillProcess();
  EXPECT_EQ(m_boxes.shown.back().text, kProcessGoneText);
  EXPECT_FALSE(Process(L"udp2tcp.exe").IsOk());

  // The next rebuild counts again.
  m_page->Refresh(true);
  // 23 less tmail.exe and backup.exe gives 21. The item of udp2tcp.exe was removed too, but its
  // process never ended, so the rebuild lists and counts it again.
  EXPECT_EQ(m_page->LabelText(CTaskManagerPage::kProcessesId), L"21");
}

// The Properties window of the expected file, answered with OK.
class ExpectPropertiesOf : public wxExpectModalBase<CFilePropertySheet, ExpectPropertiesOf> {
 public:
  // Used with wxTEST_DIALOG, which hands the sheet to OnInvoked in place of showing it and takes
  // the returned id as the result of ShowModal.
  ExpectPropertiesOf(std::wstring name, std::wstring folder)
      : m_strName(std::move(name)), m_strFolder(std::move(folder)) {}

 protected:
  int OnInvoked(CFilePropertySheet* sheet) const override {
    // These are EXPECT checks because the ASSERT forms return without a value and cannot be used
    // in a function returning int.
    EXPECT_EQ(sheet->GeneralPage()->ControlText(1022), m_strName);
    EXPECT_EQ(sheet->GeneralPage()->ControlText(1034), m_strFolder);
    return wxID_OK;
  }

 private:
  std::wstring m_strName, m_strFolder;
};

// What Properties shows depends on the selected line: the executable for a process, the library
// for a module, nothing for a folder, and for a window title the window itself is activated.
TEST_F(TaskManagerPageTest, PropertiesOfTheExecutableAndOfModules) {
  ASSERT_NE(Open(), nullptr);
  Select(Process(L"awmaps.exe"));
  wxTEST_DIALOG(m_page->ShowProperties(),
                ExpectPropertiesOf(L"awmaps.exe", L"\\Storage Card\\Program Files\\Maps"));

  const wxTreeItemId modules = Folder(L"srvtrust.exe", L"Modules");
  Tree().Expand(modules);
  wxTreeItemIdValue cookie;
  const wxTreeItemId core = Tree().GetFirstChild(modules, cookie);
  Select(core);
  wxTEST_DIALOG(m_page->OnContextCommand(kTaskMenuProperties),
                ExpectPropertiesOf(L"coredll.dll", L"\\Windows"));
  // Without a path the module is looked for in \windows.
  Select(Tree().GetNextChild(modules, cookie));
  // The lower-case \windows is the fallback folder; coredll.dll above shows \Windows because that
  // spelling comes from its own record.
  wxTEST_DIALOG(m_page->ShowProperties(), ExpectPropertiesOf(L"toolhelp.dll", L"\\windows"));

  // Folders and detail lines have nothing to show (an unexpected dialog
  // fails the test).
  Select(Folder(L"srvtrust.exe", L"Details"));
  m_page->ShowProperties();
  // The title line brings the window forward.
  const wxTreeItemId window = Folder(L"calendar.exe", L"Window");
  Tree().Expand(window);
  Select(Tree().GetFirstChild(window, cookie));
  m_page->ShowProperties();
  EXPECT_EQ(Kernel().GetWindowText(Kernel().GetForegroundWindow()), L"Calendar");
}

// The menu is checked as a list of command ids, so the order and the separator count too. It
// follows the selection: empty on the root, three entries on a process, Go To alone on a window
// title.
TEST_F(TaskManagerPageTest, ContextMenuAndRunningProgramList) {
  ASSERT_NE(Open(), nullptr);
  Select(Tree().GetRootItem());
  EXPECT_TRUE(m_page->ContextMenuCommands().empty());
  Select(Process(L"clock.exe"));
  EXPECT_EQ(m_page->ContextMenuCommands(),
            (std::vector<int>{kTaskMenuProperties, kTaskMenuSeparator, kTaskMenuKill}));
  const wxTreeItemId window = Folder(L"iexplore.exe", L"Window");
  Tree().Expand(window);
  wxTreeItemIdValue cookie;
  Select(Tree().GetFirstChild(window, cookie));
  EXPECT_EQ(m_page->ContextMenuCommands(), (std::vector<int>{kTaskMenuGoTo}));
  m_page->OnContextCommand(kTaskMenuGoTo);
  EXPECT_EQ(Kernel().GetWindowText(Kernel().GetForegroundWindow()), L"Internet Explorer");

  // Earlier requests are dropped so that the single one expected below can only come from this
  // command.
  m_device->Shell().ClearRequests();
  m_page->OpenRunningProgramList();
  const auto requests = m_device->Shell().Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The program's path may differ in case, but the parameters must match exactly.
  EXPECT_TRUE(ce::EqualsNoCase(requests[0].file, L"\\windows\\ctlpnl.exe"));
  EXPECT_EQ(requests[0].parameters, L"\\windows\\cplmain.cpl,4,2");
}

TEST_F(TaskManagerPageTest, ReportGathersUnopenedModulesAndLeavesTheViewAlone) {
  ASSERT_NE(Open(), nullptr);
  // The user opened one Modules folder and closed another process.
  const wxTreeItemId opened = Folder(L"pword.exe", L"Modules");
  Tree().Expand(Process(L"pword.exe"));
  Tree().Expand(opened);
  Select(Folder(L"pword.exe", L"Details"));
  // Holds two entries for each process, the process item and its Modules folder, so 46 states are
  // compared once the report is saved. A folder opened to gather its modules and left open would
  // show up here.
  std::vector<std::pair<wxTreeItemId, bool>> before;
  for (const std::wstring& text : kSampleProcesses) {
    before.emplace_back(Process(text), Tree().IsExpanded(Process(text)));
    before.emplace_back(Folder(text, L"Modules"), Tree().IsExpanded(Folder(text, L"Modules")));
  }
  // The report goes to a device path, which lies under fs in the image's folder. Creating the
  // directory does no harm if the sample already has it.
  std::filesystem::create_directories(m_dir / "device" / "fs" / "My Documents");
  std::wstring title;
  ASSERT_TRUE(m_page->SaveReport(kTaskManager, kReportHtml, L"\\My Documents\\Process.htm", title));
  EXPECT_EQ(title, L"Processes List");
  for (const auto& [item, expanded] : before) EXPECT_EQ(Tree().IsExpanded(item), expanded);
  EXPECT_EQ(Tree().GetSelection(), Folder(L"pword.exe", L"Details"));

  const std::string saved = DeviceFileBytes("My Documents/Process.htm");
  // Never opened, still listed.
  EXPECT_NE(saved.find("<tr><td>btcomm.dll</td><td>\\Windows</td></tr>"), std::string::npos);
  // A module without a recorded path is written with the same \windows fallback that Properties
  // uses.
  EXPECT_NE(saved.find("<tr><td>toolhelp.dll</td><td>\\windows</td></tr>"), std::string::npos);
  // A gathered folder keeps its lines closed; the user's next opening shows them.
  const wxTreeItemId gathered = Folder(L"bttray.exe", L"Modules");
  EXPECT_FALSE(Tree().IsExpanded(gathered));
  EXPECT_EQ(ChildTexts(gathered), (Texts{L"aygshell.dll", L"btcomm.dll", L"coredll.dll"}));

  // The batch report is made from the device image without the page, and both must agree byte for
  // byte. A change to one way of gathering the processes has to be matched in the other.
  const std::string batch =
      ReportFileBytes(BatchReportText(TaskManagerModule(), m_device->Image(), kReportHtml, L""));
  m_device->Install();
  EXPECT_EQ(saved, batch);
}

TEST_F(TaskManagerPageTest, TreePaintsItsOwnIconsOverTheFolders) {
  ASSERT_NE(Open(), nullptr);
  const auto solid = [](const wxColour& colour) {
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
    // A bitmap must be taken out of its memory DC before it can be used elsewhere, so this comes
    // before the return.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
  };
  // Four colours that differ from one another, so swapped icons are noticed as well as missing
  // ones.
  const wxColour modules(0, 0, 255), window(0, 255, 0), root(255, 0, 0), details(255, 0, 255);
  Tree().SetIcons(solid(modules), solid(window), solid(root), solid(details));
  const wxTreeItemId awmaps = Process(L"awmaps.exe");
  // The folders must be in view to have an icon box, so their process is opened and the tree
  // scrolled to the top before painting.
  Tree().Expand(awmaps);
  Tree().ScrollTo(Tree().GetRootItem());
  Pump();

  const wxSize size = Tree().GetClientSize();
  wxBitmap buffer(size);
  {
    // The inner block ends the DC's life, which releases the buffer before it is converted to an
    // image.
    wxMemoryDC dc(buffer);
    Tree().PaintTo(dc);
  }
  const wxImage image = buffer.ConvertToImage();
  const auto colourIn = [&](const wxTreeItemId& item) {
    const wxRect box = Tree().IconBoxOf(item);
    EXPECT_FALSE(box.IsEmpty());
    // Samples the middle of a 16 pixel wide icon: a box starting at x 20 is read at x 28, clear of
    // the edges.
    const int x = box.x + 8, y = box.y + box.height / 2;
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
  };
  EXPECT_EQ(colourIn(Tree().GetRootItem()), root);
  EXPECT_EQ(colourIn(Folder(L"awmaps.exe", L"Details")), details);
  EXPECT_EQ(colourIn(Folder(L"awmaps.exe", L"Modules")), modules);
  EXPECT_EQ(colourIn(Folder(L"awmaps.exe", L"Window")), window);
  // The process keeps the system list's image.
  const wxColour own = colourIn(awmaps);
  // Differing from all four colours shows that no folder icon was painted over the process's own
  // image.
  for (const wxColour& icon : {modules, window, root, details}) EXPECT_NE(own, icon);
  EXPECT_EQ(Tree().OverlayIconOf(awmaps), CProcessTreeCtrl::kNoIcon);
}

}  // namespace
}  // namespace korvane::test
