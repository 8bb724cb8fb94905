/*
 * Puts the main frame up over a temporary device image for a GUI test and takes it down again.
 * SetUp writes the base files, lets the derived test add its own, and then opens the suite, the
 * fonts and the frame, in that order. TearDown closes the frame first and drops the suite last.
 */
#include "software_gui.h"

#include <fstream>

#include "ui/shared_resources.h"

namespace korvane::test {

void Pump() {
  for (int i = 0; i < 4; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
  wxYield();
  wxTheApp->ProcessPendingEvents();
}

void SoftwareFrameTest::Write(const std::string& rel, const std::vector<std::uint8_t>& bytes) {
  const auto host = m_dir / "fs" / rel;
  std::filesystem::create_directories(host.parent_path());
  std::ofstream(host, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void SoftwareFrameTest::SetUp() {
  std::filesystem::create_directories(m_dir / "fs");
  std::ofstream(m_dir / "registry.reg")
      << "Windows Registry Editor Version 5.00\r\n\r\n"
         "[HKEY_LOCAL_MACHINE\\Ident]\r\n\"Name\"=\"Pocket_PC\"\r\n\r\n"
         "[HKEY_CURRENT_USER\\Software]\r\n";
  std::ofstream(m_dir / "device.json") << "{}\n";
  WriteFiles();
  std::string error;
  m_suite = SuiteDevice::Open(m_dir, &error);
  ASSERT_TRUE(m_suite) << error;
  m_suite->Install();  // also the current device the pages read
  SetMessageBoxSink(&m_boxes);
  ui::SetDisplayScale(1.0);
  ui::CreateSharedFonts();
  m_frame = new CMainFrame();
  m_host = m_frame->Host();
  m_frame->Show();
  Pump();
}

void SoftwareFrameTest::TearDown() {
  // TearDown also runs when the assertion in SetUp has failed, and then there is no frame to
  // close.
  if (m_frame) {
    m_frame->Close(true);
    // wx deletes a closed top-level window later, from idle processing, so this lets it go while
    // the fonts and the suite still exist.
    Pump();
  }
  SetMessageBoxSink(nullptr);
  ui::ReleaseSharedFonts();
  m_suite.reset();
}

}  // namespace korvane::test
