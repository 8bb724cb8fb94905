/*
 * Installs a device and its name for the suite, and replaces the main frame with one built on that
 * device.
 */
#include "shell/frame_switch_wx.h"

#include <wx/app.h>

#include "report/report_writer.h"
#include "shell/main_frame.h"
#include "shell/suite_device.h"

namespace korvane {

void InstallSuiteDevice(SuiteDevice& device) {
  device.Install();
  CreateDeviceNameKey(device.Registry());
  SetDeviceName(ReadDeviceName(device.Registry()));
}

CMainFrame* ReopenFrameOn(SuiteDevice& device) {
  // Passing true means a close handler cannot veto it.
  if (CMainFrame* old = CMainFrame::Main()) old->Close(true);
  InstallSuiteDevice(device);
  auto* frame = new CMainFrame();
  wxTheApp->SetTopWindow(frame);
  frame->Show();
  return frame;
}

}  // namespace korvane
