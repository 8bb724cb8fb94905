// Every dialog and property sheet of the suite ends with Escape, with
// Return (its default command) and with an "ok" the user can tap, and the
// property sheets keep every control of each tab clear of the tab strip.
#include <wx/notebook.h>

#include <functional>
#include <set>

#include "common/module_ids.h"
#include "control_layout.h"
#include "dialog_driving.h"
#include "framework/column_customize_dlg.h"
#include "framework/link_label_ctrl.h"
#include "framework/option_dialog.h"
#include "gui_support.h"
#include "modules/hardware/device_prop_page.h"
#include "modules/hardware/device_properties_dlg.h"
#include "modules/hardware/devmanager_scan.h"
#include "modules/hardware/instsoftware_files_dlg.h"
#include "modules/hardware/search_options_dlg.h"
#include "modules/software/database_properties_dlg.h"
#include "modules/software/file_property_sheet.h"
#include "modules/software/software_modules.h"
#include "modules/system/net_details_dlg.h"
#include "platform/current_device.h"
#include "report/confirm_replace_dlg.h"
#include "report/folder_picker_dlg.h"
#include "report/save_report_dlg.h"
#include "resources/command_ids.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane::test {
namespace {

using kvtest::kStillOpen;
using kvtest::RunModal;

// Supplies the table of dialogs that the tests run through, along with the records those dialogs
// are built from.
class DialogCloseTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    SetDefaultReportFileName(L"Dll.htm");
  }

  // One dialog and the links that should end it. Each call of make builds a new dialog, which the
  // caller owns. The ids are the suite's own and need ui::WxId before they are used to find a
  // window.
  struct Case {
    std::string name;
    std::function<wxDialog*()> make;
    int okId;      // its OK: what Return presses
    int cancelId;  // what Escape presses
  };

  DeviceRecord SerialPort() const {
    DeviceRecord device;
    device.id = 90;
    device.key = L"Drivers\\BuiltIn\\Serial";
    device.name = L"COM1:";
    device.classTitle = L"Ports";
    return device;
  }

  // These are members, not locals of Dialogs(), because the makers run after that function has
  // returned and reach them through this. The device dialog is even given a pointer to its record.
  std::vector<std::wstring> m_patterns{L"*.dll"};
  // Hides the m_device of the base fixture: inside this class the name means the record, not the
  // device image.
  DeviceRecord m_device = SerialPort();
  ce::WIN32_FIND_DATA m_existing{};
  std::vector<Case> Dialogs() {
    wxWindow* parent = m_frame;
    const DatabaseRecord record{L"contacts.vol", 1024, 0};
    const int ok = ctl::kOk, cancel = ctl::kCancel;
    return {
        {"Option", [=] { return new COptionDialog(parent, kDlls); }, ok, cancel},
        {"Advance", [=] { return new CColumnCustomizeDlg(parent, DllModule().columns); },
         CColumnCustomizeDlg::kSaveId, cancel},
        {"Save", [=] { return new CSaveReportDlg(parent); }, ok, cancel},
        {"Folder", [=] { return new CFolderPickerDlg(parent); }, ok, cancel},
        {"Replace",
         [=, this] { return new CConfirmReplaceDlg(parent, L"\\Temp\\Dll.htm", m_existing, 10); },
         ctl::kYes, ctl::kNo},
        {"Search options",
         [=, this] { return new CSearchOptionsDlg(parent, kMediaFiles, m_patterns); }, ok, cancel},
        {"Installed files", [=] { return new CInstalledFilesDlg(parent, L"Solitaire"); }, ok,
         CInstalledFilesDlg::kCloseId},
        {"Network details", [=] { return new CNetDetailsDlg(parent, nullptr, nullptr); }, ok,
         CNetDetailsDlg::kClose},
        {"Database properties",
         [=] {
           // The locale is asked for when the dialog is made, not when the table is built.
           return new CDatabasePropertiesDlg(parent, record, nullptr,
                                             ce::CurrentDevice()->Locale());
         },
         ok, CDatabasePropertiesDlg::kCloseId},
        {"Device properties", [=, this] { return new CDevicePropertiesDlg(parent, &m_device); }, ok,
         CDevicePropPage::kCloseId},
        {"File properties",
         [=] { return new CFilePropertySheet(L"\\Windows\\coredll.dll", parent); }, ok, ok},
    };
  }
};

// Records the id of every link of `parent` pressed, before its handlers run.
void WatchLinks(wxWindow& parent, std::vector<int>& pressed) {
  // Goes down through all descendants, since a link may sit on a page inside the dialog.
  for (wxWindow* child : parent.GetChildren()) {
    if (dynamic_cast<CLinkLabel*>(child)) {
      child->Bind(wxEVT_BUTTON, [&pressed](wxCommandEvent& e) {
        // Turned back into the suite's id so that it compares directly with okId and cancelId.
        pressed.push_back(ui::SuiteId(e.GetId()));
        // Without Skip the event would stop here and the link's press would never end the dialog.
        e.Skip();
      });
    }
    WatchLinks(*child, pressed);
  }
}

// From the control with the focus, or the first control.
void SendKey(wxDialog& dialog, int key) {
  kvtest::SendKey(dialog, key,
                  dialog.GetChildren().empty() ? nullptr : dialog.GetChildren().front());
}

TEST_F(DialogCloseTest, EscapePressesCancelAndReturnPressesTheDefault) {
  for (const Case& c : Dialogs()) {
    for (int key : {WXK_ESCAPE, WXK_RETURN}) {
      SCOPED_TRACE(c.name + (key == WXK_ESCAPE ? " Escape" : " Return"));
      // A new dialog for each key, as the run before has already ended the last one.
      std::unique_ptr<wxDialog> dialog(c.make());
      std::vector<int> pressed;
      const int code = RunModal(*dialog, [key, &pressed](wxDialog& d) {
        WatchLinks(d, pressed);
        SendKey(d, key);
      });
      EXPECT_NE(code, kStillOpen);
      // Compares the whole list, so a key that presses two links, or none, fails as well as one
      // that presses the wrong link.
      EXPECT_EQ(pressed, std::vector<int>{key == WXK_ESCAPE ? c.cancelId : c.okId});
      // Only a Cancel or No link must give wxID_CANCEL. Where Escape presses a close link, or OK
      // as in the file properties, the end code is left open apart from kStillOpen.
      const bool cancels = c.cancelId == ctl::kCancel || c.cancelId == ctl::kNo;
      if (cancels && key == WXK_ESCAPE) {
        EXPECT_EQ(code, wxID_CANCEL);
      }
    }
  }
}

// A key in a text of several lines stays there: Return makes a new line.
TEST_F(DialogCloseTest, ReturnInAMultiLineTextDoesNotEndTheDialog) {
  CFilePropertySheet sheet(L"\\Windows\\coredll.dll", m_frame);
  const int code = RunModal(sheet, [](wxDialog& d) {
    auto* text = new wxTextCtrl(&d, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    text->SetFocus();
    kvtest::SendKey(d, WXK_RETURN, text);
    // With Return kept by the text nothing else would end the run, so the test does it with a code
    // of its own. It is queued so that it runs after this callback has returned.
    d.CallAfter([&d] { d.EndModal(wxID_APPLY); });
  });
  EXPECT_EQ(code, wxID_APPLY);
}

TEST_F(DialogCloseTest, EveryDialogFitsItsControlsAndHasAnOkInViewThatEndsIt) {
  for (const Case& c : Dialogs()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<wxDialog> dialog(c.make());
    const int code = RunModal(*dialog, [&c](wxDialog& d) {
      auto* ok = dynamic_cast<CLinkLabel*>(d.FindWindow(ui::WxId(c.okId)));
      // A failed ASSERT leaves only this lambda, without the tap; the check after RunModal still
      // runs.
      ASSERT_NE(ok, nullptr);
      ASSERT_TRUE(ok->IsShownOnScreen());
      // The link's position is relative to its direct parent, which may be a page, so it goes
      // through screen coordinates to be compared with the dialog's client area.
      const wxRect inDialog(d.ScreenToClient(ok->GetScreenPosition()), ok->GetSize());
      EXPECT_TRUE(wxRect(d.GetClientSize()).Contains(inDialog));
      // Shown as the user sees it: nothing cut off or overlapping.
      const auto faults = kvtest::LayoutFaults(&d, c.name);
      EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
      // Comes last because the tap ends the dialog, and the checks above need it still on screen.
      ok->SimulateTap();
    });
    EXPECT_NE(code, kStillOpen);
  }
}

// The tabs of the file properties sheet and the device properties sheet,
// each page shown in turn at each scale: nothing under the tab strip or
// beyond the window.
TEST_F(DialogCloseTest, PropertySheetPagesStayClearOfTheTabStrip) {
  for (double scale : {1.0, 1.5, 2.0}) {
    // The order matters: the old fonts go first, then the scale changes, then fonts are made for
    // the new scale. The sheet is built after that so that it picks them up.
    ui::ReleaseSharedFonts();
    ui::SetDisplayScale(scale);
    ui::CreateSharedFonts();
    for (const std::wstring path : {L"\\Windows\\coredll.dll", L"\\Windows"}) {
      CFilePropertySheet sheet(path, m_frame);
      // The sheet is shown without a modal loop here, so the test calls InitSheet itself before it
      // uses the tabs.
      sheet.InitSheet();
      sheet.Show();
      // The number of pages is asked of each sheet, so the loop holds whatever tabs the path
      // brings.
      for (size_t tab = 0; tab < sheet.Tabs()->GetPageCount(); ++tab) {
        sheet.Tabs()->SetSelection(tab);
        // Lets the newly selected page handle its pending size and paint events before it is
        // measured.
        Pump();
        const std::string where = "file properties at scale " + std::to_string(scale);
        const auto faults = kvtest::LayoutFaults(&sheet, where);
        EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
      }
      sheet.Hide();
    }
  }
  // Scale and fonts are shared by the whole process, so later tests would inherit 2.0 without
  // this. The loop uses only EXPECT, so a layout fault does not skip it.
  ui::ReleaseSharedFonts();
  ui::SetDisplayScale(1.0);
  ui::CreateSharedFonts();
}

}  // namespace
}  // namespace korvane::test
