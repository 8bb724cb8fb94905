// The frame over a fresh copy of the sample device, with the Task Manager
// open, for the page's GUI tests.
#pragma once

#include <gtest/gtest.h>
#include <wx/wx.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/message_box.h"
#include "modules/system/process_tree_ctrl.h"
#include "modules/system/taskman_page.h"
#include "platform/device_image.h"
#include "shell/main_frame.h"
#include "shell/module_host.h"
#include "shell/suite_device.h"
#include "temp_dir.h"

namespace korvane::test {

void Pump();

// Answers every question with `answer` and keeps what was shown.
class AnsweringBoxes : public MessageBoxSink {
 public:
  struct Shown {
    std::wstring text, caption;
  };
  int Show(const std::wstring& text, const std::wstring& caption, unsigned) override {
    shown.push_back({text, caption});
    return answer;
  }
  int answer = IDNO;
  std::vector<Shown> shown;
};

class TaskManagerPageTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The page as the Window menu opens it.
  CTaskManagerPage* Open();
  CProcessTreeCtrl& Tree() const { return *m_page->Tree(); }
  wxTreeItemId Process(const std::wstring& text) const { return m_page->ProcessItemNamed(text); }
  wxTreeItemId Folder(const std::wstring& process, const std::wstring& folder) const {
    return m_page->FolderOf(Process(process), folder);
  }
  std::vector<std::wstring> ChildTexts(const wxTreeItemId& item) const;
  void Select(const wxTreeItemId& item);
  ce::Kernel& Kernel() { return m_device->Image().GetKernel(); }
  std::string DeviceFileBytes(const std::string& relative) const;

  kvtest::TempDir m_temp{"korvane-taskman-gui"};
  std::filesystem::path m_dir = m_temp.Path();
  std::unique_ptr<SuiteDevice> m_device;
  CMainFrame* m_frame = nullptr;
  CModuleHost* m_host = nullptr;
  CTaskManagerPage* m_page = nullptr;
  AnsweringBoxes m_boxes;
};

}  // namespace korvane::test
