// The System Information page on the sample device: the tree as built at
// start, the list of each category with its column titles, opening and
// deleting rows, the divider, the views, the saved layout and the report.
#include "modules/system/sysinfo_page.h"

#include <gtest/gtest.h>
#include <wx/testing.h>

#include "common/settings_store.h"
#include "framework/page_messages.h"
#include "framework/virtual_list_ctrl.h"
#include "gui_support.h"
#include "modules/software/file_general_page.h"
#include "modules/software/file_property_sheet.h"
#include "platform/atomic_file.h"
#include "platform/device_image.h"
#include "platform/text.h"
#include "report/report_writer.h"
#include "resources/command_ids.h"
#include "shell_requests.h"

namespace korvane::test {
namespace {

using Names = std::vector<std::wstring>;
using Requests = std::vector<std::pair<std::wstring, std::wstring>>;

// The property sheet's file name, read while it is shown.
class ExpectPropertySheet : public wxExpectModalBase<CFilePropertySheet> {
 public:
  // The string behind `name` must outlive the dialog, because OnInvoked writes through the
  // pointer.
  explicit ExpectPropertySheet(std::wstring* name) : m_pName(name) {}

 protected:
  // Runs in place of the modal loop, so the sheet's controls can be read without a user; the value
  // returned becomes the result of ShowModal. The method is const, yet it may write the name
  // because only the pointer is a member, not the string.
  int OnInvoked(CFilePropertySheet* sheet) const override {
    *m_pName = sheet->GeneralPage()->ControlText(1022);
    return wxID_OK;
  }

 private:
  std::wstring* m_pName;
};

// Helpers shared by the page tests. A test calls Open, switches category with Show, finds rows by
// name through the model and then drives the page's own handlers. Effects are read back from the
// model, the recorded message boxes, the recorded open requests or files in the device folder.
class SysInfoPageTest : public FrameTest {
 protected:
  CSystemInfoPage* Open() {
    Command(cmd::kSystemInfo);
    auto* page = dynamic_cast<CSystemInfoPage*>(m_host->CurrentPage());
    // ASSERT_NE cannot be used in a function that returns a value, so a failed cast is recorded
    // here and the tests repeat the check with ASSERT_NE before they use the pointer.
    EXPECT_NE(page, nullptr);
    return page;
  }
  ce::Registry& Registry() { return m_device->Image().GetRegistry(); }
  // The ASSERT macros leave this helper, not the calling test, so a test runs on after a failed
  // switch, with the failure recorded.
  void Show(CSystemInfoPage* page, SysInfoCategory category) {
    ASSERT_TRUE(page->SelectCategory(category));
    Pump();
    ASSERT_EQ(page->ShownCategory(), category);
  }
  // Reads the model rather than the list control; field 0 is the left column and field 1 the value
  // beside it.
  static Names Column(const CSystemInfoPage& page, std::size_t field) {
    Names out;
    for (std::size_t r = 0; r < page.Model().RowCount(); ++r)
      out.push_back(page.Model().FieldText(r, field));
    return out;
  }
  // Gives the first row whose left column equals `name` exactly, or -1 when there is none; the
  // delete test uses -1 to show that a row is gone.
  static int RowNamed(const CSystemInfoPage& page, const std::wstring& name) {
    const Names names = Column(page, 0);
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
  }
  void SelectRow(CSystemInfoPage* page, const std::wstring& name) {
    const int row = RowNamed(*page, name);
    // Stops before SelectRow is handed -1.
    ASSERT_GE(row, 0) << ce::WideToUtf8(name);
    page->List()->SelectRow(row);
    Pump();
  }
  // Reads a file the page saved through a device path: \Reports\a.xml on the device is
  // device/fs/Reports/a.xml in the test's folder. A failed read is recorded and does not stop the
  // test.
  std::wstring DeviceFile(const std::string& relative) const {
    std::string bytes;
    EXPECT_EQ(ce::ReadWholeFile(m_dir / "device" / "fs" / relative, bytes), 0) << relative;
    return ce::Utf8ToWide(bytes);
  }
  // The request list grows over the whole test, so a test notes its size first and compares the
  // tail. `before` must not exceed the present size.
  Requests OpenedSince(std::size_t before) {
    Requests all = OpenRequests(*m_device);
    return Requests(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  }
  // Drops the captions; tests that care about them read m_boxes.shown directly.
  std::vector<std::wstring> BoxTexts() const {
    std::vector<std::wstring> texts;
    for (const auto& [caption, text] : m_boxes.shown) texts.push_back(text);
    return texts;
  }
};

TEST_F(SysInfoPageTest, OpensOnOwnerInformationWithEveryCategory) {
  CSystemInfoPage* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Tree()->GetItemText(page->Tree()->GetRootItem()), "Halden_PPC");
  for (SysInfoCategory c : {kSysInfoOwner, kSysInfoDevice, kSysInfoMemory, kSysInfoDisplay,
                            kSysInfoFolders, kSysInfoTaskSwitch, kSysInfoAutoStart})
    EXPECT_TRUE(page->HasCategory(c)) << c;
  EXPECT_EQ(page->ShownCategory(), kSysInfoOwner);
  EXPECT_EQ(page->ColumnTitles(), (Names{L"Name", L"Value"}));
  // These five rows are the owner record in field order; row 2 is the address checked next.
  EXPECT_EQ(Column(*page, 0), (Names{L"Owner", L"Company", L"Address", L"Telephone", L"Email"}));
  // The list shows the address on one line.
  EXPECT_EQ(page->Model().FieldText(2, 1), L"1420 Orchard Lane, Suite 5, Portland, OR 97201");
  EXPECT_EQ(page->List()->OnGetItemText(0, 1), "Mara Halden");
  EXPECT_EQ(page->List()->OnGetItemImage(0), 2);
  EXPECT_EQ(DefaultReportFileName(), L"sysinfo.htm");
  EXPECT_TRUE(page->IsLoaded());
}

TEST_F(SysInfoPageTest, ColumnTitlesFollowTheCategory) {
  CSystemInfoPage* page = Open();
  ASSERT_NE(page, nullptr);
  // Memory has to be shown before Display: the display check below expects the title left by this
  // step, and another category in between would leave a different one.
  Show(page, kSysInfoMemory);
  EXPECT_EQ(page->ColumnTitles(), (Names{L"Memory Item", L"Value"}));
  EXPECT_EQ(page->Model().RowCount(), 10u);  // the library's flash chip type fails
  // Display keeps the title it finds.
  Show(page, kSysInfoDisplay);
  EXPECT_EQ(page->ColumnTitles(), (Names{L"Memory Item", L"Value"}));
  EXPECT_EQ(Column(*page, 0)[0], L"Manufacturer");
  Show(page, kSysInfoFolders);
  EXPECT_EQ(page->ColumnTitles(), (Names{L"Name", L"Location"}));
  // The browser's folders are appended after the machine's, which puts IE History last.
  EXPECT_EQ(Column(*page, 0).back(), L"IE History");
  Show(page, kSysInfoTaskSwitch);
  EXPECT_EQ(page->ColumnTitles(), (Names{L"Name", L"Value"}));
  Show(page, kSysInfoDevice);
  EXPECT_EQ(page->ColumnTitles(), (Names{L"System Item", L"Value"}));
  EXPECT_EQ(page->Model().FieldText(2, 1), L"Intel PXA255");

  // The root: one column titled with the device name, as wide as the list.
  Show(page, kSysInfoRoot);
  EXPECT_EQ(page->ColumnTitles(), (Names{L"Halden_PPC"}));
  EXPECT_EQ(Column(*page, 0), (Names{L"Owner Information", L"Device Information"}));
  EXPECT_EQ(page->ColumnWidths().front(), page->List()->GetClientSize().x);
  EXPECT_EQ(page->ContextMenuCommands(), std::vector<int>{});
  // Going back from the root's single column checks that both titles of a normal category are set
  // up again.
  Show(page, kSysInfoMemory);
  EXPECT_EQ(page->ColumnTitles(), (Names{L"Memory Item", L"Value"}));
}

TEST_F(SysInfoPageTest, RootRowsLeadToTheirCategory) {
  CSystemInfoPage* page = Open();
  ASSERT_NE(page, nullptr);
  Show(page, kSysInfoRoot);
  // Row 1 of the root view is Device Information, so the tap must select that category and also
  // expand its node in the tree.
  page->OnListTap(1);
  Pump();
  EXPECT_EQ(page->ShownCategory(), kSysInfoDevice);
  EXPECT_TRUE(page->Tree()->IsExpanded(page->Tree()->GetSelection()));
  // Outside the root view a tap only selects.
  page->OnListTap(0);
  Pump();
  EXPECT_EQ(page->ShownCategory(), kSysInfoDevice);

  // A tap as the list reports it: the row is selected, then the jump.
  Show(page, kSysInfoRoot);
  page->List()->SelectRow(0);
  wxListEvent tap(wxEVT_LIST_ITEM_SELECTED, page->List()->GetId());
  tap.SetEventObject(page->List());
  tap.m_itemIndex = 0;
  // ProcessEvent calls the handlers directly. The event needs its object and item index filled in
  // by hand; index 0 leads to Owner Information.
  page->List()->GetEventHandler()->ProcessEvent(tap);
  Pump();
  EXPECT_EQ(page->ShownCategory(), kSysInfoOwner);
}

TEST_F(SysInfoPageTest, TaskSwitchRowsSortedOpenedAndResolved) {
  CSystemInfoPage* page = Open();
  ASSERT_NE(page, nullptr);
  Show(page, kSysInfoTaskSwitch);
  EXPECT_EQ(Column(*page, 0), (Names{L"Calendar", L"Contacts", L"Contoso Backup", L"Notes",
                                     L"Old Planner", L"Pocket Word", L"Trail Maps"}));
  // Row 5 is Pocket Word in the order compared above.
  EXPECT_EQ(page->Model().FieldText(5, 1), L"\\Windows\\pword.exe");
  EXPECT_EQ(page->ContextMenuCommands(),
            (std::vector<int>{CSystemInfoPage::kMenuOpen, 0, CSystemInfoPage::kMenuProperties, 0,
                              CSystemInfoPage::kMenuDelete}));

  const std::size_t before = OpenRequests(*m_device).size();
  SelectRow(page, L"Notes");
  page->OnContextCommand(CSystemInfoPage::kMenuOpen);
  SelectRow(page, L"Contoso Backup");
  page->OnContextCommand(CSystemInfoPage::kMenuOpen);
  EXPECT_EQ(OpenedSince(before), (Requests{{L"\\Windows\\notes.exe", L""},
                                           {L"\\Program Files\\Contoso Backup\\backup.exe", L""}}));
  // Cleared so that the count and the index 0 below refer to boxes from the next two commands
  // alone.
  m_boxes.shown.clear();
  SelectRow(page, L"Old Planner");
  page->OnContextCommand(CSystemInfoPage::kMenuOpen);
  page->OnContextCommand(CSystemInfoPage::kMenuProperties);  // no sheet
  // Round brackets pick the count constructor: two copies of the same text, one for Open and one
  // for Properties.
  EXPECT_EQ(BoxTexts(), (Names(2, L"The path does not exist.")));
  EXPECT_EQ(m_boxes.shown[0].first, L"Korvane");
  // Still the two requests from Notes and Contoso Backup: a missing program is not passed on to be
  // opened.
  EXPECT_EQ(OpenedSince(before).size(), 2u);
}

TEST_F(SysInfoPageTest, DeleteRemovesTheEntryOrKeepsTheRowWithTheError) {
  CSystemInfoPage* page = Open();
  ASSERT_NE(page, nullptr);
  Show(page, kSysInfoTaskSwitch);
  SelectRow(page, L"Calendar");
  page->OnContextCommand(CSystemInfoPage::kMenuDelete);
  EXPECT_EQ(RowNamed(*page, L"Calendar"), -1);
  // Seven entries less the deleted one.
  EXPECT_EQ(page->List()->GetItemCount(), 6);
  // Gone from the image's registry file too.
  ce::ParseError error;
  // Loads a second registry from the file, so the check covers what was saved and not just the
  // copy in memory.
  auto stored = ce::Registry::Load(m_device->Image().RegistryFile(), &error);
  ASSERT_TRUE(stored);
  ce::RegKey key;
  ASSERT_EQ(stored->OpenKey(ce::RootKey::CurrentUser, kTaskSwitchKey, key), ce::ERROR_SUCCESS);
  EXPECT_FALSE(stored->QueryString(key, L"Calendar"));
  EXPECT_TRUE(stored->QueryString(key, L"Contacts"));

  // A value removed behind the list's back cannot be deleted: the row
  // stays and the system says why.
  ASSERT_EQ(Registry().OpenKey(ce::RootKey::CurrentUser, kTaskSwitchKey, key), ce::ERROR_SUCCESS);
  // Deletes through the registry alone; the page is not told, so its list still shows Contacts and
  // the delete command meets a value that is gone.
  ASSERT_EQ(Registry().DeleteValue(key, L"Contacts"), ce::ERROR_SUCCESS);
  m_boxes.shown.clear();
  SelectRow(page, L"Contacts");
  page->OnContextCommand(CSystemInfoPage::kMenuDelete);
  EXPECT_GE(RowNamed(*page, L"Contacts"), 0);
  ASSERT_EQ(m_boxes.shown.size(), 1u);
  EXPECT_EQ(m_boxes.shown[0].first, L"Error");
  // Compared with the system's text for the code instead of a literal, so the test follows that
  // table.
  EXPECT_EQ(m_boxes.shown[0].second, ce::SystemMessageText(ce::ERROR_FILE_NOT_FOUND));
}

TEST_F(SysInfoPageTest, FoldersOpenInTheExplorer) {
  CSystemInfoPage* page = Open();
  ASSERT_NE(page, nullptr);
  Show(page, kSysInfoFolders);
  EXPECT_EQ(page->ContextMenuCommands(), std::vector<int>{CSystemInfoPage::kMenuOpen});
  const std::size_t before = OpenRequests(*m_device).size();
  SelectRow(page, L"Desktop");
  page->OnContextCommand(CSystemInfoPage::kMenuOpen);
  // A double tap on a folder must do the same as Open in the menu. Both requests name the explorer
  // as the program and pass the folder as its argument.
  page->OnDoubleTap(RowNamed(*page, L"IE Cache"));
  EXPECT_EQ(OpenedSince(before),
            (Requests{{L"\\windows\\fexplore.exe", L"\\Windows\\Desktop"},
                      {L"\\windows\\fexplore.exe",
                       L"\\Windows\\Profiles\\guest\\Temporary Internet Files"}}));
}

TEST_F(SysInfoPageTest, StartUpPropertiesShowTheProgram) {
  CSystemInfoPage* page = Open();
  ASSERT_NE(page, nullptr);
  Show(page, kSysInfoAutoStart);
  EXPECT_EQ(page->ContextMenuCommands(), std::vector<int>{CSystemInfoPage::kMenuProperties});
  EXPECT_EQ(page->Model().FieldText(static_cast<std::size_t>(RowNamed(*page, L"desktop.ini")), 1),
            L"\\Windows\\StartUp\\desktop.ini");
  SelectRow(page, L"Clock.lnk");
  std::wstring shown;
  // The counter is raised just around the one sheet expected here and must be lowered again, or
  // later dialogs in the run would be allowed too.
  ++g_allowDialogs;
  wxTEST_DIALOG(page->OnContextCommand(CSystemInfoPage::kMenuProperties),
                ExpectPropertySheet(&shown));
  --g_allowDialogs;
  // The sheet describes the shortcut's target, clock.exe, and not Clock.lnk itself.
  EXPECT_EQ(shown, L"clock.exe");
  // A shortcut left behind by a removed program: only the message.
  m_boxes.shown.clear();
  SelectRow(page, L"Planner Alarms.lnk");
  // In this category a double tap acts like Properties, so a missing target gives the message and
  // no sheet.
  page->OnDoubleTap(RowNamed(*page, L"Planner Alarms.lnk"));
  EXPECT_EQ(BoxTexts(), (Names{L"The path does not exist."}));
}

TEST_F(SysInfoPageTest, RefreshAndReportUseTheFolderListAsBuiltLast) {
  CSystemInfoPage* page = Open();
  ASSERT_NE(page, nullptr);
  ce::RegKey key;
  ASSERT_EQ(Registry().OpenKey(ce::RootKey::LocalMachine, L"Explorer\\Shell Folders", key),
            ce::ERROR_SUCCESS);
  // Written after the page has built its folder list. The report saved next must therefore lack
  // Maps, while showing the category afterwards rebuilds the list and brings it in.
  Registry().SetString(key, L"Maps", L"\\Storage Card\\Maps");
  std::filesystem::create_directories(m_dir / "device" / "fs" / "Reports");
  std::wstring title;
  ASSERT_TRUE(page->SaveReport(kSystemInfo, kReportXml, L"\\Reports\\a.xml", title));
  EXPECT_EQ(title, L"System Information");
  EXPECT_EQ(DeviceFile("Reports/a.xml").find(L"Maps"), std::wstring::npos);

  Show(page, kSysInfoFolders);
  EXPECT_GE(RowNamed(*page, L"Maps"), 0);
  Registry().SetString(key, L"Atlas", L"\\Atlas");
  // Atlas is added while its category is on show, so it takes a refresh to appear. The HTML report
  // below then contains it, because it uses the list this refresh built.
  page->Refresh(true);
  EXPECT_GE(RowNamed(*page, L"Atlas"), 0);
  EXPECT_EQ(page->ColumnTitles(), (Names{L"Name", L"Location"}));
  title.clear();
  ASSERT_TRUE(page->SaveReport(kSystemInfo, kReportHtml, L"\\Reports\\b.htm", title));
  const std::wstring html = DeviceFile("Reports/b.htm");
  EXPECT_NE(html.find(L"<td>Atlas</td>\r\n<td>\\Atlas</td>"), std::wstring::npos);
  // The report keeps the address's line breaks as <br>, where the list joins the same lines with
  // commas.
  EXPECT_NE(html.find(L"<td>1420 Orchard Lane<br>Suite 5<br>Portland, OR 97201</td>"),
            std::wstring::npos);
  EXPECT_EQ(html.find(L"Auto Start"), std::wstring::npos);
}

TEST_F(SysInfoPageTest, CategoriesWithoutContentAtStartAreLeftOut) {
  ce::RegKey user;
  ASSERT_EQ(Registry().OpenKey(ce::RootKey::CurrentUser, L"Software\\Microsoft\\Shell", user),
            ce::ERROR_SUCCESS);
  // The keys must go before Open, since the tree is built then and HasCategory reflects what was
  // found at that time.
  ASSERT_EQ(Registry().DeleteKey(user, L"TaskSwitch"), ce::ERROR_SUCCESS);
  ce::RegKey explorer;
  ASSERT_EQ(Registry().OpenKey(ce::RootKey::LocalMachine, L"Explorer", explorer),
            ce::ERROR_SUCCESS);
  ASSERT_EQ(Registry().DeleteKey(explorer, L"Shell Folders"), ce::ERROR_SUCCESS);
  ce::RegKey browser;
  ASSERT_EQ(Registry().OpenKey(ce::RootKey::CurrentUser,
                               L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", browser),
            ce::ERROR_SUCCESS);
  // Folders come from both the machine's and the browser's key, so both have to be deleted before
  // the category has no content.
  ASSERT_EQ(Registry().DeleteKey(browser, L"Shell Folders"), ce::ERROR_SUCCESS);

  CSystemInfoPage* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->HasCategory(kSysInfoFolders));
  EXPECT_FALSE(page->HasCategory(kSysInfoTaskSwitch));
  EXPECT_TRUE(page->HasCategory(kSysInfoAutoStart));
  std::filesystem::create_directories(m_dir / "device" / "fs" / "Reports");
  std::wstring title;
  ASSERT_TRUE(page->SaveReport(kSystemInfo, kReportXml, L"\\Reports\\c.xml", title));
  // A category left out of the tree has no section in the report either.
  EXPECT_EQ(DeviceFile("Reports/c.xml").find(L"systemfolders"), std::wstring::npos);
}

TEST_F(SysInfoPageTest, TitleTapSortsNothing) {
  CSystemInfoPage* page = Open();
  ASSERT_NE(page, nullptr);
  Show(page, kSysInfoDisplay);
  const Names before = Column(*page, 0);
  // A title tap as the list would report it, made by hand for column 0. Both the row order and the
  // header arrow must stay as they were.
  wxListEvent tap(wxEVT_LIST_COL_CLICK, page->List()->GetId());
  tap.SetEventObject(page->List());
  tap.m_col = 0;
  page->List()->GetEventHandler()->ProcessEvent(tap);
  EXPECT_EQ(Column(*page, 0), before);
  EXPECT_EQ(page->List()->Header().ArrowFor(0), SortArrow::None);
}

TEST_F(SysInfoPageTest, ChangeViewCyclesAndTheMenuReadsTheView) {
  CSystemInfoPage* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->SendPageMessage(WM_PAGE_GETVIEW, 0, 0), 2);
  std::vector<long> views;
  for (int i = 0; i < 4; ++i) {
    Command(cmd::kChangeView);
    views.push_back(page->SendPageMessage(WM_PAGE_GETVIEW, 0, 0));
  }
  // From view 2 the command steps to 3, wraps to 1 and goes on, so four steps end in 3, where the
  // tree is shown alone.
  EXPECT_EQ(views, (std::vector<long>{3, 1, 2, 3}));
  EXPECT_FALSE(page->List()->IsShown());
  // GetBottom names the last pixel row inside the rectangle, so one more equals the height: the
  // tree fills the window.
  EXPECT_EQ(page->Tree()->GetRect().GetBottom() + 1, page->GetWindow()->GetClientSize().y);
  Command(cmd::kViewValues);
  EXPECT_FALSE(page->Tree()->IsShown());
  EXPECT_TRUE(page->List()->IsShown());
  // With the tree hidden the list moves up to the top; with both shown it starts right below the
  // divider.
  EXPECT_EQ(page->List()->GetPosition().y, 0);
  Command(cmd::kViewBoth);
  EXPECT_TRUE(page->Tree()->IsShown());
  EXPECT_EQ(page->List()->GetPosition().y, page->Panes().Divider().Bottom());
}

TEST_F(SysInfoPageTest, DividerDragIsSavedAndRestored) {
  CSystemInfoPage* page = Open();
  ASSERT_NE(page, nullptr);
  // A copy of the starting position; the expected values below are worked out from it after the
  // divider has moved.
  const PaneRect divider = page->Panes().Divider();
  page->OnStylusDown(divider.x + 10, divider.y + 2);
  // The divider's top goes to the stylus position itself. Pressed at y + 2 and moved to y + 30, it
  // lands on y + 30, not y + 28.
  page->OnStylusMove(divider.y + 30);
  page->OnStylusUp();
  page->OnStylusMove(divider.y + 60);  // no longer dragging
  EXPECT_EQ(page->Tree()->GetSize().y, divider.y + 30);
  EXPECT_EQ(page->List()->GetPosition().y, divider.y + 30 + divider.h);
  // Sets the view that hides the list, so the saved layout has both a moved divider and a view
  // other than the starting one.
  page->SendPageMessage(WM_PAGE_SETVIEW, 0, kViewKeys);

  Command(cmd::kMainMenu);  // deactivates and drops the page
  SettingsStore store(Registry());
  std::wstring top;
  ASSERT_TRUE(store.ReadString({}, SettingsStore::PathValueName(L"srh"), top));
  // The divider position is stored as decimal text, while the view is stored as a number.
  EXPECT_EQ(top, std::to_wstring(divider.y + 30));
  ce::DWORD view = 0;
  ASSERT_TRUE(store.ReadDword({}, SettingsStore::PathValueName(L"srhv"), view));
  EXPECT_EQ(view, 3u);

  // The old pointer must not be used once the page is dropped. The new page has to take both
  // divider and view from the store.
  page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Panes().Divider().y, divider.y + 30);
  EXPECT_EQ(page->Panes().View(), 3);
  EXPECT_FALSE(page->List()->IsShown());
}

}  // namespace
}  // namespace korvane::test
