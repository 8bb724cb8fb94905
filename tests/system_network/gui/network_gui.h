// The frame over a fresh copy of the sample device (four connections), with
// the device clock standing still so the counters move only when a test
// says, for the Network page's GUI tests.
#pragma once

#include <gtest/gtest.h>
#include <wx/wx.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "modules/system/network_page.h"
#include "platform/device_image.h"
#include "shell/main_frame.h"
#include "shell/module_host.h"
#include "shell/suite_device.h"
#include "temp_dir.h"

namespace korvane::test {

void Pump();

class NetworkPageTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The page as the Window menu opens it.
  CNetworkPage* Open();
  // The host's tab strip: its labels while shown, none while hidden.
  std::vector<std::wstring> TabLabels() const;
  // A tap on tab `index` of the host's strip.
  void TapTab(int index);
  // The page's fields, in the order of its rows, title first.
  std::vector<std::wstring> Fields() const;
  // The sample's interfaces, the first `count` of them (or more made up
  // after them), in place of what the device had.
  void KeepInterfaces(std::size_t count);
  // Timer 9999 of the host, then what it posts.
  void AutoRefresh();
  void AdvanceClock(int seconds);
  ce::DeviceImage& Image() { return m_device->Image(); }

  kvtest::TempDir m_temp{"korvane-network-gui"};
  std::filesystem::path m_dir = m_temp.Path();
  std::unique_ptr<SuiteDevice> m_device;
  std::vector<ce::InterfaceDesc> m_interfaces;  // the sample's
  CMainFrame* m_frame = nullptr;
  CModuleHost* m_host = nullptr;
  CNetworkPage* m_page = nullptr;
};

}  // namespace korvane::test
