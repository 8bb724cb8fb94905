// The Application Files page on the sample device: the tree of companies,
// the list of the selected node, Properties, Open and Up one level, the
// views and the divider, the options and the report.
#include "modules/software/appfiles_page.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/modalhook.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <fstream>
#include <functional>

#include "common/module_ids.h"
#include "common/settings_store.h"
#include "framework/color_list_ctrl.h"
#include "framework/color_tree_ctrl.h"
#include "framework/page_messages.h"
#include "hardware_gui.h"
#include "modules/hardware/search_options_dlg.h"
#include "modules/software/file_property_sheet.h"
#include "pixels.h"
#include "platform/atomic_file.h"
#include "platform/device_image.h"
#include "platform/text.h"
#include "resources/command_ids.h"
#include "ui/shared_resources.h"
#include "xml_check.h"

namespace korvane::test {
namespace {

using Names = std::vector<std::wstring>;

// Takes the place of the user in the options dialog. While it is expected, showing the dialog
// modally runs the given steps on the real dialog and does not wait for input.
class DriveOptions : public wxExpectModalBase<CSearchOptionsDlg, DriveOptions> {
 public:
  explicit DriveOptions(std::function<void(CSearchOptionsDlg&)> steps)
      : m_steps(std::move(steps)) {}

 protected:
  int OnInvoked(CSearchOptionsDlg* dialog) const override {
    m_steps(*dialog);
    // Passes on the code the steps left in the dialog, so the page sees a confirmed dialog only if
    // they called OnOk().
    return dialog->GetReturnCode();
  }

 private:
  std::function<void(CSearchOptionsDlg&)> m_steps;
};

// Opens the page in the frame before each test. If the cast fails, the assertion in SetUp() keeps
// the test body from running with a null page.
class AppFilesPageTest : public HardwareFrameTest {
 protected:
  void SetUp() override {
    HardwareFrameTest::SetUp();
    m_host->ShowModule(kAppFiles);
    Pump();
    m_page = dynamic_cast<CAppFilesPage*>(m_host->PageOf(kAppFiles));
    ASSERT_NE(m_page, nullptr);
  }
  // The tree is filled anew when the options change, so node numbers must be looked up again after
  // ShowOptions().
  const AppFilesTree& Tree() const { return m_page->Programs(); }
  Names Children(int node) const {
    Names out;
    for (int child : Tree().Node(node).children) out.push_back(Tree().Node(child).text);
    return out;
  }
  int Child(int node, const std::wstring& text) const {
    for (int child : Tree().Node(node).children)
      if (Tree().Node(child).text == text) return child;
    return -1;
  }
  // Reads the model behind the list and not the control, so the texts are there even while the
  // list is hidden.
  Names ListColumn(std::size_t column) const {
    Names out;
    for (std::size_t r = 0; r < m_page->Model().RowCount(); ++r)
      out.push_back(m_page->Model().CellText(r, column));
    return out;
  }
  // The events that the selection sets off are handled before returning, so the list and the
  // toolbar can be checked at once.
  void Select(int node) {
    m_page->SelectNode(node);
    Pump();
  }
  bool Enabled(int command) const { return m_frame->Toolbar().IsEnabled(command); }
  // The device's files lie under fs in the test folder: \My Documents\apps.xml is fs/My
  // Documents/apps.xml there.
  std::string ReadDeviceFile(const std::string& relative) const {
    std::string bytes;
    ce::ReadWholeFile(m_dir / "fs" / relative, bytes);
    return bytes;
  }

  CAppFilesPage* m_page = nullptr;
};

constexpr int kRecognized = AppFilesTree::kRecognized;
constexpr int kUnrecognized = AppFilesTree::kUnrecognized;

TEST_F(AppFilesPageTest, OpensWithTheProgramsOfTheSampleByCompany) {
  EXPECT_TRUE(m_page->IsLoaded());
  EXPECT_EQ(DefaultReportFileName(), L"Appfiles.htm");
  EXPECT_EQ(m_page->Tree()->GetItemText(m_page->ItemOf(AppFilesTree::kRoot)), "Halden_PPC");
  EXPECT_EQ(m_page->SelectedNode(), AppFilesTree::kRoot);
  EXPECT_TRUE(m_page->Tree()->IsExpanded(m_page->ItemOf(AppFilesTree::kRoot)));

  const Names companies = Children(kRecognized);
  // Companies differing only in case are two; the blank one is none.
  const auto upper = std::find(companies.begin(), companies.end(), L"CONTOSO LTD.");
  const auto proper = std::find(companies.begin(), companies.end(), L"Contoso Ltd.");
  EXPECT_NE(upper, companies.end());
  EXPECT_NE(proper, companies.end());
  EXPECT_EQ(std::find(companies.begin(), companies.end(), L""), companies.end());
  EXPECT_EQ(Children(Child(kRecognized, L"Fabrikam, Inc.")),
            (Names{L"chartdemo.exe", L"fsample.exe"}));
  EXPECT_EQ(Children(kUnrecognized),
            (Names{L"hpbatt.exe", L"ledger.exe", L"ledgersync.exe", L"rnaapp.exe"}));
  // Green only for the program without a version block.
  CColorTreeCtrl& tree = *m_page->Tree();
  EXPECT_TRUE(tree.HasStoredColor(m_page->ItemOf(Child(kUnrecognized, L"ledgersync.exe"))));
  // rnaapp.exe has a version block but no record. The tree leaves it in the normal colour, while
  // the list paints its row green, as the next test shows.
  EXPECT_FALSE(tree.HasStoredColor(m_page->ItemOf(Child(kUnrecognized, L"rnaapp.exe"))));
  // The root shows the handheld as its extra icon.
  EXPECT_TRUE(test::SamePixels(tree.StoredIcon(m_page->ItemOf(AppFilesTree::kRoot)),
                               ui::SharedSmallImages()->GetBitmap(4)));

  // The expected labels are made from the tree's own figures, so they hold when programs are added
  // to the sample.
  EXPECT_EQ(m_page->LabelText(CAppFilesPage::kCountId), AppFilesCountText(Tree().ProgramCount()));
  EXPECT_EQ(m_page->LabelText(CAppFilesPage::kTotalId), AppFilesTotalText(Tree().TotalSize()));
  // The root's list: its two groups under the device's path.
  EXPECT_EQ(m_page->Model().ColumnTitle(0), L"\\Halden_PPC");
  EXPECT_EQ(ListColumn(0), (Names{L"Recognized software", L"Unrecognized software"}));
  // At the root there is no program to act on and no level above. The view and the options do not
  // depend on the selection.
  EXPECT_FALSE(Enabled(cmd::kProperties));
  EXPECT_FALSE(Enabled(cmd::kOpen));
  EXPECT_FALSE(Enabled(cmd::kUpLevel));
  EXPECT_TRUE(Enabled(cmd::kChangeView));
  EXPECT_TRUE(Enabled(cmd::kOptions));
}

TEST_F(AppFilesPageTest, TheListFollowsTheSelectedNode) {
  const int fabrikam = Child(kRecognized, L"Fabrikam, Inc.");
  Select(fabrikam);
  // A company has one column, its programs; selecting a program below changes the list to names
  // and values.
  EXPECT_EQ(m_page->Model().ColumnCount(), 1u);
  EXPECT_EQ(m_page->Model().ColumnTitle(0), L"\\Halden_PPC\\Recognized software\\Fabrikam, Inc.");
  EXPECT_EQ(ListColumn(0), (Names{L"chartdemo.exe", L"fsample.exe"}));
  EXPECT_TRUE(Enabled(cmd::kUpLevel));
  EXPECT_FALSE(Enabled(cmd::kProperties));

  // A tap on a row selects its node.
  m_page->OnListTap(1);
  Pump();
  // Rows count from 0 in the order of the children, so the tap on row 1 has to lead to the second
  // program, fsample.exe.
  const int fsample = Child(fabrikam, L"fsample.exe");
  EXPECT_EQ(m_page->SelectedNode(), fsample);
  EXPECT_EQ(m_page->Model().ColumnCount(), 2u);
  EXPECT_EQ(m_page->Model().ColumnTitle(1), L"Value");
  const Names names = ListColumn(0);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), L"FileDescription");
  EXPECT_EQ(names.back(), L"Path");
  // The path is the folder without the file name, and its ampersand is shown as it is; only the
  // reports escape it.
  EXPECT_EQ(ListColumn(1).back(), L"\\Program Files\\Fabrikam\\Tools & Samples");
  EXPECT_TRUE(Enabled(cmd::kProperties));
  EXPECT_TRUE(Enabled(cmd::kOpen));

  // Unrecognized programs without a record or without pairs are green rows.
  Select(kUnrecognized);
  // The order is asserted because the rows are addressed by number from here on: 2 is
  // ledgersync.exe and 3 is rnaapp.exe.
  ASSERT_EQ(ListColumn(0), (Names{L"hpbatt.exe", L"ledger.exe", L"ledgersync.exe", L"rnaapp.exe"}));
  RowAttributes attributes;
  // False means that the row has no attributes of its own and is drawn in the list's normal
  // colours.
  EXPECT_FALSE(m_page->List()->GetItemAttributes(0, attributes));
  for (long row : {2L, 3L}) {
    ASSERT_TRUE(m_page->List()->GetItemAttributes(row, attributes)) << row;
    EXPECT_EQ(attributes.text, wxColour(0, 200, 0));
  }

  m_page->SendPageMessage(WM_PAGE_UPLEVEL, 0, 0);
  Pump();
  EXPECT_EQ(m_page->SelectedNode(), AppFilesTree::kRoot);
}

TEST_F(AppFilesPageTest, PropertiesAndOpenOfAProgram) {
  // Nothing to open on a company.
  Select(Child(kRecognized, L"Fabrikam, Inc."));
  m_page->SendPageMessage(WM_PAGE_OPEN, 0, 0);
  // No dialog is expected at this point and nothing would close one, so the call has to return
  // without showing it.
  m_page->ShowProperties();
  EXPECT_TRUE(m_suite->Image().GetShell().Requests().empty());

  Select(Child(Child(kRecognized, L"Fabrikam, Inc."), L"chartdemo.exe"));
  // The sheet must appear both from the command and from the context menu. The expectation answers
  // it with OK.
  wxTEST_DIALOG(m_page->ShowProperties(), wxExpectDismissableModal<CFilePropertySheet>(wxID_OK));
  wxTEST_DIALOG(m_page->OnContextCommand(CAppFilesPage::kMenuProperties),
                wxExpectDismissableModal<CFilePropertySheet>(wxID_OK));
  m_page->SendPageMessage(WM_PAGE_OPEN, 0, 0);
  const auto requests = m_suite->Image().GetShell().Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Open does not run the program. It starts the file explorer with the program's path as its
  // parameter.
  EXPECT_EQ(requests[0].file, L"\\windows\\fexplore.exe");
  EXPECT_EQ(requests[0].parameters, L"\\Program Files\\Fabrikam\\Chart\\chartdemo.exe");
}

TEST_F(AppFilesPageTest, ViewsAndDividerAreKept) {
  EXPECT_EQ(m_page->SendPageMessage(WM_PAGE_GETVIEW, 0, 0), kViewBoth);
  // The divider follows the stylus.
  const PaneRect divider = m_page->Panes().Divider();
  EXPECT_EQ(m_page->Panes().Tree().Bottom(), divider.y);
  m_page->OnStylusDown(divider.x + 5, divider.y + 1);
  // The stylus went down one pixel below the divider's top edge, but the top edge moves to the
  // stylus itself: old y plus 20, not plus 19.
  m_page->OnStylusMove(divider.y + 20);
  m_page->OnStylusUp();
  EXPECT_EQ(m_page->Panes().Divider().y, divider.y + 20);
  // The controls have to follow the panes. The tree starts at the top, so its height equals the
  // divider's y, and the list begins right below the divider.
  EXPECT_EQ(m_page->Tree()->GetSize().y, m_page->Panes().Divider().y);
  EXPECT_EQ(m_page->List()->GetPosition().y, m_page->Panes().Divider().Bottom());

  m_page->SendPageMessage(WM_PAGE_SETVIEW, 0, kViewKeys);
  EXPECT_TRUE(m_page->Tree()->IsShown());
  EXPECT_FALSE(m_page->List()->IsShown());
  // Change View goes on from view 3 to view 1: the list only.
  m_host->HandleCommand(cmd::kChangeView);
  Pump();
  EXPECT_EQ(m_page->SendPageMessage(WM_PAGE_GETVIEW, 0, 0), kViewValues);
  EXPECT_FALSE(m_page->Tree()->IsShown());
  EXPECT_TRUE(m_page->List()->IsShown());

  // Leaving the page stores the divider and the view.
  m_host->ShowLauncher();
  Pump();
  // Reads from the same registry the page wrote to. The view is stored as a number and the divider
  // as text.
  SettingsStore store(m_suite->Registry());
  ce::DWORD view = 0;
  ASSERT_TRUE(store.ReadDword({}, SettingsStore::PathValueName(L"arhv"), view));
  EXPECT_EQ(view, 1u);
  std::wstring top;
  ASSERT_TRUE(store.ReadString({}, SettingsStore::PathValueName(L"arh"), top));
  // The position dragged to above is stored although only the list was shown when the page was
  // left, so changing the view does not lose it.
  EXPECT_EQ(top, std::to_wstring(divider.y + 20));
}

TEST_F(AppFilesPageTest, OptionsFilterAndSearchByName) {
  const int before = Tree().ProgramCount();
  wxTEST_DIALOG(m_page->ShowOptions(), DriveOptions([](CSearchOptionsDlg& d) {
                  EXPECT_TRUE(d.VersionOnlyBox()->IsShown());
                  EXPECT_NE(
                      d.ControlText(CSearchOptionsDlg::kDescriptionId).find(L"Application files"),
                      std::wstring::npos);
                  EXPECT_EQ(d.PatternEdit()->GetValue(), "*");
                  d.VersionOnlyBox()->SetValue(true);
                  // SetValue() on a check box sends no event, so the click is sent by hand;
                  // otherwise the dialog's handler would not run.
                  wxCommandEvent event(wxEVT_CHECKBOX, d.VersionOnlyBox()->GetId());
                  event.SetEventObject(d.VersionOnlyBox());
                  d.VersionOnlyBox()->ProcessWindowEvent(event);
                  d.OnOk();
                }));
  EXPECT_TRUE(m_page->Options().versionOnly);
  // ledgersync.exe is the sample's one program without a version block, so the count falls by
  // exactly one.
  EXPECT_EQ(Tree().ProgramCount(), before - 1);
  EXPECT_EQ(Child(kUnrecognized, L"ledgersync.exe"), -1);

  wxTEST_DIALOG(m_page->ShowOptions(), DriveOptions([](CSearchOptionsDlg& d) {
                  d.PatternEdit()->SetValue("notes;calc");
                  d.OnOk();
                }));
  EXPECT_EQ(m_page->Options().patterns, (Names{L"notes", L"calc"}));
  // The order is that of the patterns, notes before calc, and not that of the alphabet.
  EXPECT_EQ(Children(Child(kRecognized, L"Microsoft Corporation")),
            (Names{L"notes.exe", L"calc.exe"}));
  EXPECT_EQ(Tree().ProgramCount(), 2);
}

TEST_F(AppFilesPageTest, ReportsStayWellFormed) {
  std::wstring title;
  // Format 1 is XML and 0 is HTML. The title is handed back through the last argument.
  ASSERT_TRUE(m_page->SaveReport(kAppFiles, 1, L"\\My Documents\\apps.xml", title));
  EXPECT_EQ(title, L"Application Files");
  const std::string xml = ReadDeviceFile("My Documents/apps.xml");
  EXPECT_EQ(XmlProblem(std::wstring(xml.begin(), xml.end())), "");
  // The ampersand of the folder name must be escaped inside the attribute, or the file could not
  // be parsed.
  EXPECT_NE(xml.find("name=\"\\Program Files\\Fabrikam\\Tools &amp; Samples\\fsample.exe\""),
            std::string::npos);
  EXPECT_NE(xml.find("<row companyname=\"UnRegconsized\">"), std::string::npos);

  // Cleared so that the second call starts with an empty title and not with the one from the XML
  // report.
  title.clear();
  ASSERT_TRUE(m_page->SaveReport(kAppFiles, 0, L"\\My Documents\\apps.htm", title));
  const std::string html = ReadDeviceFile("My Documents/apps.htm");
  EXPECT_NE(html.find("<td>\\Program Files\\Fabrikam\\Tools &amp; Samples\\fsample.exe</td>"),
            std::string::npos);
  EXPECT_NE(html.find("<b>UnRegconsized software</b>"), std::string::npos);
}

}  // namespace
}  // namespace korvane::test
