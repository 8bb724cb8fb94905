// The suite's frame on the host device: the pages read the running machine,
// the File menu offers the way back to the image, refused actions are told
// once, and a long walk of the files shows its progress and can be cancelled.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/evtloop.h>
#include <wx/progdlg.h>

#include <fstream>

#include "common/module_ids.h"
#include "gui_support.h"
#include "modules/software/dll_page.h"
#include "modules/software/dll_scan.h"
#include "modules/system/taskman_page.h"
#include "platform/current_device.h"
#include "platform/device_image.h"
#include "platform/error.h"
#include "platform/host/host_options.h"
#include "resources/command_ids.h"
#include "sample/sample_image.h"
#include "shell/device_switch.h"
#include "shell/frame_switch_wx.h"
#include "shell/host_notices_wx.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"
#include "wait_until.h"

namespace korvane::test {
namespace {

class HostFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    m_device = SuiteDevice::OpenHost(false, &error);
    ASSERT_TRUE(m_device) << error;
    m_device->Install();
    SetMessageBoxSink(&m_counting);
    InstallRefusalNotice(m_counting);
    ui::SetDisplayScale(1.0);
    ui::CreateSharedFonts();
    m_frame = new CMainFrame();
    m_frame->Show();
    Pump();
  }
  void TearDown() override {
    m_frame->Close(true);
    Pump();
    RemoveRefusalNotice();
    SetMessageBoxSink(nullptr);
    ui::ReleaseSharedFonts();
    m_device.reset();
  }

  std::unique_ptr<SuiteDevice> m_device;
  RecordingMessageBoxes m_boxes;
  CountingMessageBoxSink m_counting{m_boxes};
  CMainFrame* m_frame = nullptr;
};

TEST_F(HostFrameTest, TaskManagerListsTheMachinesProcessesAndFileMenuLeadsBack) {
  m_frame->Host()->ShowModule(kTaskManager);
  Pump();
  auto* page = dynamic_cast<CTaskManagerPage*>(m_frame->Host()->PageOf(kTaskManager));
  ASSERT_NE(page, nullptr);
  bool self = false;
  for (const auto& item : page->Records().processes)
    self = self || item->process->m_dwProcessId == static_cast<ce::DWORD>(::getpid());
  EXPECT_TRUE(self);
  EXPECT_GT(page->Records().processCount, 1);
  EXPECT_EQ(SwitchDeviceLabel(), L"Device Image");
}

TEST_F(HostFrameTest, ARefusedActionIsToldOnceUnlessThePageSpoke) {
  ce::FileSystem& fs = ce::CurrentDevice()->GetFileSystem();
  // Many refusals in one event (a cache folder emptied file by file): one message.
  EXPECT_FALSE(fs.DeleteFile(L"\\etc\\hostname"));
  EXPECT_FALSE(fs.RemoveDirectory(L"\\tmp"));
  Pump();
  ASSERT_EQ(m_boxes.shown.size(), 1u);
  EXPECT_NE(m_boxes.shown[0].second.find(L"--allow-actions"), std::wstring::npos);
  // A page that reports the failure itself is not repeated.
  EXPECT_FALSE(fs.DeleteFile(L"\\etc\\hostname"));
  SuiteMessageBox(ce::SystemMessageText(ce::GetLastError()));
  Pump();
  EXPECT_EQ(m_boxes.shown.size(), 2u);
}

TEST(HostFrameSwitch, FrameMovesToTheHostAndBackToTheImage) {
  kvtest::TempDir temp("korvane-gui");
  std::string error;
  ASSERT_TRUE(kvgen::WriteSampleImage(temp / "device", {}, &error)) << error;
  auto image = SuiteDevice::Open(temp / "device", &error);
  auto host = SuiteDevice::OpenHost(false, &error);
  ASSERT_TRUE(image && host) << error;
  RecordingMessageBoxes boxes;
  SetMessageBoxSink(&boxes);
  ui::SetDisplayScale(1.0);
  ui::CreateSharedFonts();
  CMainFrame* first = ReopenFrameOn(*image);
  first->Host()->ShowModule(kTaskManager);
  Pump();

  CMainFrame* onHost = ReopenFrameOn(*host);
  Pump();  // the first frame goes now
  EXPECT_EQ(CMainFrame::Main(), onHost);
  EXPECT_EQ(ce::CurrentDevice(), &host->Image());
  EXPECT_EQ(SwitchDeviceLabel(), L"Device Image");
  onHost->Host()->ShowModule(kTaskManager);
  Pump();
  auto* page = dynamic_cast<CTaskManagerPage*>(onHost->Host()->PageOf(kTaskManager));
  ASSERT_NE(page, nullptr);
  EXPECT_GT(page->Records().processCount, 1);

  CMainFrame* back = ReopenFrameOn(*image);
  Pump();
  EXPECT_EQ(ce::CurrentDevice(), &image->Image());
  EXPECT_EQ(SwitchDeviceLabel(), L"Host Device");
  back->Close(true);
  Pump();
  SetMessageBoxSink(nullptr);
  ui::ReleaseSharedFonts();
  EXPECT_TRUE(boxes.shown.empty());
}

// Clicks Cancel in the walk's progress window as soon as it is up.
class ProgressCanceller : public wxEventFilter {
 public:
  ProgressCanceller() { wxEvtHandler::AddFilter(this); }
  ~ProgressCanceller() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    auto* dialog =
        window ? dynamic_cast<wxGenericProgressDialog*>(wxGetTopLevelParent(window)) : nullptr;
    wxWindow* cancel = dialog ? dialog->FindWindow(wxID_CANCEL) : nullptr;
    if (clicked || !cancel || !dialog->IsShown()) return Event_Skip;
    clicked = true;
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    click.SetEventObject(cancel);
    cancel->GetEventHandler()->ProcessEvent(click);
    return Event_Skip;
  }
  bool clicked = false;
};

bool ProgressWindowShown() {
  for (wxWindow* window : wxTopLevelWindows)
    if (dynamic_cast<wxGenericProgressDialog*>(window)) return true;
  return false;
}

TEST(HostWalkProgressTest, CancelEndsTheWalkWithWhatWasFoundSoFar) {
  // A library in "\" and one in each of many folders: the walk lasts past
  // the window's (shortened) delay.
  constexpr std::uint32_t kFolders = 1000;
  kvtest::TempDir temp("korvane-walk");
  std::ofstream(temp / "first.dll") << "x";
  for (std::uint32_t i = 0; i < kFolders; ++i) {
    const auto folder = temp / ("f" + std::to_string(i));
    std::filesystem::create_directory(folder);
    std::ofstream(folder / "lib.dll") << "x";
  }
  ce::HostOptions options;
  options.root = temp.Path();
  std::string error;
  auto device = SuiteDevice::OpenHost(options, &error);
  ASSERT_TRUE(device) << error;
  device->Install();
  RecordingMessageBoxes boxes;
  SetMessageBoxSink(&boxes);
  ui::SetDisplayScale(1.0);
  ui::CreateSharedFonts();
  auto* frame = new CMainFrame();
  frame->Show();
  Pump();
  {
    // The program's main loop is running when a page walks; without one the
    // progress window would make a loop of its own, and take it away again
    // in the middle of a Pump.
    wxEventLoop loop;
    wxEventLoopActivator running(&loop);
    HostWalkProgress progress(device->Image(), std::chrono::milliseconds(1));
    ProgressCanceller canceller;
    frame->Host()->ShowModule(kDlls);
    Pump();
    auto* page = dynamic_cast<CDllPage*>(frame->Host()->PageOf(kDlls));
    ASSERT_TRUE(page && page->Inventory());
    EXPECT_TRUE(canceller.clicked);
    const std::uint32_t found = page->Inventory()->Count();
    EXPECT_GE(found, 1u);
    EXPECT_LT(found, kFolders + 1);
    EXPECT_TRUE(kvtest::WaitUntil([] {
      Pump();
      return !ProgressWindowShown();
    }));
    // The cancel was for that walk only: the next one goes to the end.
    page->Refresh(true);
    EXPECT_EQ(page->Inventory()->Count(), kFolders + 1);
  }
  EXPECT_TRUE(boxes.shown.empty());
  frame->Close(true);
  Pump();
  SetMessageBoxSink(nullptr);
  ui::ReleaseSharedFonts();
}

}  // namespace
}  // namespace korvane::test
