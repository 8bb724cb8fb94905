/*
 * Sets up a fresh sample device and main frame for each GUI test and drives the Task Manager tree
 * through them. SetUp leaves m_page null and Open fills it, so the tree helpers need Open first.
 * Steps that change the window pump events before they return.
 */
#include "taskman_gui.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "common/module_ids.h"
#include "platform/atomic_file.h"
#include "sample/sample_image.h"
#include "ui/shared_resources.h"

namespace korvane::test {

// Handling one event can queue another, hence several rounds; wxYield then dispatches native
// messages, and the last call takes what those posted.
void Pump() {
  for (int i = 0; i < 4; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
  wxYield();
  wxTheApp->ProcessPendingEvents();
}

void TaskManagerPageTest::SetUp() {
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

void TaskManagerPageTest::TearDown() {
  if (m_frame) {
    // wxWidgets destroys a closed frame later, from idle processing, so it is pumped away while
    // the message sink, fonts and device still exist.
    m_frame->Close(true);
    Pump();
  }
  SetMessageBoxSink(nullptr);
  ui::ReleaseSharedFonts();
  m_device.reset();
}

CTaskManagerPage* TaskManagerPageTest::Open() {
  m_host->ShowModule(kTaskManager);
  Pump();
  m_page = dynamic_cast<CTaskManagerPage*>(m_host->PageOf(kTaskManager));
  return m_page;
}

std::vector<std::wstring> TaskManagerPageTest::ChildTexts(const wxTreeItemId& item) const {
  std::vector<std::wstring> texts;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = Tree().GetFirstChild(item, cookie); child.IsOk();
       child = Tree().GetNextChild(item, cookie))
    texts.push_back(Tree().GetItemText(child).ToStdWstring());
  return texts;
}

void TaskManagerPageTest::Select(const wxTreeItemId& item) {
  Tree().SelectItem(item);
  Pump();
}

std::string TaskManagerPageTest::DeviceFileBytes(const std::string& relative) const {
  std::string bytes;
  EXPECT_EQ(ce::ReadWholeFile(m_dir / "device" / "fs" / relative, bytes), 0) << relative;
  return bytes;
}

}  // namespace korvane::test
