/*
 * Runs the real main frame over a sample device written afresh for each test. SetUp installs the
 * device, the box sink, the display scale and the fonts before it creates the frame, and TearDown
 * closes the frame before it takes them away. Open must succeed before the row helpers are used,
 * since they go through m_page unchecked. Steps that post events are followed by Pump, so a test
 * sees their results at once.
 */
#include "instsoftware_gui.h"

#include <fstream>
#include <iterator>

#include "common/module_ids.h"
#include "framework/virtual_list_ctrl.h"
#include "platform/atomic_file.h"
#include "resources/command_ids.h"
#include "sample/sample_image.h"
#include "ui/shared_resources.h"

namespace korvane::test {

void Pump() {
  // Handling one event can queue others, hence several rounds rather than one.
  for (int i = 0; i < 4; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
  wxYield();
  wxTheApp->ProcessPendingEvents();
}

void InstalledSoftwarePageTest::SetUp() {
  std::string error;
  ASSERT_TRUE(kvgen::WriteSampleImage(m_dir / "device", {}, &error)) << error;
  m_device = SuiteDevice::Open(m_dir / "device", &error);
  ASSERT_TRUE(m_device) << error;
  m_device->Install();
  SetMessageBoxSink(&m_boxes);
  ui::SetDisplayScale(1.0);
  ui::CreateSharedFonts();
  m_frame = new CMainFrame();
  m_host = m_frame->Host();
  m_frame->Show();
  Pump();
}

void InstalledSoftwarePageTest::TearDown() {
  if (m_frame) {
    // wxWidgets puts off deleting a closed top-level window until idle time; the Pump lets that
    // happen while the device and fonts still exist.
    m_frame->Close(true);
    Pump();
  }
  SetMessageBoxSink(nullptr);
  ui::ReleaseSharedFonts();
  m_device.reset();
}

CInstalledSoftwarePage* InstalledSoftwarePageTest::Open() {
  m_host->ShowModule(kInstalledSoftware);
  Pump();
  m_page = dynamic_cast<CInstalledSoftwarePage*>(m_host->PageOf(kInstalledSoftware));
  return m_page;
}

std::vector<std::wstring> InstalledSoftwarePageTest::RowNames() const {
  std::vector<std::wstring> names;
  for (std::size_t row = 0; row < m_page->Model().RowCount(); ++row)
    names.push_back(m_page->List()->OnGetItemText(static_cast<long>(row), 0).ToStdWstring());
  return names;
}

void InstalledSoftwarePageTest::SelectProgram(const std::wstring& name) {
  for (std::size_t row = 0; row < m_page->Model().RowCount(); ++row) {
    if (m_page->RowName(static_cast<int>(row)) != name) continue;
    m_page->List()->SelectRow(static_cast<int>(row));
    Pump();
    return;
  }
  ADD_FAILURE() << "no row for the program";
}

std::string InstalledSoftwarePageTest::DeviceFileBytes(const std::string& relative) const {
  std::string bytes;
  ce::ReadWholeFile(m_dir / "device" / "fs" / relative, bytes);
  return bytes;
}

}  // namespace korvane::test
