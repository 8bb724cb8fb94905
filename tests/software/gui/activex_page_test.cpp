// The Registered ActiveX Controls page in the real frame on the sample
// device: the controls with their icons, sorting, Properties, the column
// order and widths, and the report.
#include "modules/software/activex_page.h"

#include <gtest/gtest.h>
#include <wx/testing.h>

#include <set>

#include "common/module_ids.h"
#include "common/settings_store.h"
#include "common/suite_services.h"
#include "framework/column_customize_dlg.h"
#include "framework/column_set.h"
#include "framework/icon_list_ctrl.h"
#include "modules/software/file_general_page.h"
#include "modules/software/file_property_sheet.h"
#include "modules/software/software_modules.h"
#include "platform/atomic_file.h"
#include "platform/text.h"
#include "report/report_writer.h"
#include "resources/command_ids.h"
#include "sample/sample_image.h"
#include "shell/batch_report.h"
#include "shell/module_list.h"
#include "software_gui.h"

namespace korvane::test {
namespace {

using Names = std::vector<std::wstring>;

// The sample handheld in place of the fixture's small image.
class ActiveXPageTest : public SoftwareFrameTest {
 protected:
  // Empties the directory before the sample goes in, so nothing of the fixture's own image mixes
  // with it. The ASSERT ends only this function when the writer fails; the text in error says why.
  void WriteFiles() override {
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
      std::filesystem::remove_all(entry.path());
    std::string error;
    ASSERT_TRUE(kvgen::WriteSampleImage(m_dir, {}, &error)) << error;
  }
  // The cast gives null both for no page and for a page of another class, so the tests assert the
  // result before they use it.
  CActiveXPage* Open() {
    m_host->ShowModule(kActiveX);
    Pump();
    return dynamic_cast<CActiveXPage*>(m_host->PageOf(kActiveX));
  }
  // Reads the model, not the list control, so the result is the present row order. The index is a
  // position in the present column order: once Size has been moved to the front, the names are
  // column 1.
  static Names Column(const CActiveXPage& page, int column) {
    Names out;
    for (std::size_t r = 0; r < page.Model().RowCount(); ++r)
      out.push_back(page.Model().CellText(r, static_cast<std::size_t>(column)));
    return out;
  }
  // Compares the record's name and not a cell, so it works under any column order and sort. A
  // missing name records a failure without stopping the test, and the caller goes on with -1.
  static int RowOf(const CActiveXPage& page, const std::wstring& name) {
    for (std::size_t r = 0; r < page.Model().RowCount(); ++r)
      if (const auto* record = page.Model().RecordAt(r); record && record->name == name)
        return static_cast<int>(r);
    ADD_FAILURE() << "no row " << ce::WideToUtf8(name);
    return -1;
  }
  // Takes a path below "fs", the directory that holds the device's files: \My
  // Documents\ActiveX.xml is "My Documents/ActiveX.xml" here. A failed read is recorded and the
  // test goes on.
  std::string DeviceFile(const std::string& relative) const {
    std::string bytes;
    EXPECT_EQ(ce::ReadWholeFile(m_dir / "fs" / relative, bytes), 0) << relative;
    return bytes;
  }
};

TEST_F(ActiveXPageTest, OpensWithEveryNamedControlAndItsIcon) {
  CActiveXPage* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->IsLoaded());
  EXPECT_EQ(DefaultReportFileName(), L"ActiveX.htm");
  // Named controls only, in the registry's order; plain classes and the
  // control without a name are not listed.
  EXPECT_EQ(Column(*page, 0),
            (Names{L"HTML Document Control", L"Fabrikam Chart Control", L"Fabrikam Grid Control",
                   L"Contoso Backup Status", L"Windows Media Player", L"Microsoft Web Browser",
                   L"alpha Ticker Control", L"Trail Map View", L"Zeta Signature Pad"}));
  EXPECT_EQ(page->List()->GetItemCount(), 9);
  EXPECT_EQ(page->LabelText(CActiveXPage::kCountId), L"9 item(s) found");
  // Only the wording is checked here; the number itself is compared with the sum of the rows
  // further down.
  EXPECT_EQ(page->LabelText(CActiveXPage::kTotalId), ActiveXTotalText(page->TotalSize()));

  const auto& model = page->Model();
  const auto& wmp =
      *model.RecordAt(static_cast<std::size_t>(RowOf(*page, L"Windows Media Player")));
  EXPECT_EQ(wmp.location, L"\\Windows\\wmp.dll");  // registered by its bare name
  EXPECT_GT(wmp.size, 0u);
  const auto* pad = model.RecordAt(static_cast<std::size_t>(RowOf(*page, L"Zeta Signature Pad")));
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->location, L"\\Windows\\sigpad.ocx");
  // The control has a registered server whose file is not on the device. It keeps its row and its
  // location and adds nothing to the total.
  EXPECT_EQ(pad->size, 0u);
  std::uint32_t total = 0;
  for (std::size_t r = 0; r < model.RowCount(); ++r) {
    const auto* record = model.RecordAt(r);
    ASSERT_NE(record, nullptr) << r;
    total += record->size;
  }
  EXPECT_EQ(page->TotalSize(), total);

  // Servers with an icon resource show it, by index and by resource id;
  // the rest show the default icon 0.
  std::set<int> icons;
  for (const wchar_t* name : {L"Microsoft Web Browser", L"Windows Media Player",
                              L"Fabrikam Chart Control", L"alpha Ticker Control"}) {
    // 0 is the default icon, so a value above 0 is an icon added for this server. It must also
    // stay below the image count to be a valid index.
    const int image = page->List()->OnGetItemImage(RowOf(*page, name));
    EXPECT_GT(image, 0) << ce::WideToUtf8(name);
    EXPECT_LT(image, page->List()->RowImages()->GetImageCount());
    icons.insert(image);
  }
  // The set drops duplicates: a size of 4 proves that the four controls have four different images
  // and do not share one.
  EXPECT_EQ(icons.size(), 4u);
  for (const wchar_t* name : {L"HTML Document Control", L"Fabrikam Grid Control",
                              L"Contoso Backup Status", L"Trail Map View", L"Zeta Signature Pad"})
    EXPECT_EQ(page->List()->OnGetItemImage(RowOf(*page, name)), 0) << ce::WideToUtf8(name);
  // A refresh starts the image list again: the same icons, no more.
  const int images = page->List()->RowImages()->GetImageCount();
  page->Refresh(true);
  EXPECT_EQ(page->List()->RowImages()->GetImageCount(), images);
}

TEST_F(ActiveXPageTest, FirstTapOnTheFirstColumnSortsDescending) {
  CActiveXPage* page = Open();
  ASSERT_NE(page, nullptr);
  // The first sort of column 0 goes descending on this page although the rows were not in name
  // order before. Other columns start ascending, as column 5 does below, and the DLL page starts
  // ascending even on column 0.
  page->List()->SortByColumn(0);
  EXPECT_EQ(page->List()->Header().ArrowFor(0), SortArrow::Down);
  Names names = Column(*page, 0);
  // Compared by character code: 'a' is 97 and 'Z' is 90, so "alpha" ranks above "Zeta" and leads
  // when descending.
  EXPECT_EQ(names.front(), L"alpha Ticker Control");  // small letters above capitals
  EXPECT_EQ(names.back(), L"Contoso Backup Status");
  page->List()->SortByColumn(0);
  names = Column(*page, 0);
  EXPECT_EQ(names.front(), L"Contoso Backup Status");
  // Nine rows, so this is row 7, the last of the names with a capital.
  EXPECT_EQ(names[names.size() - 2], L"Zeta Signature Pad");
  EXPECT_EQ(names.back(), L"alpha Ticker Control");
  // The icons go with their rows.
  EXPECT_GT(page->List()->OnGetItemImage(static_cast<long>(names.size() - 1)), 0);

  // By size, smallest first; the two empty ones by name.
  page->List()->SortByColumn(5);
  names = Column(*page, 0);
  EXPECT_EQ(names[0], L"Contoso Backup Status");
  EXPECT_EQ(names[1], L"Zeta Signature Pad");

  // Refresh drops the sort altogether: no arrow, the registry's order, and the next sort of column
  // 0 starts descending again.
  page->Refresh(true);
  EXPECT_EQ(page->List()->Header().ArrowFor(5), SortArrow::None);
  EXPECT_EQ(Column(*page, 0).front(), L"HTML Document Control");
  page->List()->SortByColumn(0);
  EXPECT_EQ(Column(*page, 0).front(), L"alpha Ticker Control");
}

// Runs on the Properties window while it is shown and notes the file.
class NoteProperties : public wxExpectModalBase<CFilePropertySheet, NoteProperties> {
 public:
  explicit NoteProperties(std::wstring* shown) : m_pShown(shown) {}

 protected:
  // The method is const and the object a temporary inside the wxTEST_DIALOG call, so the text
  // leaves through the pointer and the string must outlive that call. The returned wxID_OK stands
  // for the user's answer to the modal window.
  int OnInvoked(CFilePropertySheet* sheet) const override {
    *m_pShown =
        sheet->GeneralPage()->ControlText(1034) + L"|" + sheet->GeneralPage()->ControlText(1022);
    return wxID_OK;
  }

 private:
  std::wstring* m_pShown;
};

TEST_F(ActiveXPageTest, PropertiesOpenTheServerFileWhenItIsThere) {
  CActiveXPage* page = Open();
  ASSERT_NE(page, nullptr);
  // Nothing is selected yet. Properties needs a row and stays visible but disabled; Customize
  // works without one.
  EXPECT_FALSE(m_frame->Toolbar().IsEnabled(cmd::kProperties));
  EXPECT_TRUE(m_frame->Toolbar().IsVisible(cmd::kProperties));
  EXPECT_TRUE(m_frame->Toolbar().IsEnabled(cmd::kCustomize));
  page->List()->SelectRow(RowOf(*page, L"Windows Media Player"));
  Pump();
  EXPECT_TRUE(m_frame->Toolbar().IsEnabled(cmd::kProperties));
  std::wstring shown;
  wxTEST_DIALOG(page->ShowProperties(), NoteProperties(&shown));
  EXPECT_EQ(shown, L"\\Windows|wmp.dll");
  // Cleared so that the second check cannot pass on the text left by the first window.
  shown.clear();
  wxTEST_DIALOG(page->OnContextCommand(CActiveXPage::kMenuProperties), NoteProperties(&shown));
  EXPECT_EQ(shown, L"\\Windows|wmp.dll");

  // No server, or a server that is not there: no window (an unexpected
  // dialog fails the test).
  for (const wchar_t* name : {L"Contoso Backup Status", L"Zeta Signature Pad"}) {
    // The row can be selected in both cases; it is the two ways of opening the window that have to
    // decline.
    page->List()->SelectRow(RowOf(*page, name));
    Pump();
    page->ShowProperties();
    page->OnDoubleTap(RowOf(*page, name));
  }
}

TEST_F(ActiveXPageTest, CustomizedOrderAndWidthsAreKept) {
  CActiveXPage* page = Open();
  ASSERT_NE(page, nullptr);
  {
    // The dialog is driven through its handlers without being shown, and the block destroys it
    // before the page rebuilds its columns.
    CColumnCustomizeDlg dialog(page->GetWindow(), ActiveXModule().columns);
    dialog.List()->Select(5);
    Pump();
    // Five steps take the entry from position 5 to position 0; the other five keep their order and
    // move down by one.
    for (int i = 0; i < 5; ++i) dialog.OnMoveUp();
    dialog.OnSave();
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
  }
  page->RebuildColumns();
  EXPECT_EQ(page->Model().ColumnTitle(0), L"Size");
  EXPECT_EQ(page->List()->GetColumnCount(), 6);
  EXPECT_EQ(page->Model().CellText(0, 1), L"HTML Document Control");

  // Six different widths, so a swapped or shifted column would show in the stored text. They
  // belong to the positions on screen, where Size is now first.
  page->List()->SetColumnWidths({41, 42, 43, 44, 45, 46});
  m_host->ShowLauncher();
  Pump();
  // The old pointer must not be used from here on. With the page gone, the widths seen after the
  // next Open can only come from the settings.
  EXPECT_EQ(m_host->PageOf(kActiveX), nullptr);  // not a cached page
  SettingsStore store(*SuiteRegistry());
  std::wstring widths;
  EXPECT_TRUE(store.ReadString({}, SettingsStore::PathValueName(L"acw"), widths));
  // The stored text has a semicolon after the last width too.
  EXPECT_EQ(widths, L"41;42;43;44;45;46;");
  page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->List()->ColumnWidths(), (std::vector<int>{41, 42, 43, 44, 45, 46}));
}

// Shown again with stored widths for only some columns, the others are
// sized to their contents as on the first show.
TEST_F(ActiveXPageTest, StoredWidthsOfSomeColumnsLeaveTheOthersSizedToTheirContents) {
  CActiveXPage* page = Open();
  ASSERT_NE(page, nullptr);
  // A copy, because the page goes away before the widths are compared.
  const std::vector<int> sized = page->List()->ColumnWidths();
  ASSERT_EQ(sized.size(), 6u);
  m_host->ShowLauncher();
  Pump();
  // Must come after the page has been left: leaving writes the page's own widths under the same
  // value and would replace this text. It has two widths for six columns and no closing semicolon.
  SettingsStore(*SuiteRegistry()).WriteString({}, SettingsStore::PathValueName(L"acw"), L"41;42");
  page = Open();
  ASSERT_NE(page, nullptr);
  std::vector<int> expected = sized;
  expected[0] = 41;
  expected[1] = 42;
  EXPECT_EQ(page->List()->ColumnWidths(), expected);
}

TEST_F(ActiveXPageTest, ReportTakesTheDefaultTitleAndMatchesTheBatchReport) {
  CActiveXPage* page = Open();
  ASSERT_NE(page, nullptr);
  page->List()->SortByColumn(0);  // the report follows the list's order
  std::filesystem::create_directories(m_dir / "fs" / "My Documents");
  const ModuleDescriptor* batch = FindModuleByCliName(L"activex");
  ASSERT_NE(batch, nullptr);
  // Compares addresses: the command line name leads to the very descriptor the page uses, so the
  // reports compared below come from one definition.
  EXPECT_EQ(batch, &ActiveXModule());

  std::wstring title;
  // The title goes in empty; the page fills in its default and hands it back.
  ASSERT_TRUE(page->SaveReport(kActiveX, kReportXml, L"\\My Documents\\ActiveX.xml", title));
  EXPECT_EQ(title, L"Registered ActiveX Control");
  const std::string xml = DeviceFile("My Documents/ActiveX.xml");
  // Compares positions instead of just searching for the text: the expected row has to start where
  // the first row starts, so finding it further down is not enough. It leads because the list was
  // sorted descending.
  EXPECT_EQ(xml.find("<row name=\"alpha Ticker Control\" progid=\"Northwind.Ticker.1\" "
                     "classid=\"{9E1B7C40-55D3-4F0A-8C6E-2B7D1A9F4E05}\" "
                     "location=\"\\Program Files\\Northwind\\Ledger\\nwtick.ocx\" "
                     "version=\"1.5\" size=\"16 KB\"/>"),
            xml.find("<row "))
      << xml;

  // Back in walk order, the page writes what korvane-report writes.
  page->Refresh(true);
  for (int format : {kReportHtml, kReportXml}) {
    // The previous round left the default title in it; each format is to start without one.
    title.clear();
    ASSERT_TRUE(page->SaveReport(kActiveX, format, L"\\My Documents\\same.txt", title));
    const std::string saved = DeviceFile("My Documents/same.txt");
    // Removed so that the next format cannot read the bytes of this one.
    m_suite->Image().GetFileSystem().DeleteFile(L"\\My Documents\\same.txt");
    const std::string batchBytes =
        ReportFileBytes(BatchReportText(*batch, m_suite->Image(), format, L""));
    // The batch run leaves a device of its own installed; the suite's must be back before the next
    // SaveReport.
    m_suite->Install();
    EXPECT_EQ(saved, batchBytes);
  }
}

}  // namespace
}  // namespace korvane::test
