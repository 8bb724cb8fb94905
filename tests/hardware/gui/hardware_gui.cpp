/*
 * Generates the sample handheld once per suite and gives each test its own copy, opened as the
 * device with the main frame over it. SetUp installs the device, message sink and fonts before it
 * creates the frame. TearDown goes the other way, closing the frame before it lets them go.
 */
#include "hardware_gui.h"

#include "report/report_writer.h"
#include "sample/sample_image.h"
#include "ui/shared_resources.h"

namespace korvane::test {

namespace fs = std::filesystem;

std::unique_ptr<kvtest::TempDir> HardwareFrameTest::s_sampleDir;
fs::path HardwareFrameTest::s_sample;

void Pump() {
  // Several rounds, as a handler run in one may queue work for the next.
  for (int i = 0; i < 4; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
  wxYield();
  wxTheApp->ProcessPendingEvents();
}

void HardwareFrameTest::SetUpTestSuite() {
  s_sampleDir = std::make_unique<kvtest::TempDir>("korvane-hardware-gui");
  s_sample = *s_sampleDir / "device";
  std::string error;
  ASSERT_TRUE(kvgen::WriteSampleImage(s_sample, {}, &error)) << error;
}

void HardwareFrameTest::TearDownTestSuite() { s_sampleDir.reset(); }

void HardwareFrameTest::SetUp() {
  fs::copy(s_sample, m_dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::string error;
  m_suite = SuiteDevice::Open(m_dir, &error);
  ASSERT_TRUE(m_suite) << error;
  m_suite->Install();
  SetDeviceName(ReadDeviceName(m_suite->Registry()));
  SetMessageBoxSink(&m_boxes);
  ui::SetDisplayScale(1.0);
  ui::CreateSharedFonts();
  m_frame = new CMainFrame();
  m_host = m_frame->Host();
  m_frame->Show();
  Pump();
}

void HardwareFrameTest::TearDown() {
  if (m_frame) {
    // Forced, so no handler can veto it. The toolkit deletes the frame later, hence the pump.
    m_frame->Close(true);
    Pump();
  }
  SetMessageBoxSink(nullptr);
  ui::ReleaseSharedFonts();
  m_suite.reset();
}

}  // namespace korvane::test
