// What the GUI tests share: a frame on a temporary device image.
#pragma once

#include <gtest/gtest.h>
#include <wx/wx.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/message_box.h"
#include "framework/module_page.h"
#include "gui_test_main.h"
#include "modules/system/memory_figures.h"
#include "shell/main_frame.h"
#include "shell/module_host.h"
#include "shell/suite_device.h"
#include "temp_dir.h"

namespace korvane::test {

// Dialogs the test expects are shown while this is above zero.
using kvtest::g_allowDialogs;

// Runs queued calls and idle handlers until nothing is left.
void Pump();

// Message boxes are answered OK and kept for the test to read.
class RecordingMessageBoxes : public MessageBoxSink {
 public:
  int Show(const std::wstring& text, const std::wstring& caption, unsigned) override {
    shown.push_back({caption, text});
    return IDOK;
  }
  std::vector<std::pair<std::wstring, std::wstring>> shown;
};

// A page with no data of its own: counts what the host does to it.
class CountingPage : public CModulePage {
 public:
  explicit CountingPage(bool setsLoaded) : CModulePage(100), m_bSetsLoaded(setsLoaded) {}
  void Refresh(bool reload) override {
    if (!reload) return;
    ++refreshes;
    if (m_bSetsLoaded) m_bLoaded = true;
  }
  void Activate(bool active) override { (active ? activations : deactivations)++; }
  bool SaveReport(int, int, const std::wstring&, std::wstring&) override { return false; }
  long OnPageMessage(int message, long, long lParam) override {
    messages.push_back({message, lParam});
    return view;
  }
  int refreshes = 0, activations = 0, deactivations = 0;
  int ConnectionCount() override { return connections; }
  void SelectTab(int tab) override { tabs.push_back(tab); }
  long view = 2;
  int connections = 0;
  std::vector<int> tabs;
  std::vector<std::pair<int, long>> messages;

 private:
  bool m_bSetsLoaded;
};

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Puts a counting page in place for `moduleId` for this test; the page
  // the host creates is reported through `created`.
  void UseCountingPage(int moduleId, bool setsLoaded);
  CountingPage* Counting(int moduleId) const;
  // Closes the frame as the user would and forgets it.
  void CloseFrame();
  // A command as the menu or toolbar sends it.
  void Command(int suiteCommand);

  kvtest::TempDir m_temp{"korvane-gui"};
  std::filesystem::path m_dir = m_temp.Path();  // holds the image in device/
  std::unique_ptr<SuiteDevice> m_device;
  CMainFrame* m_frame = nullptr;
  CModuleHost* m_host = nullptr;
  MemoryAmounts m_memory{25165824, 33554432, 8 * 1048576, 16 * 1048576};
  RecordingMessageBoxes m_boxes;
  std::vector<std::pair<int, PageFactory>> m_replaced;
  double m_scale = 1.0;  // set before SetUp to build the frame at another scale
};

}  // namespace korvane::test
