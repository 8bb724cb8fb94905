// What the software GUI tests share: the frame over a small temporary
// device image.
#pragma once

#include <gtest/gtest.h>
#include <wx/wx.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/message_box.h"
#include "platform/device_image.h"
#include "shell/main_frame.h"
#include "shell/module_host.h"
#include "shell/suite_device.h"
#include "temp_dir.h"

namespace korvane::test {

// Runs queued calls and idle handlers until nothing is left.
void Pump();

// Answers every question with `answer` and keeps the texts.
class AnsweringBoxes : public MessageBoxSink {
 public:
  int Show(const std::wstring& text, const std::wstring&, unsigned) override {
    shown.push_back(text);
    return answer;
  }
  int answer = IDOK;
  std::vector<std::wstring> shown;
};

class SoftwareFrameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes a file under the image's fs/ ("Windows/a.dll").
  void Write(const std::string& rel, const std::vector<std::uint8_t>& bytes);
  // Writes the files of WriteFiles, then opens the image and the frame.
  virtual void WriteFiles() {}

  kvtest::TempDir m_temp{"korvane-software-gui"};
  std::filesystem::path m_dir = m_temp.Path();  // the image
  std::unique_ptr<SuiteDevice> m_suite;
  CMainFrame* m_frame = nullptr;
  CModuleHost* m_host = nullptr;
  AnsweringBoxes m_boxes;
};

}  // namespace korvane::test
