/*
 * Gives each test its own main frame on a sample device image written to a temporary folder. SetUp
 * puts the device, memory source, message sink and fonts in place before the frame is built, and
 * TearDown closes the frame before taking them away. Command and CloseFrame both finish with Pump,
 * so their effects are visible on return.
 */
#include "gui_support.h"

#include "modules/system/memory_source.h"
#include "sample/sample_image.h"
#include "ui/id_map.h"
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

void FrameTest::SetUp() {
  std::string error;
  const auto image = m_dir / "device";
  ASSERT_TRUE(kvgen::WriteSampleImage(image, {}, &error)) << error;
  m_device = SuiteDevice::Open(image, &error);
  ASSERT_TRUE(m_device) << error;
  m_device->Install();
  SetMemorySource([this] { return m_memory; });
  SetMessageBoxSink(&m_boxes);
  ui::SetDisplayScale(m_scale);
  ui::CreateSharedFonts();
  m_frame = new CMainFrame();
  m_host = m_frame->Host();
  m_frame->Show();
  Pump();
}

void FrameTest::TearDown() {
  // Null when SetUp stopped at an assertion or the test has already called CloseFrame.
  if (m_frame) CloseFrame();
  for (auto& [module, factory] : m_replaced) ReplacePageFactory(module, std::move(factory));
  m_replaced.clear();
  SetMemorySource(nullptr);
  SetMessageBoxSink(nullptr);
  ui::ReleaseSharedFonts();
  ui::ReleaseSharedImages();
  ui::SetDisplayScale(1.0);
  m_device.reset();
}

void FrameTest::CloseFrame() {
  m_frame->Close(true);
  // wx destroys a closed frame later, so events must run before the device goes.
  Pump();
  m_frame = nullptr;
  m_host = nullptr;
}

void FrameTest::UseCountingPage(int moduleId, bool setsLoaded) {
  m_replaced.emplace_back(moduleId, ReplacePageFactory(moduleId, [setsLoaded] {
                            return std::make_unique<CountingPage>(setsLoaded);
                          }));
}

CountingPage* FrameTest::Counting(int moduleId) const {
  return dynamic_cast<CountingPage*>(m_host->PageOf(moduleId));
}

void FrameTest::Command(int suiteCommand) {
  wxCommandEvent event(wxEVT_MENU, ui::WxId(suiteCommand));
  event.SetEventObject(m_frame);
  m_frame->ProcessWindowEvent(event);
  Pump();
}

}  // namespace korvane::test
