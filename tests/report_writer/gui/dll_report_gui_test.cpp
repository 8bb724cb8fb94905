// The DLL's report saved through the frame's Save command and written by
// korvane-report from the same sample image: the same bytes.
#include "platform/filesystem.h"
// (first: the file-system header names ::stat, which <sys/stat.h> also
// declares as a function)

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <sstream>

#include "../report_test_support.h"
#include "common/module_ids.h"
#include "common/settings_store.h"
#include "platform/atomic_file.h"
#include "platform/device_image.h"
#include "platform/registry.h"
#include "report/report_writer.h"
#include "report/save_report_dlg.h"
#include "resources/command_ids.h"
#include "sample/sample_image.h"
#include "shell/batch_report.h"
#include "shell/main_frame.h"
#include "shell/module_host.h"
#include "shell/suite_device.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

using test::RecordingSink;
using test::TempFolder;

// Handles queued events and idle work without entering the main loop. Four rounds are made because
// handling one event can queue another.
void Pump() {
  for (int i = 0; i < 4; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
}

// wxTEST_DIALOG calls OnInvoked in place of showing the Save dialog. It fills the controls as a
// user would and returns the button that ends the dialog.
class FillSave : public wxExpectModalBase<CSaveReportDlg, FillSave> {
 public:
  FillSave(const char* name, int format, bool redact = false)
      : m_name(name), m_nFormat(format), m_bRedact(redact) {}

 protected:
  int OnInvoked(CSaveReportDlg* d) const override {
    // The cast gives null both for a missing control and for one of another type. Either way the
    // failure is recorded and the dialog cancelled, so the test goes on instead of waiting for
    // input.
    auto* name = dynamic_cast<wxTextCtrl*>(d->Control(1027));
    auto* types = dynamic_cast<wxComboBox*>(d->Control(1029));
    if (!name || !types) {
      ADD_FAILURE() << "the Save dialog lacks its name box or type list";
      return wxID_CANCEL;
    }
    name->SetValue(m_name);
    // The format constant serves as the index in the type list, so the two must stay in step.
    // Setting the selection from code sends no event, which is why OnTypeChanged is called by
    // hand.
    types->SetSelection(m_nFormat);
    d->OnTypeChanged();
    auto* redact = dynamic_cast<wxCheckBox*>(d->Control(1057));
    if (!redact) {
      ADD_FAILURE() << "the Save dialog lacks its personal-data box";
      return wxID_CANCEL;
    }
    redact->SetValue(m_bRedact);
    // Accept decides the outcome: when it returns false the dialog ends as cancelled.
    return d->Accept() ? wxID_OK : wxID_CANCEL;
  }

 private:
  // Only the pointer is kept, so the name must outlive the dialog; the tests pass string literals.
  const char* m_name;
  int m_nFormat;
  bool m_bRedact;
};

class DllReportGuiTest : public ::testing::Test {
 protected:
  // Order matters here: the device is installed and its name set before the window exists, the
  // settings are stored before the DLL page is shown, and the fonts are made before the frame that
  // uses them.
  void SetUp() override {
    m_image = m_tmp.Path() / "image";
    std::string error;
    ASSERT_TRUE(kvgen::WriteSampleImage(m_image, {}, &error)) << error;
    m_suite = SuiteDevice::Open(m_image, &error);
    ASSERT_TRUE(m_suite) << error;
    m_suite->Install();
    SetDeviceName(ReadDeviceName(m_suite->Registry()));
    // The owner's column order and hide-ROM choice, on disk for the batch run.
    SettingsStore store(m_suite->Registry());
    ce::RegKey key = store.OpenSettingsKey(true);
    store.WriteString(key, L"dc", L"503");
    store.WriteDword(key, L"hr4", 1);
    // The batch run opens the image from its folder by itself, so settings that stayed in this
    // registry's memory would not reach it.
    ASSERT_EQ(m_suite->Registry().Flush(), ce::ERROR_SUCCESS);

    ui::SetDisplayScale(1.0);
    ui::CreateSharedFonts();
    m_frame = new CMainFrame();
    m_frame->Show();
    m_frame->Host()->ShowModule(kDlls);
    Pump();
  }
  void TearDown() override {
    // TearDown also runs after SetUp stopped at a failed ASSERT, when there may be no frame yet.
    if (m_frame) {
      // Closing a frame only schedules its deletion, so the events are pumped before the fonts and
      // the device it may still use are released.
      m_frame->Close(true);
      Pump();
    }
    ui::ReleaseSharedFonts();
    m_suite.reset();
  }
  // Makes the same report through the command line entry point. The output goes beside the image
  // folder, not into it, so the device's files stay as they were.
  std::string Batch(const char* format) {
    const auto out = m_tmp.Path() / "batch.out";
    std::ostringstream sout, serr;
    EXPECT_EQ(RunBatchReport({"--device", m_image.string(), "--module", "dll", "--format", format,
                              "-o", out.string()},
                             nullptr, sout, serr),
              0)
        << serr.str();
    std::string bytes;
    EXPECT_EQ(ce::ReadWholeFile(out, bytes), 0);
    return bytes;
  }
  // The dialog is given a bare file name, and the report is then expected in the device's \My
  // Documents folder, which is this folder on the host.
  std::string Saved(const char* name) {
    std::string bytes;
    EXPECT_EQ(ce::ReadWholeFile(m_image / "fs/My Documents" / name, bytes), 0) << name;
    return bytes;
  }

  TempFolder m_tmp;
  std::filesystem::path m_image;
  std::unique_ptr<SuiteDevice> m_suite;
  CMainFrame* m_frame = nullptr;
};

TEST_F(DllReportGuiTest, SaveCommandAndBatchProgramWriteTheSameBytes) {
  EXPECT_EQ(DefaultReportFileName(), L"Dll.htm");
  RecordingSink sink;
  { wxTEST_DIALOG(m_frame->Host()->HandleCommand(cmd::kSave), FillSave("Dll.htm", kReportHtml)); }
  { wxTEST_DIALOG(m_frame->Host()->HandleCommand(cmd::kSave), FillSave("Dll", kReportXml)); }
  const std::string html = Saved("Dll.htm");
  // The name was typed as "Dll", so the extension came from the chosen type.
  const std::string xml = Saved("Dll.xml");
  EXPECT_EQ(Batch("html"), html);
  EXPECT_EQ(Batch("xml"), xml);
  // The stored order and option were applied: Size, Name, Version; no ROM
  // libraries (coredll.dll is one on the sample device).
  EXPECT_NE(html.find("<th>Size</th>\r\n<th>Name</th>\r\n<th>Version</th>\r\n</thead>"),
            std::string::npos);
  EXPECT_NE(xml.find("<row size=\""), std::string::npos);
  // The search covers the whole file: a ROM library must not appear in any row.
  EXPECT_EQ(xml.find("coredll.dll"), std::string::npos);
  EXPECT_NE(html.find("<title>" + ce::WideToUtf8(DeviceName()) + " - DLL's</title>"),
            std::string::npos);
}

TEST_F(DllReportGuiTest, SaveHidesPersonalDataWhenTheBoxIsTicked) {
  m_frame->Host()->ShowModule(kSystemInfo);
  Pump();
  RecordingSink sink;
  // Each format is saved twice, plain and with the box ticked. The plain file proves that the
  // values are in this report at all; without it, their absence from the other would mean nothing.
  for (int format : {kReportHtml, kReportXml}) {
    const char* plain = format == kReportHtml ? "plain.htm" : "plain.xml";
    const char* hidden = format == kReportHtml ? "hidden.htm" : "hidden.xml";
    { wxTEST_DIALOG(m_frame->Host()->HandleCommand(cmd::kSave), FillSave(plain, format)); }
    { wxTEST_DIALOG(m_frame->Host()->HandleCommand(cmd::kSave), FillSave(hidden, format, true)); }
    const std::string shown = Saved(plain);
    const std::string redacted = Saved(hidden);
    // The sample owner and her e-mail address.
    EXPECT_NE(shown.find("Mara Halden"), std::string::npos) << plain;
    EXPECT_NE(shown.find("mara@haldensurveys.example"), std::string::npos) << plain;
    EXPECT_EQ(redacted.find("Mara Halden"), std::string::npos) << hidden;
    EXPECT_EQ(redacted.find("mara@haldensurveys.example"), std::string::npos) << hidden;
    EXPECT_NE(redacted.find("redacted-owner-1"), std::string::npos) << hidden;
    // The device's name in the heading or XML root holds her surname too.
    EXPECT_NE(shown.find("Halden_PPC"), std::string::npos) << plain;
    // The search is for the surname alone, so it also covers the device's name and any other text
    // that contains it.
    EXPECT_EQ(redacted.find("Halden"), std::string::npos) << hidden;
    EXPECT_NE(redacted.find("redacted-device-1"), std::string::npos) << hidden;
  }
}

}  // namespace
}  // namespace korvane
