/*
 * Writes a sample device image to disk once for the suite, then compares two ways of showing it.
 * The main window gets a registry loaded from the image, while RunPrint gets only the image path
 * in its options; both must give the same text for the three views. The window's tree is also
 * counted against the keys under Drivers\Active, so text that agrees but lacks a driver still
 * fails.
 */
#include "sample/sample_image.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "devviewer/command_line.h"
#include "devviewer/device_classify.h"
#include "devviewer/main_window.h"
#include "devviewer/quorra_strings.h"
#include "temp_dir.h"

namespace quorra {
namespace {

namespace fs = std::filesystem;

class SampleImageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_temp = std::make_unique<kvtest::TempDir>("quorra-sample");
    s_image = *s_temp / "device";
    std::string error;
    ASSERT_TRUE(kvgen::WriteSampleImage(s_image, {}, &error)) << error;
  }
  static void TearDownTestSuite() { s_temp.reset(); }

  static std::string PrintedByCommandLine(DeviceViewMode mode) {
    QuorraOptions options;
    options.device = s_image;
    options.print = mode;
    std::ostringstream out, err;
    EXPECT_EQ(RunPrint(options, out, err), 0) << err.str();
    return out.str();
  }

  static std::unique_ptr<kvtest::TempDir> s_temp;
  static fs::path s_image;
};

std::unique_ptr<kvtest::TempDir> SampleImageTest::s_temp;
fs::path SampleImageTest::s_image;

// Groups and external modems do not come from Drivers\Active, so they add 0; the other nodes add 1
// each. A group holding two drivers therefore counts 2.
int CountDevices(const DeviceTreeNode& node) {
  int count = node.data != kGroupData && node.data != kExternalModemData ? 1 : 0;
  for (const auto& child : node.children) count += CountDevices(*child);
  return count;
}

TEST_F(SampleImageTest, PrintMatchesTheScreenAndEveryDriverIsShown) {
  std::string error;
  auto reg = LoadImageRegistry(s_image, error);
  ASSERT_TRUE(reg) << error;
  ce::DWORD active = 0;
  ce::RegKey key;
  ASSERT_EQ(reg->OpenKey(ce::RootKey::LocalMachine, L"Drivers\\Active", key), ce::ERROR_SUCCESS);
  ASSERT_EQ(reg->QueryInfoKey(key, &active, nullptr), ce::ERROR_SUCCESS);
  // With no active drivers the comparisons below could pass on empty trees.
  ASSERT_GT(active, 0u);

  // The registry moves into the window here, so the number of drivers has to be read before this
  // line.
  auto* window = new CMainWindow(std::move(reg), s_image, 1.0);
  const std::pair<int, DeviceViewMode> views[] = {
      {cmd::kByType, DeviceViewMode::ByType},
      {cmd::kByConnection, DeviceViewMode::ByConnection},
      {cmd::kResources, DeviceViewMode::Resources}};
  for (const auto& [command, mode] : views) {
    window->OnCommand(command);
    EXPECT_EQ(window->PrintControl(), PrintedByCommandLine(mode));
    int devices = CountDevices(*window->Model().Root());
    // The resources view lists socketed devices a second time.
    if (mode == DeviceViewMode::Resources) {
      EXPECT_GE(devices, static_cast<int>(active));
    } else {
      EXPECT_EQ(devices, static_cast<int>(active));
    }
  }
  window->Destroy();
  // wx puts off deleting a destroyed top-level window until idle time, so an idle pass is run by
  // hand.
  wxTheApp->ProcessIdle();
}

}  // namespace
}  // namespace quorra
