// The Databases page in the real frame: the databases of the sample
// device, sorting, the two modes, the Properties dialog, the messages of a
// failing walk and the reports of both lists.
#include "modules/software/database_page.h"

#include <gtest/gtest.h>
#include <wx/radiobut.h>
#include <wx/testing.h>

#include <fstream>

#include "common/module_ids.h"
#include "common/suite_services.h"
#include "framework/virtual_list_ctrl.h"
#include "modules/software/database_properties_dlg.h"
#include "modules/software/software_modules.h"
#include "platform/atomic_file.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "report/report_writer.h"
#include "resources/command_ids.h"
#include "sample/sample_image.h"
#include "shell/batch_report.h"
#include "software_gui.h"
#include "ui/id_map.h"

namespace korvane::test {
namespace {

using Names = std::vector<std::wstring>;

// Gives the cells as shown text in the model's present order, so one call checks both the contents
// and the sort.
Names Column(const CDatabasePage& page, std::size_t column) {
  Names out;
  for (std::size_t r = 0; r < page.Model().RowCount(); ++r)
    out.push_back(page.Model().CellText(r, column));
  return out;
}

// The row number holds only until the next sort, refresh or change of mode. For a missing name the
// failure is recorded and -1 returned, and the test runs on.
int RowOf(const CDatabasePage& page, const std::wstring& name) {
  for (std::size_t r = 0; r < page.Model().RowCount(); ++r)
    if (const auto* record = page.Model().RecordAt(r); record && record->name == name)
      return static_cast<int>(r);
  ADD_FAILURE() << "no row " << ce::WideToUtf8(name);
  return -1;
}

// The sample handheld in place of the fixture's small image.
class DatabasePageTest : public SoftwareFrameTest {
 protected:
  // The fixture's files have to go first, or they would be part of the device next to the
  // sample's. If the writer fails, the ASSERT leaves this function only.
  void WriteFiles() override {
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
      std::filesystem::remove_all(entry.path());
    std::string error;
    ASSERT_TRUE(kvgen::WriteSampleImage(m_dir, {}, &error)) << error;
  }
  // Null when the host has no page for the module or one of another class; the tests assert it
  // first.
  CDatabasePage* Open() {
    m_host->ShowModule(kDatabases);
    Pump();
    return dynamic_cast<CDatabasePage*>(m_host->PageOf(kDatabases));
  }
  // A missing control counts as not checked, so only an expectation of true also proves that the
  // button is there.
  bool RadioChecked(const CDatabasePage& page, int id) const {
    auto* radio = page.ControlAs<wxRadioButton>(id);
    return radio && radio->GetValue();
  }
  // The path is relative to the device's root, which is "fs" below the test directory. An
  // unreadable file is recorded as a failure and does not stop the test.
  std::string DeviceFile(const std::string& relative) const {
    std::string bytes;
    EXPECT_EQ(ce::ReadWholeFile(m_dir / "fs" / relative, bytes), 0) << relative;
    return bytes;
  }
};

TEST_F(DatabasePageTest, OpensWithEveryDatabaseOfTheObjectStore) {
  CDatabasePage* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->IsLoaded());
  EXPECT_EQ(DefaultReportFileName(), L"Database.htm");
  EXPECT_EQ(page->Mode(), DatabaseMode::All);
  EXPECT_TRUE(RadioChecked(*page, CDatabasePage::kAllId));
  EXPECT_FALSE(RadioChecked(*page, CDatabasePage::kMountedId));
  ASSERT_EQ(page->List()->GetColumnCount(), 2);
  // These are the widths of a page whose columns nobody has changed; widths set by the user take
  // their place at the next opening.
  EXPECT_EQ(page->List()->GetColumnWidth(0), 150);
  EXPECT_EQ(page->List()->GetColumnWidth(1), 100);
  // In the object store's order.
  const Names names = Column(*page, 0);
  ASSERT_EQ(names.size(), 12u);
  EXPECT_EQ(names.front(), L"Contacts Database");
  EXPECT_EQ(names.back(), L"Expenses & Mileage");
  EXPECT_EQ(page->List()->GetItemCount(), 12);
  // Row 0 is Contacts Database with 61440 bytes: 61440 / 1024 = 60. The Properties dialog gives
  // the same size in bytes.
  EXPECT_EQ(page->Model().CellText(0, 1), L"60 KB");
  EXPECT_EQ(page->List()->OnGetItemImage(0), kDatabaseImage);
  std::uint32_t total = 0;
  for (std::size_t r = 0; r < page->Model().RowCount(); ++r) {
    const auto* record = page->Model().RecordAt(r);
    ASSERT_NE(record, nullptr) << r;
    // Adds the sizes in bytes. Adding the shown texts would not do, as they are rounded to units.
    total += record->size;
  }
  EXPECT_EQ(page->Records().totalSize, total);
  EXPECT_EQ(page->LabelText(CDatabasePage::kTotalId), DatabaseTotalText(total));
  EXPECT_EQ(page->LabelText(CDatabasePage::kCountId), L"12 item(s) found");
  EXPECT_TRUE(page->IsLabelShown(CDatabasePage::kTotalId));
  // The walk went through without a message; the failing device further down shows what one looks
  // like.
  EXPECT_TRUE(m_boxes.shown.empty());

  EXPECT_TRUE(m_frame->Toolbar().IsVisible(cmd::kProperties));
  EXPECT_TRUE(m_frame->Toolbar().IsVisible(cmd::kSave));
  EXPECT_FALSE(m_frame->Toolbar().IsEnabled(cmd::kProperties));
  // A selected row is what enables Properties; the tool was visible but disabled just before.
  page->List()->SelectRow(1);
  Pump();
  EXPECT_TRUE(m_frame->Toolbar().IsEnabled(cmd::kProperties));
  EXPECT_TRUE(page->HasContextMenu());
}

TEST_F(DatabasePageTest, TwoTapsOnNameAfterARefreshSortDescendingThenAscending) {
  CDatabasePage* page = Open();
  ASSERT_NE(page, nullptr);
  // The second round repeats the sequence on a list that has already been sorted, so nothing left
  // over from the first may change it.
  for (int round = 0; round < 2; ++round) {
    page->Refresh(true);
    page->List()->SortByColumn(0);
    // The first sort by name goes descending here, as on the ActiveX page.
    EXPECT_EQ(page->List()->Header().ArrowFor(0), SortArrow::Down);
    Names names = Column(*page, 0);
    EXPECT_EQ(names.front(), L"Tasks Database");
    EXPECT_EQ(names.back(), L"Appointments Database");
    page->List()->SortByColumn(0);
    EXPECT_EQ(page->List()->Header().ArrowFor(0), SortArrow::Up);
    names = Column(*page, 0);
    // Without regard to case: "clipboard" between "Appointments" and
    // "Contacts".
    EXPECT_EQ(names[0], L"Appointments Database");
    // By character code 'c' (99) would come after 'T' (84) and "clipboard" would be last. The
    // ActiveX page does compare that way, so the two must not share one comparison.
    EXPECT_EQ(names[1], L"clipboard");
    EXPECT_EQ(names[2], L"Contacts Database");
  }
  // Sizes as numbers; the two of 1 KB by name.
  page->List()->SortByColumn(1);
  // A column other than the first starts ascending, whatever the sort before it was.
  EXPECT_EQ(page->List()->Header().ArrowFor(1), SortArrow::Up);
  const Names names = Column(*page, 0);
  EXPECT_EQ(names[0], L"clipboard");
  EXPECT_EQ(names[1], L"DB_notify_queue");
  EXPECT_EQ(names[2], L"Speed.Dial");
  EXPECT_EQ(names.back(), L"pmailMsgs");
  // A refresh brings back the walk's order and no arrow.
  page->Refresh(true);
  EXPECT_EQ(Column(*page, 0).front(), L"Contacts Database");
  EXPECT_EQ(page->List()->Header().ArrowFor(1), SortArrow::None);
}

TEST_F(DatabasePageTest, MountedVolumesHaveNoTotalNoPropertiesAndNoMenu) {
  CDatabasePage* page = Open();
  ASSERT_NE(page, nullptr);
  // Selected first so that Properties is enabled; otherwise finding it disabled later would prove
  // nothing about the mode.
  page->List()->SelectRow(0);
  Pump();
  ASSERT_TRUE(m_frame->Toolbar().IsEnabled(cmd::kProperties));

  // The tap on the radio button, as the toolkit delivers it.
  auto* mounted = page->ControlAs<wxRadioButton>(CDatabasePage::kMountedId);
  ASSERT_NE(mounted, nullptr);
  // SetValue moves the mark but sends no event, so the command event that a real tap would bring
  // is built and processed by hand.
  mounted->SetValue(true);
  wxCommandEvent tap(wxEVT_RADIOBUTTON, mounted->GetId());
  tap.SetEventObject(mounted);
  mounted->GetEventHandler()->ProcessEvent(tap);
  Pump();
  EXPECT_EQ(page->Mode(), DatabaseMode::MountedVolumes);
  ASSERT_EQ(page->List()->GetColumnCount(), 1);
  wxListItem title;
  // GetColumn fills in only what the mask asks for; without the text flag the title would stay
  // empty.
  title.SetMask(wxLIST_MASK_TEXT);
  page->List()->GetColumn(0, title);
  EXPECT_EQ(title.GetText(), "Database Volume");
  // Stretched over the list.
  EXPECT_GE(page->List()->GetColumnWidth(0), page->List()->GetClientSize().x - 1);
  EXPECT_EQ(Column(*page, 0),
            (Names{L"\\Storage Card\\Backup\\Contacts.cdb", L"\\My Documents\\Survey.vol"}));
  EXPECT_EQ(page->List()->OnGetItemImage(0), kCdbVolumeImage);
  // The icon depends on the volume: the .cdb file has one of its own, and the .vol file shares
  // that of a database.
  EXPECT_EQ(page->List()->OnGetItemImage(1), kDatabaseImage);
  EXPECT_EQ(page->LabelText(CDatabasePage::kCountId), L"2 item(s) found");
  // The total is hidden in this mode and not shown as zero, while the count stays.
  EXPECT_FALSE(page->IsLabelShown(CDatabasePage::kTotalId));

  // A selected row is not enough here, since the mode itself rules out Properties and the menu.
  page->List()->SelectRow(1);
  Pump();
  EXPECT_FALSE(m_frame->Toolbar().IsEnabled(cmd::kProperties));
  EXPECT_FALSE(page->HasContextMenu());
  // No window for a volume (an unexpected dialog fails the test).
  page->ShowProperties();
  page->OnDoubleTap(1);
  page->OnContextCommand(CDatabasePage::kMenuProperties);

  page->SetMode(DatabaseMode::All);
  // The mode was set from code this time, so the page has to move the radio mark itself.
  EXPECT_TRUE(RadioChecked(*page, CDatabasePage::kAllId));
  EXPECT_EQ(page->List()->GetColumnCount(), 2);
  EXPECT_EQ(page->Model().RowCount(), 12u);
  EXPECT_TRUE(page->IsLabelShown(CDatabasePage::kTotalId));
  // Row 1 was selected among the volumes. That selection must not carry over, or Properties would
  // be enabled for a database nobody chose.
  EXPECT_FALSE(m_frame->Toolbar().IsEnabled(cmd::kProperties));
}

// Notes what the Properties dialog shows while it is open.
struct ShownProperties {
  // Keyed by the control id of the field.
  std::map<int, std::wstring> fields;
  std::vector<Names> rows;
  int columnCount = 0;
};

class NoteDatabaseProperties
    : public wxExpectModalBase<CDatabasePropertiesDlg, NoteDatabaseProperties> {
 public:
  explicit NoteDatabaseProperties(ShownProperties* shown) : m_pShown(shown) {}

 protected:
  // Copies the texts out, since the controls are gone once the modal call returns. Rows are
  // appended, so a ShownProperties used for a second dialog has to be emptied first. Returning
  // wxID_OK closes the window as a tap on OK would.
  int OnInvoked(CDatabasePropertiesDlg* dialog) const override {
    using D = CDatabasePropertiesDlg;
    for (int id : {D::kNameId, D::kOidId, D::kTypeId, D::kRecordsId, D::kModifiedId, D::kSizeId})
      m_pShown->fields[id] = dialog->FieldText(id);
    wxListView* list = dialog->SortOrderList();
    m_pShown->columnCount = list->GetColumnCount();
    // The outer vector holds the lines and the inner one the cells, so a check can compare the
    // whole table at once.
    for (long r = 0; r < list->GetItemCount(); ++r) {
      Names row;
      for (int c = 0; c < list->GetColumnCount(); ++c)
        row.push_back(list->GetItemText(r, c).ToStdWstring());
      m_pShown->rows.push_back(row);
    }
    return wxID_OK;
  }

 private:
  ShownProperties* m_pShown;
};

TEST_F(DatabasePageTest, PropertiesShowTheFactsAndTheSortOrders) {
  using D = CDatabasePropertiesDlg;
  CDatabasePage* page = Open();
  ASSERT_NE(page, nullptr);
  page->List()->SelectRow(RowOf(*page, L"Contacts Database"));
  Pump();
  ShownProperties shown;
  wxTEST_DIALOG(page->ShowProperties(), NoteDatabaseProperties(&shown));
  EXPECT_EQ(shown.fields[D::kNameId], L"Contacts Database");
  // The object id is shown in hexadecimal with its prefix and the type below it in decimal.
  EXPECT_EQ(shown.fields[D::kOidId], L"0x1000001");
  EXPECT_EQ(shown.fields[D::kTypeId], L"24");
  EXPECT_EQ(shown.fields[D::kRecordsId], L"148");
  EXPECT_EQ(shown.fields[D::kModifiedId], L"Thursday, May 27, 2004 6:02 PM");
  // The exact size, where the list has 60 KB for the same database.
  EXPECT_EQ(shown.fields[D::kSizeId], L"61440 bytes");
  EXPECT_EQ(shown.columnCount, 3);
  // The third column joins flags in one cell: the last line is both descending and case
  // insensitive, the two before it are only the latter.
  EXPECT_EQ(shown.rows,
            (std::vector<Names>{{L"16403", L"String", L"Case Insensitive"},
                                {L"14854", L"String", L"Case Insensitive"},
                                {L"14865", L"String", L"Descending Case Insensitive"}}));

  // The tap-and-hold menu and a double tap open the same window; an
  // untyped database without a convertible last change has those empty.
  const int clipboard = RowOf(*page, L"clipboard");
  page->List()->SelectRow(clipboard);
  Pump();
  // Without this the three sort orders of Contacts Database would still be in rows, and the check
  // for an empty table would fail.
  shown = {};
  wxTEST_DIALOG(page->OnContextCommand(CDatabasePage::kMenuProperties),
                NoteDatabaseProperties(&shown));
  EXPECT_EQ(shown.fields[D::kModifiedId], L"");
  EXPECT_TRUE(shown.rows.empty());
  shown = {};
  wxTEST_DIALOG(page->OnDoubleTap(RowOf(*page, L"DB_notify_events")),
                NoteDatabaseProperties(&shown));
  EXPECT_EQ(shown.fields[D::kTypeId], L"");
  // Sort orders without flags leave the third cell empty and still get a line.
  EXPECT_EQ(shown.rows,
            (std::vector<Names>{{L"1", L"FileTime", L""}, {L"2", L"Unspecified", L""}}));
}

TEST_F(DatabasePageTest, PropertiesCloseWithTheirTextButton) {
  CDatabasePage* page = Open();
  ASSERT_NE(page, nullptr);
  const DatabaseRecord* record = page->Model().RecordAt(0);
  ASSERT_NE(record, nullptr);
  // Built directly from the page's own record, store and locale and never shown, so the button can
  // be tested without a modal loop.
  CDatabasePropertiesDlg dialog(m_frame, *record, page->Records().store, page->Records().locale);
  // Set to something else first, so that wxID_OK afterwards can only come from the handler of the
  // button.
  dialog.SetReturnCode(wxID_CANCEL);
  // The dialog's controls carry toolkit ids; the event needs the mapped one, not the plain
  // kCloseId.
  wxCommandEvent tap(wxEVT_BUTTON, ui::WxId(CDatabasePropertiesDlg::kCloseId));
  dialog.ProcessWindowEvent(tap);
  EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
  // Column 0 holds its widest text and its title; the last one fills the list.
  wxListView* list = dialog.SortOrderList();
  int widths = 0;
  for (int c = 0; c < list->GetColumnCount(); ++c) widths += list->GetColumnWidth(c);
  // The columns together reach the list's inner width, with one pixel of slack, so no empty strip
  // is left at the right.
  EXPECT_GE(widths, list->GetClientSize().x - 1);
}

TEST_F(DatabasePageTest, SavedReportsOfBothModesMatchTheBatchReports) {
  CDatabasePage* page = Open();
  ASSERT_NE(page, nullptr);
  std::filesystem::create_directories(m_dir / "fs" / "My Documents");
  const ModuleDescriptor& module = DatabasesModule();
  // The module has two reports: the main one for the databases and this variant for the mounted
  // volumes.
  ASSERT_NE(module.reportVariant, nullptr);
  for (DatabaseMode mode : {DatabaseMode::All, DatabaseMode::MountedVolumes}) {
    page->SetMode(mode);
    // Picks the batch report that belongs to the mode: the page decides by its mode what it saves,
    // while the batch call has to be handed the report.
    const ModuleReport& report = mode == DatabaseMode::All ? module.report : *module.reportVariant;
    for (int format : {kReportHtml, kReportXml}) {
      std::wstring title;
      ASSERT_TRUE(page->SaveReport(kDatabases, format, L"\\My Documents\\db.txt", title));
      EXPECT_EQ(title, mode == DatabaseMode::All ? L"Databases" : L"Mounted Volume");
      const std::string saved = DeviceFile("My Documents/db.txt");
      // The same name is used in the four rounds; deleting it keeps one round's bytes out of the
      // next.
      m_suite->Image().GetFileSystem().DeleteFile(L"\\My Documents\\db.txt");
      const std::string batch =
          ReportFileBytes(BatchReportText(report, m_suite->Image(), format, L""));
      // Puts the suite's device back after the batch run, before the page saves again.
      m_suite->Install();
      // Two empty texts would compare equal, so the saved report must have contents as well.
      EXPECT_FALSE(saved.empty());
      EXPECT_EQ(saved, batch) << format;
    }
  }
  // The escaped name of the sample's "Expenses & Mileage".
  page->SetMode(DatabaseMode::All);
  std::wstring title;
  ASSERT_TRUE(page->SaveReport(kDatabases, kReportXml, L"\\My Documents\\db.xml", title));
  // A bare "&" in an attribute is not well-formed XML.
  EXPECT_NE(DeviceFile("My Documents/db.xml").find("name=\"Expenses &amp; Mileage\""),
            std::string::npos);
}

TEST_F(DatabasePageTest, WidthsOfTheDatabaseColumnsAreKept) {
  CDatabasePage* page = Open();
  ASSERT_NE(page, nullptr);
  // Two widths set in the mode with two columns. The mounted volumes have a single stretched
  // column, and its width must not replace them when the page is left.
  page->List()->SetColumnWidths({120, 70});
  // Leaving the page in the other mode keeps what was set in this one.
  page->SetMode(DatabaseMode::MountedVolumes);
  m_host->ShowLauncher();
  Pump();
  page = Open();
  ASSERT_NE(page, nullptr);
  // The new page opens with the databases again, hence two widths.
  EXPECT_EQ(page->List()->ColumnWidths(), (std::vector<int>{120, 70}));
}

// A handheld whose object store fails after three databases.
class DatabaseFailurePageTest : public SoftwareFrameTest {
 protected:
  // The fault lets three calls succeed and fails those after them with error 87. Four databases
  // are given so that one is left unread: 100 + 200 + 300 = 600 bytes are counted and the 400 of
  // "four" are not.
  void WriteFiles() override {
    std::ofstream(m_dir / "device.json") << R"({"databases": {"object_store": [
        {"name": "one", "size": 100}, {"name": "two", "size": 200},
        {"name": "three", "size": 300}, {"name": "four", "size": 400}]},
      "faults": {"CeOidGetInfo": {"error": 87, "after": 3}}})";
  }
};

// Keeps the captions too.
class CaptionBoxes : public MessageBoxSink {
 public:
  // Records the box and answers IDOK at once, so the walk goes on without a user.
  int Show(const std::wstring& text, const std::wstring& caption, unsigned type) override {
    shown.push_back(caption + L"|" + text);
    types.push_back(type);
    return IDOK;
  }
  std::vector<std::wstring> shown;
  std::vector<unsigned> types;
};

TEST_F(DatabaseFailurePageTest, AFailingQueryIsShownWithItsErrorNumber) {
  CaptionBoxes boxes;
  // Must be in place before the module is shown, because the walk that fails runs while the page
  // opens.
  SetMessageBoxSink(&boxes);
  m_host->ShowModule(kDatabases);
  Pump();
  auto* page = dynamic_cast<CDatabasePage*>(m_host->PageOf(kDatabases));
  ASSERT_NE(page, nullptr);
  // The whole vector is compared, so a second box for the same failure would be noticed.
  EXPECT_EQ(boxes.shown, (Names{L"Error|CeOidGetInfo failed with error (87)"}));
  EXPECT_EQ(boxes.types, (std::vector<unsigned>{MB_OK}));
  // The rows read before the failure stay.
  EXPECT_EQ(Column(*page, 0), (Names{L"one", L"two", L"three"}));
  EXPECT_EQ(page->LabelText(CDatabasePage::kTotalId), L"Total size: 600 bytes");
  EXPECT_EQ(page->LabelText(CDatabasePage::kCountId), L"3 item(s) found");
  // From now on every query fails: the next refresh stops at once.
  page->Refresh(true);
  EXPECT_EQ(boxes.shown.size(), 2u);
  // The three rows of the first walk are gone too: a refresh empties the list before it reads.
  EXPECT_EQ(page->Model().RowCount(), 0u);
  EXPECT_EQ(page->LabelText(CDatabasePage::kCountId), L"0 item(s) found");
  // The volumes are a walk of their own: none, and nothing to say.
  page->SetMode(DatabaseMode::MountedVolumes);
  EXPECT_EQ(boxes.shown.size(), 2u);
  // The fixture's sink takes over again before the local one goes out of scope.
  SetMessageBoxSink(&m_boxes);
}

}  // namespace
}  // namespace korvane::test
