// What the hardware GUI tests share: the frame over a temporary copy of the
// generated sample handheld.
#pragma once

#include <gtest/gtest.h>
#include <wx/wx.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/message_box.h"
#include "shell/main_frame.h"
#include "shell/module_host.h"
#include "shell/suite_device.h"
#include "temp_dir.h"

namespace korvane::test {

// Runs queued calls and idle handlers until nothing is left.
void Pump();

// Answers every box with OK and keeps caption and text.
class RecordingBoxes : public MessageBoxSink {
 public:
  int Show(const std::wstring& text, const std::wstring& caption, unsigned type) override {
    shown.push_back({caption, text});
    types.push_back(type);
    return IDOK;
  }
  std::vector<std::pair<std::wstring, std::wstring>> shown;
  std::vector<unsigned> types;
};

class HardwareFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The image's files on the host ("fs/My Documents/x.xml").
  std::filesystem::path ImagePath(const std::string& relative) const { return m_dir / relative; }

  static std::unique_ptr<kvtest::TempDir> s_sampleDir;
  static std::filesystem::path s_sample;  // generated once per binary
  kvtest::TempDir m_temp{"korvane-hardware"};
  std::filesystem::path m_dir = m_temp.Path();  // this test's copy
  std::unique_ptr<SuiteDevice> m_suite;
  CMainFrame* m_frame = nullptr;
  CModuleHost* m_host = nullptr;
  RecordingBoxes m_boxes;
};

}  // namespace korvane::test
