// The Media Files page on the sample device: what the search finds, the
// options dialog, Open, Properties and Delete, the column order and the
// report.
#include "modules/hardware/mediafiles_page.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/modalhook.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "common/module_ids.h"
#include "framework/column_customize_dlg.h"
#include "framework/page_messages.h"
#include "framework/virtual_list_ctrl.h"
#include "hardware_gui.h"
#include "modules/hardware/hardware_modules.h"
#include "modules/hardware/search_options_dlg.h"
#include "modules/software/file_general_page.h"
#include "modules/software/file_property_sheet.h"
#include "platform/atomic_file.h"
#include "platform/device_image.h"
#include "platform/text.h"
#include "resources/command_ids.h"
#include "xml_check.h"

namespace korvane::test {
namespace {

using Names = std::vector<std::wstring>;

// Answers every box with `answer` and keeps the texts.
class AnsweringBoxes : public MessageBoxSink {
 public:
  // Caption and type are dropped, so questions and error messages end up in the same list and
  // tests tell them apart by text and position.
  int Show(const std::wstring& text, const std::wstring&, unsigned) override {
    shown.push_back(text);
    return answer;
  }
  // No is the default, so nothing is deleted unless a test asks for it by setting IDYES.
  int answer = IDNO;
  Names shown;
};

// Runs steps on the options dialog while it is shown modally; it ends with
// the code its text buttons chose.
class DriveOptions : public wxExpectModalBase<CSearchOptionsDlg, DriveOptions> {
 public:
  // The steps must finish by calling one of the dialog's button handlers, such as OnOk or
  // OnCancel, because that sets the code handed back to the caller.
  explicit DriveOptions(std::function<void(CSearchOptionsDlg&)> steps)
      : m_steps(std::move(steps)) {}

 protected:
  // The modal hook calls this in place of the real modal loop, and the value returned here is what
  // ShowModal gives the page.
  int OnInvoked(CSearchOptionsDlg* dialog) const override {
    m_steps(*dialog);
    return dialog->GetReturnCode();
  }

 private:
  std::function<void(CSearchOptionsDlg&)> m_steps;
};

// SetValue changes a wxCheckBox without sending an event, so the dialog's handler would not run.
// The event is therefore built by hand with the id, source and value a click would give it.
void Tick(wxCheckBox* box, bool value) {
  box->SetValue(value);
  wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
  event.SetEventObject(box);
  event.SetInt(value ? 1 : 0);
  box->ProcessWindowEvent(event);
}

class MediaFilesPageTest : public HardwareFrameTest {
 protected:
  // The base class goes first because it provides the host used here. The message box sink is in
  // place before the module is shown, so a box raised while the page loads is caught too. A failed
  // ASSERT here keeps the test body from running with a null page.
  void SetUp() override {
    HardwareFrameTest::SetUp();
    SetMessageBoxSink(&m_answers);
    m_host->ShowModule(kMediaFiles);
    Pump();
    m_page = dynamic_cast<CMediaFilesPage*>(m_host->PageOf(kMediaFiles));
    ASSERT_NE(m_page, nullptr);
  }
  // Reads the model by field number and not by list column, so the result does not depend on the
  // order the columns are shown in.
  Names Column(int field) const {
    Names out;
    for (std::size_t r = 0; r < m_page->Model().RowCount(); ++r)
      out.push_back(m_page->Model().FieldText(r, static_cast<std::size_t>(field)));
    return out;
  }
  bool Lists(const std::wstring& name) const {
    const Names names = Column(kMediaName);
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  // Gives the first row with that name, or -1. Callers that turn the result into an index count on
  // the file being listed.
  int RowOf(const std::wstring& name) const {
    const Names names = Column(kMediaName);
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
  }
  // Pending events have to be handled before the toolbar and the commands reflect the new
  // selection.
  void Select(const std::wstring& name) {
    m_page->List()->SelectRow(RowOf(name));
    Pump();
  }
  // The requests pile up over a test, so later checks look at the next index and not at a fresh
  // list.
  std::vector<ce::ShellExecuteInfo> Requests() { return m_suite->Image().GetShell().Requests(); }
  // Reads straight from the image directory on the host, so a test sees what was really written
  // and not the page's view of it.
  std::string ReadDeviceFile(const std::string& relative) const {
    std::string bytes;
    ce::ReadWholeFile(m_dir / "fs" / relative, bytes);
    return bytes;
  }

  // Belongs to the host; the fixture only borrows it.
  CMediaFilesPage* m_page = nullptr;
  AnsweringBoxes m_answers;
};

TEST_F(MediaFilesPageTest, OpensWithWhatTheSearchReachesOnTheSample) {
  EXPECT_TRUE(m_page->IsLoaded());
  EXPECT_EQ(DefaultReportFileName(), L"MediaFiles.htm");
  // IMG_0001.JPG is found although the default pattern is written *.jpg, so matching ignores case.
  for (const wchar_t* found : {L"Beach.jpg", L"IMG_0001.JPG", L"Tom & Ann - Duet.mp3",
                               L"stwater_240_320.jpg", L"Summit Timelapse.mpeg", L"News Clip.rm"})
    EXPECT_TRUE(Lists(found)) << ce::WideToUtf8(found);
  // Below a folder with a match of the same pattern nothing is searched.
  for (const wchar_t* hidden : {L"Sunset.jpg", L"trail-map[1].jpg", L"logo[1].gif"})
    EXPECT_FALSE(Lists(hidden)) << ce::WideToUtf8(hidden);
  // Patterns in list order: all pictures before the first sound.
  EXPECT_LT(RowOf(L"welcomehead.gif"), RowOf(L"Coastline.mp3"));

  const int beach = RowOf(L"Beach.jpg");
  EXPECT_EQ(m_page->Model().FieldText(std::size_t(beach), kMediaLocation),
            L"\\My Documents\\My Pictures");
  EXPECT_EQ(m_page->Model().FieldText(std::size_t(beach), kMediaType), L"JPEG Image");
  EXPECT_EQ(m_page->Model().FieldText(std::size_t(beach), kMediaSize), L"86 KB");
  EXPECT_EQ(m_page->Model().RowImage(std::size_t(beach)), int(ce::SystemIcon::Image));
  EXPECT_EQ(m_page->Model().FieldText(std::size_t(RowOf(L"Summit Timelapse.mpeg")), kMediaSize),
            L"1.2 MB");
  // The labels are compared with texts made from the page's own count and total, so the test holds
  // if files are added to the sample.
  EXPECT_EQ(m_page->LabelText(CMediaFilesPage::kCountId),
            MediaCountText(m_page->Model().RowCount()));
  EXPECT_EQ(m_page->LabelText(CMediaFilesPage::kTotalId),
            MediaTotalText(m_page->Search()->Total()));

  // Open and Properties need a selected row, and nothing is selected after loading. Options
  // applies to the whole search and is available from the start.
  EXPECT_FALSE(m_frame->Toolbar().IsEnabled(cmd::kOpen));
  EXPECT_FALSE(m_frame->Toolbar().IsEnabled(cmd::kProperties));
  EXPECT_TRUE(m_frame->Toolbar().IsEnabled(cmd::kOptions));
  Select(L"Beach.jpg");
  EXPECT_TRUE(m_frame->Toolbar().IsEnabled(cmd::kOpen));
  EXPECT_TRUE(m_frame->Toolbar().IsEnabled(cmd::kProperties));
}

TEST_F(MediaFilesPageTest, OptionsHideRomFilesAndSetNewPatterns) {
  // Makes sure the ROM file is listed to begin with, so its absence later can be put down to the
  // option.
  ASSERT_TRUE(Lists(L"stwater_240_320.jpg"));
  // The dialog opens with the default patterns joined by semicolons. OK makes the page search
  // again at once, which is why the list is checked right after it.
  wxTEST_DIALOG(m_page->ShowOptions(), DriveOptions([](CSearchOptionsDlg& d) {
                  EXPECT_EQ(d.PatternEdit()->GetValue(),
                            "*.jpg;*.gif;*.mp3;*.avi;*.mpeg;*.mov;*.rm");
                  EXPECT_FALSE(d.VersionOnlyBox()->IsShown());
                  EXPECT_NE(d.ControlText(CSearchOptionsDlg::kDescriptionId).find(L"Media files"),
                            std::wstring::npos);
                  Tick(d.HideRomBox(), true);
                  d.OnOk();
                }));
  EXPECT_TRUE(m_page->HideRom());
  EXPECT_FALSE(Lists(L"stwater_240_320.jpg"));
  EXPECT_TRUE(Lists(L"Beach.jpg"));

  // The dialog shows the state set by the previous run. The empty part between the two semicolons
  // is dropped, and the case of *.WMA is kept as typed.
  wxTEST_DIALOG(m_page->ShowOptions(), DriveOptions([](CSearchOptionsDlg& d) {
                  EXPECT_TRUE(d.HideRomBox()->GetValue());
                  d.PatternEdit()->SetValue("*.wav;;*.WMA");
                  d.OnOk();
                }));
  EXPECT_EQ(m_page->Patterns(), (Names{L"*.wav", L"*.WMA"}));
  // The ROM sounds of \Windows stay hidden.
  EXPECT_EQ(Column(kMediaName), (Names{L"Voice Note 1.wav", L"Field Recording.wma"}));

  // Cancel keeps everything; Reset to Default then OK brings the defaults
  // back and shows ROM files again.
  wxTEST_DIALOG(m_page->ShowOptions(), DriveOptions([](CSearchOptionsDlg& d) { d.OnCancel(); }));
  // The two rows of the previous search are still there after Cancel.
  EXPECT_EQ(m_page->Model().RowCount(), 2u);
  // Reset clears the ROM box inside the dialog, and OK then carries it over to the page along with
  // the default patterns.
  wxTEST_DIALOG(m_page->ShowOptions(), DriveOptions([](CSearchOptionsDlg& d) {
                  d.OnReset();
                  EXPECT_FALSE(d.HideRomBox()->GetValue());
                  d.OnOk();
                }));
  EXPECT_FALSE(m_page->HideRom());
  EXPECT_TRUE(Lists(L"stwater_240_320.jpg"));
}

TEST_F(MediaFilesPageTest, OpenAndPropertiesOfFilesAndFolders) {
  Select(L"Beach.jpg");
  // The Open command passes the full device path, joined from the row's location and name, to the
  // shell as a single request.
  m_page->SendPageMessage(WM_PAGE_OPEN, 0, 0);
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].file, L"\\My Documents\\My Pictures\\Beach.jpg");
  // The sheet is closed by the test hook; if ShowProperties opened no sheet, the expectation would
  // fail.
  wxTEST_DIALOG(m_page->ShowProperties(), wxExpectDismissableModal<CFilePropertySheet>(wxID_OK));

  // A folder found by a pattern opens in the file explorer.
  wxTEST_DIALOG(m_page->ShowOptions(), DriveOptions([](CSearchOptionsDlg& d) {
                  d.PatternEdit()->SetValue("My Pictures");
                  d.OnOk();
                }));
  // A pattern without a wildcard matches the whole name, and folders are matched as well as files.
  ASSERT_EQ(Column(kMediaName), Names{L"My Pictures"});
  EXPECT_EQ(Column(kMediaType), Names{L"Folder"});
  // The folder becomes the parameter of the explorer program and not the file to run, unlike
  // Beach.jpg above.
  m_page->OnDoubleTap(0);
  ASSERT_EQ(Requests().size(), 2u);
  EXPECT_EQ(Requests()[1].file, L"\\windows\\fexplore.exe");
  EXPECT_EQ(Requests()[1].parameters, L"\\My Documents\\My Pictures");
}

TEST_F(MediaFilesPageTest, DeleteAsksAndKeepsTheRowUntilTheNextSearch) {
  const auto garden = m_dir / "fs" / "My Documents" / "My Pictures" / "Garden.jpg";
  Select(L"Garden.jpg");
  const std::size_t rows = m_page->Model().RowCount();
  // The first call is answered with No: the question is shown, but the file stays.
  m_page->OnContextCommand(CMediaFilesPage::kMenuDelete);
  EXPECT_TRUE(std::filesystem::exists(garden));
  m_answers.answer = IDYES;
  m_page->OnContextCommand(CMediaFilesPage::kMenuDelete);
  // Names(2, ...) builds two equal strings: one question for each call, and no error box after the
  // successful delete.
  EXPECT_EQ(m_answers.shown, Names(2, L"Are you sure you want to delete this file?"));
  EXPECT_FALSE(std::filesystem::exists(garden));
  // Deleting does not touch the list, so the row stays until a new search runs.
  EXPECT_EQ(m_page->Model().RowCount(), rows);
  EXPECT_TRUE(Lists(L"Garden.jpg"));

  // The file has gone: the menu does nothing, the Open command reports it.
  m_page->OnContextCommand(CMediaFilesPage::kMenuOpen);
  m_page->OnContextCommand(CMediaFilesPage::kMenuDelete);
  m_page->OnContextCommand(CMediaFilesPage::kMenuProperties);
  EXPECT_EQ(m_answers.shown.size(), 2u);
  EXPECT_TRUE(Requests().empty());
  // The Open command shows the third box, where the menu commands showed none for the same missing
  // file.
  m_page->SendPageMessage(WM_PAGE_OPEN, 0, 0);
  EXPECT_EQ(m_answers.shown.size(), 3u);

  // A ROM file is refused with the system's error.
  Select(L"stwater_240_320.jpg");
  m_page->OnContextCommand(CMediaFilesPage::kMenuDelete);
  // Boxes four and five: the question, still answered with Yes, and then the error at index 4.
  ASSERT_EQ(m_answers.shown.size(), 5u);
  EXPECT_EQ(m_answers.shown[4], L"Access is denied.\r\n");

  // Only Garden.jpg has gone from the list, so the new search finds one row fewer; the refused ROM
  // file is still counted.
  m_page->Refresh(true);
  EXPECT_FALSE(Lists(L"Garden.jpg"));
  EXPECT_EQ(m_page->Model().RowCount(), rows - 1);
}

TEST_F(MediaFilesPageTest, ColumnsInTheStoredOrderAndSorting) {
  {
    // The dialog lives in its own block and is gone before the page rebuilds its columns from the
    // saved order.
    CColumnCustomizeDlg dialog(m_page->GetWindow(), MediaFilesModule().columns);
    dialog.List()->Select(4);
    Pump();
    // Four moves take Modified from index 4 to 0 and push the other columns down by one, so Size
    // goes from 3 to 4.
    for (int i = 0; i < 4; ++i) dialog.OnMoveUp();
    dialog.OnSave();
    ASSERT_EQ(dialog.GetReturnCode(), wxID_OK);
  }
  m_page->RebuildColumns();
  EXPECT_EQ(m_page->Model().ColumnTitle(0), L"Modified");
  EXPECT_EQ(m_page->List()->GetColumnCount(), 5);

  // Size is list column 4 now: smallest first, then the other way round.
  m_page->List()->SortByColumn(4);
  EXPECT_EQ(m_page->Model().FieldText(0, kMediaName), L"Logo.gif");
  m_page->List()->SortByColumn(4);
  EXPECT_EQ(m_page->Model().FieldText(0, kMediaName), L"Summit Timelapse.mpeg");
}

TEST_F(MediaFilesPageTest, ReportsStayWellFormedWithMarkupInNames) {
  std::wstring title;
  // Format 1 writes XML and 0 writes HTML. The page fills in the title passed to it empty, which
  // is why it is cleared again before the second report.
  ASSERT_TRUE(m_page->SaveReport(kMediaFiles, 1, L"\\My Documents\\media.xml", title));
  EXPECT_EQ(title, L"Media Files");
  const std::string xml = ReadDeviceFile("My Documents/media.xml");
  EXPECT_NE(xml.find("name=\"Tom &amp; Ann - Duet.mp3\""), std::string::npos) << xml;
  // Each byte becomes one wide character without any decoding, which is enough to check the
  // markup.
  EXPECT_EQ(XmlProblem(std::wstring(xml.begin(), xml.end())), "");
  EXPECT_NE(xml.find("<mediafiles "), std::string::npos);

  title.clear();
  ASSERT_TRUE(m_page->SaveReport(kMediaFiles, 0, L"\\My Documents\\media.htm", title));
  const std::string html = ReadDeviceFile("My Documents/media.htm");
  EXPECT_NE(html.find("Tom &amp; Ann - Duet.mp3"), std::string::npos);
  // The escaped form alone would not rule out a second, raw copy of the name elsewhere in the
  // page, so that is checked as well.
  EXPECT_EQ(html.find("Tom & Ann"), std::string::npos);
}

}  // namespace
}  // namespace korvane::test
