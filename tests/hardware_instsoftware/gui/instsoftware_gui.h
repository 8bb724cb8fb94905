// The frame over a fresh copy of the sample device, for the Installed
// Software page's GUI tests.
#pragma once

#include <gtest/gtest.h>
#include <wx/wx.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/message_box.h"
#include "modules/hardware/instsoftware_page.h"
#include "shell/main_frame.h"
#include "shell/module_host.h"
#include "shell/suite_device.h"
#include "temp_dir.h"

namespace korvane::test {

void Pump();

// Answers every box with `answer` and keeps what was shown.
class AnsweringBoxes : public MessageBoxSink {
 public:
  struct Shown {
    std::wstring text, caption;
    unsigned type = 0;
  };
  int Show(const std::wstring& text, const std::wstring& caption, unsigned type) override {
    shown.push_back({text, caption, type});
    return answer;
  }
  int answer = IDOK;
  std::vector<Shown> shown;
};

class InstalledSoftwarePageTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The page as the Window menu opens it.
  CInstalledSoftwarePage* Open();
  std::vector<std::wstring> RowNames() const;
  // Selects the row of `name` as a tap would.
  void SelectProgram(const std::wstring& name);
  std::string DeviceFileBytes(const std::string& relative) const;

  kvtest::TempDir m_temp{"korvane-instsoftware-gui"};
  std::filesystem::path m_dir = m_temp.Path();
  std::unique_ptr<SuiteDevice> m_device;
  CMainFrame* m_frame = nullptr;
  CModuleHost* m_host = nullptr;
  CInstalledSoftwarePage* m_page = nullptr;
  AnsweringBoxes m_boxes;
};

}  // namespace korvane::test
