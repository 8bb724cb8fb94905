// The Installed Software page on the sample device: the list, its labels
// and sort, the Properties command, the Installed Files window, Remove
// Programs and both reports.
#include "modules/hardware/instsoftware_page.h"

#include <gtest/gtest.h>
#include <wx/modalhook.h>
#include <wx/testing.h>

#include "common/format_helpers.h"
#include "common/module_ids.h"
#include "framework/color_tree_ctrl.h"
#include "framework/link_label_ctrl.h"
#include "framework/virtual_list_ctrl.h"
#include "instsoftware_gui.h"
#include "modules/hardware/hardware_modules.h"
#include "modules/hardware/instsoftware_files_dlg.h"
#include "modules/software/file_general_page.h"
#include "modules/software/file_property_sheet.h"
#include "pixels.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "report/report_writer.h"
#include "resources/command_ids.h"
#include "shell/batch_report.h"
#include "ui/shared_resources.h"

namespace korvane::test {
namespace {

using Texts = std::vector<std::wstring>;

// In name order, which the tests use as the opening order, as the first tap on the name column and
// as the order after a refresh. Rows count from 0: "Litware Voice Notes" is row 4 and "Northwind
// Pocket Ledger" row 5.
const Texts kSamplePrograms = {
    L"Adventure Works Trail Maps", L"Brellwick Korvane",   L"Contoso Backup",
    L"Fabrikam Chart Control",     L"Litware Voice Notes", L"Northwind Pocket Ledger",
    L"Tailspin Cards & Games",     L"Wide World Weather"};

// Compares what the list and labels show with the records behind them, so most sizes need no fixed
// numbers here. The sample device must keep exactly these eight programs, one of them without its
// log.
TEST_F(InstalledSoftwarePageTest, OpensWithEveryFinishedInstallation) {
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(RowNames(), kSamplePrograms);
  EXPECT_EQ(m_page->LabelText(CInstalledSoftwarePage::kCountId), L"8 item(s) found");
  std::uint32_t total = 0;
  for (std::size_t row = 0; row < m_page->Model().RowCount(); ++row) {
    const InstalledApp* app = m_page->Model().RecordAt(row);
    // Summed again from the records, to check both the page's own total and the text of its label.
    total += app->size;
    EXPECT_EQ(m_page->List()->OnGetItemText(static_cast<long>(row), 1).ToStdWstring(),
              FormatSize(app->size, 1));
    EXPECT_EQ(m_page->List()->OnGetItemImage(static_cast<long>(row)), 6);
  }
  EXPECT_EQ(total, m_page->TotalSize());
  EXPECT_EQ(m_page->LabelText(CInstalledSoftwarePage::kTotalId),
            L"Total size: " + FormatSize(total, 1));
  // The program whose log is gone: listed with nothing, after the box.
  EXPECT_EQ(m_page->Model().RecordAt(4)->size, 0u);
  // Only one program has no log, so opening the page shows exactly one box.
  ASSERT_EQ(m_boxes.shown.size(), 1u);
  EXPECT_EQ(m_boxes.shown[0].caption, L"Error");
  EXPECT_EQ(m_boxes.shown[0].type, MB_OK | MB_ICONEXCLAMATION);

  EXPECT_EQ(DefaultReportFileName(), L"InstSoftware.htm");
  EXPECT_TRUE(m_frame->Toolbar().IsVisible(cmd::kProperties));
  EXPECT_TRUE(m_frame->Toolbar().IsVisible(cmd::kSave));
  // No row is selected yet, so the command is visible but disabled.
  EXPECT_FALSE(m_frame->Toolbar().IsEnabled(cmd::kProperties));

  // The labels and the link stay whole under the list, whatever the page's size.
  const wxSize page = m_page->GetWindow()->GetClientSize();
  // The vertical limits give way by half a label's height: a label 20 pixels high must start less
  // than 10 above the list's bottom edge and may end up to 10 below the page. The horizontal
  // limits are strict.
  const int listBottom = m_page->List()->GetRect().GetBottom();
  for (int id : {CInstalledSoftwarePage::kTotalId, CInstalledSoftwarePage::kCountId,
                 CInstalledSoftwarePage::kRemoveProgramsId}) {
    const wxRect r = m_page->Control(id)->GetRect();
    EXPECT_GE(r.GetLeft(), 0) << id;
    EXPECT_LT(r.GetRight(), page.x) << id;
    EXPECT_GT(r.GetTop(), listBottom - r.height / 2) << id;
    EXPECT_LE(r.GetBottom(), page.y + r.height / 2) << id;
  }
  EXPECT_GT(m_page->Control(CInstalledSoftwarePage::kCountId)->GetRect().GetTop(),
            m_page->Control(CInstalledSoftwarePage::kTotalId)->GetRect().GetTop());

  // Refreshed each time the host shows it.
  EXPECT_FALSE(m_page->IsLoaded());
  // Going to the launcher and back must keep the same page object yet collect the list again. The
  // missing log brings one box per collection, so a second box in the sink proves the second
  // collection.
  m_host->ShowLauncher();
  Pump();
  m_host->ShowModule(kInstalledSoftware);
  Pump();
  EXPECT_EQ(m_host->PageOf(kInstalledSoftware), m_page);
  EXPECT_EQ(m_boxes.shown.size(), 2u);
}

// Each SortByColumn call stands for a tap on that column's header. The order of the calls matters,
// because a second tap on the same column reverses it.
TEST_F(InstalledSoftwarePageTest, FirstTapSortsAscendingAndARefreshRestoresTheOrder) {
  ASSERT_NE(Open(), nullptr);
  auto sizes = [this] {
    std::vector<std::uint32_t> out;
    for (std::size_t row = 0; row < m_page->Model().RowCount(); ++row)
      out.push_back(m_page->Model().RecordAt(row)->size);
    return out;
  };
  m_page->List()->SortByColumn(1);
  const auto ascending = sizes();
  EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
  // The program without a log has size 0, so it leads the ascending order.
  EXPECT_EQ(RowNames().front(), L"Litware Voice Notes");
  m_page->List()->SortByColumn(1);
  const auto descending = sizes();
  // Walking backwards turns a descending list into an ascending one, so the same check serves both
  // directions.
  EXPECT_TRUE(std::is_sorted(descending.rbegin(), descending.rend()));
  // Changing column starts ascending again, although the size column was left descending.
  m_page->List()->SortByColumn(0);
  EXPECT_EQ(RowNames(), kSamplePrograms);
  m_page->List()->SortByColumn(0);
  EXPECT_EQ(RowNames().front(), L"Wide World Weather");
  // The list is in descending name order at this point, so the refresh has to undo a real sort and
  // also take the header's arrow away.
  m_page->Refresh(true);
  EXPECT_EQ(RowNames(), kSamplePrograms);
  EXPECT_FALSE(m_page->List()->Header().ArrowShown());
}

// The Installed Files window of the expected program, closed with its link.
class ExpectFilesOf : public wxExpectModalBase<CInstalledFilesDlg, ExpectFilesOf> {
 public:
  explicit ExpectFilesOf(std::wstring program) : m_strProgram(std::move(program)) {}

 protected:
  // The wxWidgets modal hook calls this in place of the dialog's modal loop, and the value
  // returned becomes the result of ShowModal. The root item's text tells which program the window
  // was opened for.
  int OnInvoked(CInstalledFilesDlg* dialog) const override {
    EXPECT_EQ(dialog->GetTitle(), "File Properties");
    EXPECT_EQ(dialog->Tree()->GetItemText(dialog->Tree()->GetRootItem()).ToStdWstring(),
              m_strProgram);
    dialog->OnCloseLink();
    return wxID_CANCEL;
  }

 private:
  std::wstring m_strProgram;
};

TEST_F(InstalledSoftwarePageTest, PropertiesOpensTheSelectedProgramsFiles) {
  ASSERT_NE(Open(), nullptr);
  m_page->ShowProperties();  // no row: nothing opens (an unexpected dialog fails)
  SelectProgram(L"Contoso Backup");
  EXPECT_TRUE(m_frame->Toolbar().IsEnabled(cmd::kProperties));
  // wxTEST_DIALOG fails if the expected dialog does not appear, so each of these calls must open
  // the window for the program selected just before.
  wxTEST_DIALOG(m_page->ShowProperties(), ExpectFilesOf(L"Contoso Backup"));
  SelectProgram(L"Northwind Pocket Ledger");
  wxTEST_DIALOG(m_page->OnContextCommand(CInstalledSoftwarePage::kMenuProperties),
                ExpectFilesOf(L"Northwind Pocket Ledger"));
  // Row 5 is the program already selected, so the double tap must lead to the same window as the
  // context menu.
  wxTEST_DIALOG(m_page->OnDoubleTap(5), ExpectFilesOf(L"Northwind Pocket Ledger"));
}

// Reads the direct children only, in the tree's order. The cookie carries the position between the
// calls and must be the same variable throughout.
Texts ChildTexts(const CInstalledFilesDlg& dialog, const wxTreeItemId& item) {
  Texts texts;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = dialog.Tree()->GetFirstChild(item, cookie); child.IsOk();
       child = dialog.Tree()->GetNextChild(item, cookie))
    texts.push_back(dialog.Tree()->GetItemText(child).ToStdWstring());
  return texts;
}

// The dialog is built and filled by hand, without a modal loop, so the test can look into its tree
// between steps.
TEST_F(InstalledSoftwarePageTest, InstalledFilesTreeOfTheSampleProgram) {
  ASSERT_NE(Open(), nullptr);
  CInstalledFilesDlg dialog(m_frame, L"Contoso Backup");
  dialog.InitFiles();
  CColorTreeCtrl& tree = *dialog.Tree();
  const wxTreeItemId root = tree.GetRootItem();
  EXPECT_TRUE(tree.IsExpanded(root));
  // Extra icons: the software package on the root, the gear document on a
  // DLL, the registry picture on a registry entry.
  EXPECT_TRUE(SamePixels(tree.StoredIcon(root), ui::SharedSmallImages()->GetBitmap(6)));
  EXPECT_EQ(ChildTexts(dialog, root),
            (Texts{L"Directories", L"Files", L"Shared Files", L"DLL Self-Register", L"Registry"}));
  // Items are found by their full text, one level at a time, so a path must match the log's entry
  // exactly.
  const wxTreeItemId files = dialog.FindChild(root, L"Files");
  EXPECT_EQ(ChildTexts(dialog, files),
            (Texts{L"\\Program Files\\Contoso Backup\\backup.exe",
                   L"\\Program Files\\Contoso Backup\\backup.log",
                   L"\\Program Files\\Contoso Backup\\cbkcore.dll",
                   L"\\Program Files\\Contoso Backup\\cbkext.dll",
                   L"\\Program Files\\Contoso Backup\\cbkview.exe",
                   L"\\Program Files\\Contoso Backup\\readme.txt",
                   L"\\Windows\\Start Menu\\Programs\\Contoso Backup.lnk"}));
  const wxTreeItemId registry = dialog.FindChild(root, L"Registry");
  EXPECT_EQ(ChildTexts(dialog, registry),
            (Texts{L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER", L"HKEY_LOCAL_MACHINE"}));
  // The Files group has only seven entries, so the count takes in other groups as well.
  EXPECT_EQ(dialog.CountText(), L"13 item(s) found");

  const wxTreeItemId exe = dialog.FindChild(files, L"\\Program Files\\Contoso Backup\\backup.exe");
  const wxTreeItemId dll = dialog.FindChild(files, L"\\Program Files\\Contoso Backup\\cbkcore.dll");
  const wxTreeItemId gone = dialog.FindChild(files, L"\\Program Files\\Contoso Backup\\backup.log");
  // An item can have two pictures: an image index and a bitmap stored with it. The program file
  // has only the index, while the DLL, the root and the registry entry have a stored bitmap.
  EXPECT_EQ(tree.GetItemImage(exe), static_cast<int>(ce::SystemIcon::Application));
  EXPECT_EQ(tree.GetItemImage(gone), 2);
  EXPECT_FALSE(tree.StoredIcon(exe).IsOk());
  EXPECT_TRUE(SamePixels(tree.StoredIcon(dll), ui::SharedSmallImages()->GetBitmap(0)));
  // The path below the root key is a single item, not a level for each part, so two lookups reach
  // it.
  const wxTreeItemId key = dialog.FindChild(dialog.FindChild(registry, L"HKEY_CURRENT_USER"),
                                            L"Software\\Contoso\\Backup\\Settings");
  ASSERT_TRUE(key.IsOk());
  EXPECT_TRUE(SamePixels(tree.StoredIcon(key), ui::SharedSmallImages()->GetBitmap(8)));

  // Properties only for a file under its group.
  EXPECT_FALSE(dialog.PropertiesEnabled());
  // The selection moves from a file to a group, a registry entry and a shared file. Only the two
  // files enable the command, which shows that it depends on the kind of item and not on there
  // being a selection.
  tree.SelectItem(exe);
  EXPECT_TRUE(dialog.PropertiesEnabled());
  tree.SelectItem(files);
  EXPECT_FALSE(dialog.PropertiesEnabled());
  dialog.OnPropertiesLink();  // a group has nothing to show
  tree.SelectItem(key);
  EXPECT_FALSE(dialog.PropertiesEnabled());
  // Files outside the Files group count too.
  tree.SelectItem(
      dialog.FindChild(dialog.FindChild(root, L"Shared Files"), L"\\Windows\\cbkshare.dll"));
  EXPECT_TRUE(dialog.PropertiesEnabled());

  // The three calls below act on this selection, so it has to be set back to the program file
  // first.
  tree.SelectItem(exe);
  class ExpectSheet : public wxExpectModalBase<CFilePropertySheet, ExpectSheet> {
   protected:
    int OnInvoked(CFilePropertySheet* sheet) const override {
      // The sheet shows the bare name, without the folders that the tree item's text carries.
      EXPECT_EQ(sheet->GeneralPage()->ControlText(1022), L"backup.exe");
      return wxID_OK;
    }
  };
  // The link, the activation and the context menu must each open the sheet for the same file.
  wxTEST_DIALOG(dialog.OnPropertiesLink(), ExpectSheet());
  wxTEST_DIALOG(dialog.OnActivated(), ExpectSheet());
  wxTEST_DIALOG(dialog.OnContextCommand(CInstalledFilesDlg::kMenuProperties), ExpectSheet());
}

TEST_F(InstalledSoftwarePageTest, InstalledFilesStopAtTheBlankLineAndWithoutALog) {
  ASSERT_NE(Open(), nullptr);
  // Opening the page has already shown a box for the missing log; dropping it lets the later
  // checks count only what these dialogs show.
  m_boxes.shown.clear();
  CInstalledFilesDlg cards(m_frame, L"Tailspin Cards & Games");
  cards.InitFiles();
  const wxTreeItemId root = cards.Tree()->GetRootItem();
  EXPECT_EQ(ChildTexts(cards, cards.FindChild(root, L"Files")),
            (Texts{L"\\Program Files\\Tailspin\\Cards\\cards.dat",
                   L"\\Program Files\\Tailspin\\Cards\\scores.dat"}));
  const wxTreeItemId registry = cards.FindChild(root, L"Registry");
  // The angle brackets stay as they are in the tree; the report test expects this same entry
  // escaped in HTML.
  EXPECT_EQ(ChildTexts(cards, cards.FindChild(registry, L"HKEY_CURRENT_USER")),
            (Texts{L"Software\\Tailspin\\Cards <Beta>"}));
  EXPECT_EQ(cards.CountText(), L"5 item(s) found");

  CInstalledFilesDlg weather(m_frame, L"Wide World Weather");
  weather.InitFiles();
  EXPECT_EQ(weather.CountText(), L"3 item(s) found");  // the cut-short record is not counted
  // Neither the blank line nor the cut-short record is treated as an error.
  EXPECT_TRUE(m_boxes.shown.empty());

  CInstalledFilesDlg gone(m_frame, L"Litware Voice Notes");
  gone.InitFiles();
  // GetCount includes the root, so 1 means that nothing was added below it.
  EXPECT_EQ(gone.Tree()->GetCount(), 1u);
  EXPECT_EQ(gone.Tree()->GetItemText(gone.Tree()->GetRootItem()), "Litware Voice Notes");
  // Without a log the count stays blank instead of reading "0 item(s) found".
  EXPECT_EQ(gone.CountText(), L"");
  ASSERT_EQ(m_boxes.shown.size(), 1u);
  EXPECT_EQ(m_boxes.shown[0].caption, L"Error");
}

TEST_F(InstalledSoftwarePageTest, RemoveProgramsOpensItsApplet) {
  ASSERT_NE(Open(), nullptr);
  // Drops earlier requests so that the one found below can only come from the tap.
  m_device->Shell().ClearRequests();
  auto* link =
      dynamic_cast<CLinkLabel*>(m_page->Control(CInstalledSoftwarePage::kRemoveProgramsId));
  ASSERT_NE(link, nullptr);
  // Tapping the label itself, instead of calling the page's handler, also tests that the link is
  // connected to its command.
  link->SimulateTap();
  Pump();
  const auto requests = m_device->Shell().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].file, L"\\windows\\ctlpnl.exe");
  // The number after the comma tells the control panel host which applet of the .cpl file to open.
  EXPECT_EQ(requests[0].parameters, L"\\windows\\cplmain.cpl,10");
}

// Compares the page's saved report byte for byte with the batch report of the same device, for
// both formats and both answers. Cancel comes first and must leave no file.
TEST_F(InstalledSoftwarePageTest, SaveAsksForTheDetailsAndWritesWhatTheBatchWrites) {
  ASSERT_NE(Open(), nullptr);
  const ModuleDescriptor& module = InstalledSoftwareModule();
  std::filesystem::create_directories(m_dir / "device" / "fs" / "Reports");
  m_boxes.shown.clear();
  // The sink gives this answer to every box, so it is set before each save. Cancel makes
  // SaveReport return false.
  m_boxes.answer = IDCANCEL;
  std::wstring title;
  EXPECT_FALSE(m_page->SaveReport(kInstalledSoftware, kReportHtml, L"\\Reports\\no.htm", title));
  EXPECT_FALSE(std::filesystem::exists(m_dir / "device" / "fs" / "Reports" / "no.htm"));
  ASSERT_EQ(m_boxes.shown.size(), 1u);
  EXPECT_EQ(m_boxes.shown[0].text, L"Would you like to save detailed information?");
  EXPECT_EQ(m_boxes.shown[0].caption, L"Korvane");
  EXPECT_EQ(m_boxes.shown[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);

  for (int format : {kReportHtml, kReportXml}) {
    // The four passes write short.htm, detailed.htm, short.xml and detailed.xml; Yes selects the
    // detailed report and No the module's ordinary one.
    for (int answer : {IDNO, IDYES}) {
      m_boxes.answer = answer;
      const std::string name = std::string(answer == IDYES ? "detailed" : "short") +
                               (format == kReportXml ? ".xml" : ".htm");
      // Emptied so that each pass proves SaveReport sets the title, not that an earlier pass did.
      title.clear();
      ASSERT_TRUE(m_page->SaveReport(kInstalledSoftware, format,
                                     L"\\Reports\\" + ce::Utf8ToWide(name), title));
      EXPECT_EQ(title, L"Installed Software");
      const std::string saved = DeviceFileBytes("Reports/" + name);
      const std::string batch = ReportFileBytes(
          BatchReportText(answer == IDYES ? InstalledSoftwareDetailedReport() : module.report,
                          m_device->Image(), format, L""));
      // Puts the fixture's device back in place once the batch text is built, so the next save
      // runs on it whatever the batch run left installed.
      m_device->Install();
      EXPECT_EQ(saved, batch) << name;
    }
  }
  const std::string detailed = DeviceFileBytes("Reports/detailed.htm");
  // '&' and '<' in names and registry paths must be written as entities, or the page would read
  // them as markup.
  EXPECT_NE(detailed.find("<td>Tailspin Cards &amp; Games</td>"), std::string::npos);
  EXPECT_NE(detailed.find("Software\\Tailspin\\Cards &lt;Beta&gt;"), std::string::npos);
  // A program without a log has no details to list, so the detailed report leaves it out while the
  // short one keeps it.
  EXPECT_EQ(detailed.find("Litware"), std::string::npos);
  EXPECT_NE(DeviceFileBytes("Reports/short.htm").find("Litware Voice Notes"), std::string::npos);
}

}  // namespace
}  // namespace korvane::test
