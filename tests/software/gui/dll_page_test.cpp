// The DLL's page in the real frame: opening it, sorting, the column order,
// Properties, Delete and the report.
#include "modules/software/dll_page.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/testing.h>

#include "common/module_ids.h"
#include "common/settings_store.h"
#include "common/suite_services.h"
#include "framework/column_customize_dlg.h"
#include "framework/option_dialog.h"
#include "framework/virtual_list_ctrl.h"
#include "modules/software/file_general_page.h"
#include "modules/software/file_property_sheet.h"
#include "modules/software/file_users_page.h"
#include "modules/software/file_version_page.h"
#include "modules/software/software_modules.h"
#include "pixels.h"
#include "platform/atomic_file.h"
#include "platform/current_device.h"
#include "platform/device_image.h"
#include "platform/text.h"
#include "report/report_writer.h"
#include "resources/command_ids.h"
#include "sample/pe_writer.h"
#include "shell/batch_report.h"
#include "shell/module_list.h"
#include "software_gui.h"
#include "ui/shared_resources.h"

namespace korvane::test {
namespace {

using Names = std::vector<std::wstring>;

// Builds a real library file in memory with one version string table. Description and version
// differ from file to file; the company is fixed, and the Properties test expects it as the
// vendor.
std::vector<std::uint8_t> Library(const std::wstring& description, const std::wstring& version) {
  kvgen::VersionResource v;
  kvgen::VersionStringTable table;
  table.strings = {
      {L"CompanyName", L"Brellwick"}, {L"FileDescription", description}, {L"FileVersion", version}};
  // The strings sit in a table, the table in a version resource and the resource in the recipe,
  // from which BuildPe makes the bytes.
  v.string_tables = {table};
  kvgen::PeRecipe recipe;
  recipe.versions = {v};
  return kvgen::BuildPe(recipe);
}

class DllPageTest : public SoftwareFrameTest {
 protected:
  void WriteFiles() override {
    Write("Windows/coredll.dll", Library(L"Core Library", L"4.20"));
    Write("Windows/zlib.dll", Library(L"Compression", L"1.1"));
    // 300 bytes of value 1 are not a valid library, so this file has a name, a place and a size
    // but no version data. The tests use it as the plain case.
    Write("small.dll", std::vector<std::uint8_t>(300, 1));
  }
  // Null for a missing page or one of another class, which the tests assert.
  CDllPage* OpenDlls() {
    m_host->ShowModule(kDlls);
    Pump();
    return dynamic_cast<CDllPage*>(m_host->PageOf(kDlls));
  }
  // Reads the shown texts from the model, top row first, by the column's present position.
  static Names Column(const CDllPage& page, int column) {
    Names out;
    for (std::size_t r = 0; r < page.Model().RowCount(); ++r)
      out.push_back(page.Model().CellText(r, static_cast<std::size_t>(column)));
    return out;
  }
};

TEST_F(DllPageTest, OpensWithEveryLibraryAndItsVersionData) {
  CDllPage* page = OpenDlls();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->IsLoaded());
  // Walk order: the file in the root comes before the two in \Windows.
  EXPECT_EQ(Column(*page, 0), (Names{L"small.dll", L"coredll.dll", L"zlib.dll"}));
  EXPECT_EQ(Column(*page, 1), (Names{L"\\", L"\\Windows", L"\\Windows"}));
  EXPECT_EQ(Column(*page, 2), (Names{L"", L"Core Library", L"Compression"}));
  EXPECT_EQ(page->List()->GetItemCount(), 3);
  // Asks the list control itself this time: row 1 is coredll.dll and column 3 its version.
  EXPECT_EQ(page->List()->OnGetItemText(1, 3), L"4.20");
  EXPECT_EQ(page->LabelText(CDllPage::kCountId), L"3 item(s) found");
  // Only the start is checked, because the sum depends on how many bytes the library writer
  // produces.
  EXPECT_TRUE(page->LabelText(CDllPage::kTotalId).starts_with(L"Total size: "));
  EXPECT_EQ(DefaultReportFileName(), L"Dll.htm");
  // The root folder already ends in a backslash, and the path must not get a second one.
  EXPECT_EQ(page->RowPath(0), L"\\small.dll");
}

TEST_F(DllPageTest, SortingTwiceTurnsTheOrderAround) {
  CDllPage* page = OpenDlls();
  ASSERT_NE(page, nullptr);
  // The first sort by name is ascending here, unlike on the ActiveX and Databases pages.
  page->List()->SortByColumn(0);
  EXPECT_EQ(Column(*page, 0), (Names{L"coredll.dll", L"small.dll", L"zlib.dll"}));
  EXPECT_EQ(page->List()->Header().ArrowFor(0), SortArrow::Up);
  page->List()->SortByColumn(0);
  EXPECT_EQ(Column(*page, 0), (Names{L"zlib.dll", L"small.dll", L"coredll.dll"}));
  EXPECT_EQ(page->List()->Header().ArrowFor(0), SortArrow::Down);
  page->List()->SortByColumn(5);  // another column starts ascending: smallest first
  EXPECT_EQ(Column(*page, 0).front(), L"small.dll");
}

// The Option dialog answered as the user does: "Hide files in ROM" ticked
// and written (hr4), then OK.
class HideRomInOptions : public wxExpectModalBase<COptionDialog, HideRomInOptions> {
 protected:
  // Writes the setting first and then reports OK, so that the page finds the new value when it
  // collects the rows again.
  int OnInvoked(COptionDialog*) const override {
    SettingsStore store(*SuiteRegistry());
    store.WriteDword(store.OpenSettingsKey(true), L"hr4", 1);
    return wxID_OK;
  }
};

// The options send the rows back in walk order: the arrow must not keep
// claiming the order of the last sort.
TEST_F(DllPageTest, ArrowGoesWhenOptionsCollectTheRowsAgain) {
  CDllPage* page = OpenDlls();
  ASSERT_NE(page, nullptr);
  // Two sorts end in descending order, which differs from the walk's, so a new walk can be told
  // from the old rows.
  page->List()->SortByColumn(0);
  page->List()->SortByColumn(0);
  ASSERT_EQ(page->List()->Header().ArrowFor(0), SortArrow::Down);
  ASSERT_EQ(Column(*page, 0), (Names{L"zlib.dll", L"small.dll", L"coredll.dll"}));

  wxTEST_DIALOG(page->ShowOptions(), HideRomInOptions());
  // The setting removes none of the three files, as the last check shows; it is the order that has
  // to change.
  EXPECT_NE(Column(*page, 0), (Names{L"zlib.dll", L"small.dll", L"coredll.dll"}));
  for (int c = 0; c < page->List()->GetColumnCount(); ++c)
    EXPECT_EQ(page->List()->Header().ArrowFor(c), SortArrow::None) << "column " << c;
  // The next tap on Name sorts and shows the arrow again.
  page->List()->SortByColumn(0);
  EXPECT_EQ(page->List()->Header().ArrowFor(0), SortArrow::Up);
  EXPECT_EQ(Column(*page, 0), (Names{L"coredll.dll", L"small.dll", L"zlib.dll"}));
}

TEST_F(DllPageTest, CustomizedOrderIsSavedAndRebuildsTheColumns) {
  CDllPage* page = OpenDlls();
  ASSERT_NE(page, nullptr);
  {
    // Works on the module's column set directly; the dialog is not shown, and its handlers do what
    // the buttons would.
    CColumnCustomizeDlg dialog(page->GetWindow(), DllModule().columns);
    dialog.List()->Select(5);
    Pump();
    // From position 5 up to position 0 in five steps.
    for (int i = 0; i < 5; ++i) dialog.OnMoveUp();
    dialog.OnSave();
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
  }
  page->RebuildColumns();
  std::wstring order;
  ReadColumnOrder(DllModule().columns, order);
  // Each digit is a column's number in the default order and its place in the text is the place on
  // screen: 5, Size, comes first and the others follow unchanged.
  EXPECT_EQ(order, L"501234");
  EXPECT_EQ(page->Model().ColumnTitle(0), L"Size");
  EXPECT_EQ(page->List()->GetColumnCount(), 6);
  EXPECT_EQ(page->Model().CellText(0, 1), L"small.dll");
  EXPECT_EQ(page->Model().CellText(0, 0), L"300 bytes");
}

TEST_F(DllPageTest, PropertiesShowBothTabsForALibrary) {
  CDllPage* page = OpenDlls();
  ASSERT_NE(page, nullptr);
  CFilePropertySheet sheet(page->RowPath(1), m_frame);
  // Sets up the tabs and pages, so it has to run before they are examined.
  sheet.InitSheet();
  // A file with version data gets three tabs; the plain file below gets two, without Version.
  ASSERT_EQ(sheet.Tabs()->GetPageCount(), 3u);
  EXPECT_EQ(sheet.Tabs()->GetPageText(0), "General");
  EXPECT_EQ(sheet.Tabs()->GetPageText(1), "Version");
  EXPECT_EQ(sheet.Tabs()->GetPageText(2), "Used by");
  EXPECT_EQ(sheet.GeneralPage()->ControlText(1022), L"coredll.dll");
  EXPECT_EQ(sheet.GeneralPage()->ControlText(1034), L"\\Windows");
  EXPECT_EQ(sheet.GeneralPage()->ControlText(1031), L"Application Extension");
  EXPECT_TRUE(sheet.GeneralPage()->HasIcon());
  // The large icon, drawn whole at (6, 5): ink beyond the small icon's 16 pixels.
  const int large = ui::Scaled(32);
  EXPECT_EQ(sheet.GeneralPage()->Icon().GetSize(), wxSize(large, large));
  {
    const wxSize size = sheet.GeneralPage()->GetClientSize();
    wxBitmap bmp(size.x, size.y);
    {
      // The inner block ends the memory DC before the bitmap is converted; a bitmap still selected
      // into a DC should not be read.
      wxMemoryDC dc(bmp);
      sheet.GeneralPage()->PaintTo(dc);
    }
    const wxImage image = bmp.ConvertToImage();
    const wxPoint at(ui::Scaled(6), ui::Scaled(5));
    const wxColour white = *wxWHITE;
    // Unscaled, the icon covers x 6 to 37 and a small one would end at 21. This looks at x 24 to
    // 37, where only a large icon can leave ink.
    EXPECT_GT(
        test::InkedPixels(image, wxRect(at.x + large / 2 + 2, at.y, large / 2 - 2, large), white),
        0);
    // From x 39 on, unscaled, there must be nothing: the icon is neither larger nor shifted to the
    // right.
    EXPECT_EQ(test::InkedPixels(image, wxRect(at.x + large + 1, at.y, 20, large), white), 0);
    // The strip left of the icon must be empty too, so the ink found above starts no earlier than
    // x 6.
    EXPECT_EQ(test::InkedPixels(image, wxRect(0, 0, at.x, at.y + large), white), 0);
  }
  CFileVersionPage* version = sheet.VersionPage();
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->ControlText(1018), L"4.20");
  EXPECT_EQ(version->ControlText(1019), L"Core Library");
  // The first name is selected and its value shown.
  EXPECT_EQ(version->Names()->GetSelection(), 0);
  EXPECT_EQ(version->Names()->GetString(0), "CompanyName");
  EXPECT_EQ(version->ControlText(CFileVersionPage::kValueId), L"Brellwick");
  ASSERT_NE(sheet.UsersPage(), nullptr);
  // The vendor is the CompanyName string that Library puts into the file.
  EXPECT_EQ(sheet.UsersPage()->ControlText(CFileUsersPage::kVendorId), L"Brellwick");
  // Compares the list with the search result and leaves open how many users there are.
  EXPECT_EQ(sheet.UsersPage()->List()->GetItemCount(),
            static_cast<int>(sheet.UsersPage()->Users().users.size()));

  CFilePropertySheet plain(page->RowPath(0), m_frame);
  plain.InitSheet();
  EXPECT_EQ(plain.Tabs()->GetPageCount(), 2u);
  // Null and not an empty page when the file has no version data, so callers have to check it.
  EXPECT_EQ(plain.VersionPage(), nullptr);
  ASSERT_NE(plain.UsersPage(), nullptr);
  EXPECT_EQ(plain.UsersPage()->ControlText(CFileUsersPage::kVendorId), L"(none)");
  EXPECT_EQ(plain.UsersPage()->ControlText(CFileUsersPage::kCountId),
            L"Nothing on the device uses this file.");
  EXPECT_EQ(plain.GeneralPage()->ControlText(1034), L"\\");
  // The size stands there twice; below 1 KB the short form is in bytes as well.
  EXPECT_EQ(plain.GeneralPage()->ControlText(1028), L"300 bytes (300 bytes)");
}

TEST_F(DllPageTest, DeleteAsksThenRemovesTheFileAndRow) {
  CDllPage* page = OpenDlls();
  ASSERT_NE(page, nullptr);
  // Refused first, so that the file's survival shows the answer is respected before the same
  // command is confirmed.
  m_boxes.answer = IDNO;
  page->List()->SelectRow(2);
  Pump();
  EXPECT_TRUE(m_frame->Toolbar().IsEnabled(cmd::kProperties));
  page->OnContextCommand(CDllPage::kMenuDelete);
  EXPECT_TRUE(std::filesystem::exists(m_dir / "fs" / "Windows" / "zlib.dll"));
  m_boxes.answer = IDYES;
  page->OnContextCommand(CDllPage::kMenuDelete);
  // Two copies of the question, one for the refused attempt and one for the confirmed one.
  EXPECT_EQ(m_boxes.shown, (Names(2, L"Are you sure you want to delete this file?")));
  EXPECT_FALSE(std::filesystem::exists(m_dir / "fs" / "Windows" / "zlib.dll"));
  // The row is taken out in place, and the others keep their order.
  EXPECT_EQ(Column(*page, 0), (Names{L"small.dll", L"coredll.dll"}));
  EXPECT_EQ(page->List()->GetItemCount(), 2);
  // The label still gives the count from opening the page, while the list is down to 2.
  EXPECT_EQ(page->LabelText(CDllPage::kCountId), L"3 item(s) found");

  // A library gone behind the list's back: no window, no question (an
  // unexpected dialog fails the test).
  std::filesystem::remove(m_dir / "fs" / "Windows" / "coredll.dll");
  // Row 1 is coredll.dll, whose file has just been removed directly on the disk, not through the
  // page.
  page->List()->SelectRow(1);
  Pump();
  page->ShowProperties();
  page->OnDoubleTap(1);
  page->OnContextCommand(CDllPage::kMenuDelete);
  EXPECT_EQ(m_boxes.shown.size(), 2u);
  // Nothing was deleted through the page, so the row stays although its file is gone.
  EXPECT_EQ(page->List()->GetItemCount(), 2);
}

TEST_F(DllPageTest, ReportTakesTheDefaultTitle) {
  CDllPage* page = OpenDlls();
  ASSERT_NE(page, nullptr);
  std::filesystem::create_directories(m_dir / "fs" / "My Documents");
  std::wstring title;
  // Format 1 is XML and 0 is HTML. The empty title makes the page use and return its default.
  ASSERT_TRUE(page->SaveReport(kDlls, 1, L"\\My Documents\\Dll.xml", title));
  EXPECT_EQ(title, L"DLL's");
  std::string xml;
  ASSERT_EQ(ce::ReadWholeFile(m_dir / "fs" / "My Documents" / "Dll.xml", xml), 0);
  EXPECT_NE(xml.find("name=\"coredll.dll\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("description=\"Core Library\""), std::string::npos);
}

// The page's report and the batch program's are the same bytes.
TEST_F(DllPageTest, SavedReportsMatchTheBatchReports) {
  CDllPage* page = OpenDlls();
  ASSERT_NE(page, nullptr);
  std::filesystem::create_directories(m_dir / "fs" / "My Documents");
  const ModuleDescriptor* batch = FindModuleByCliName(L"dll");
  ASSERT_NE(batch, nullptr);
  for (int format : {0, 1}) {
    const std::wstring name = format == 0 ? L"Dll.htm" : L"Dll.xml";
    std::wstring title;
    ASSERT_TRUE(page->SaveReport(kDlls, format, L"\\My Documents\\" + name, title));
    std::string saved;
    ASSERT_EQ(ce::ReadWholeFile(m_dir / "fs" / "My Documents" / ce::WideToUtf8(name), saved), 0);
    // Deleted through the device's own file system, so the batch walk does not meet a file that
    // was not there when the page saved.
    m_suite->Image().GetFileSystem().DeleteFile(L"\\My Documents\\" + name);
    // The batch run installs its own device; the page's comes back after.
    const std::string batchBytes =
        ReportFileBytes(BatchReportText(*batch, m_suite->Image(), format, L""));
    m_suite->Install();
    EXPECT_EQ(saved, batchBytes);
  }
}

}  // namespace
}  // namespace korvane::test
