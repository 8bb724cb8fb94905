// Opening something on the desktop when the desktop cannot: the user sees the
// system's error text in the error box, not nothing.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "framework/virtual_list_ctrl.h"
#include "gui_support.h"
#include "modules/hardware/storage_page.h"
#include "platform/error.h"
#include "resources/command_ids.h"

namespace korvane::test {
namespace {

// The desktop's opener replaced for one test by a script on PATH.
class OpenFailureTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    Keep("PATH");
    Keep("KORVANE_NO_LAUNCH");
    ::unsetenv("KORVANE_NO_LAUNCH");  // the test main keeps requests off the desktop
  }
  void TearDown() override {
    for (const auto& [name, value] : m_saved) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    FrameTest::TearDown();
  }
  void Keep(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  void UseOpener(int exitCode) {
    const auto bin = m_dir / "bin";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexit " << exitCode << "\n";
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    ::setenv("PATH", bin.c_str(), 1);
  }
  // The Storage Card page's Open: the card's folder handed to the desktop.
  void OpenTheCard() {
    Command(cmd::kStorageCard);
    auto* page = dynamic_cast<CStorageCardPage*>(m_host->CurrentPage());
    ASSERT_NE(page, nullptr);
    page->List()->SelectRow(0);
    Pump();
    Command(cmd::kOpen);
    Pump();
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(OpenFailureTest, NoHandlerShowsTheSystemErrorText) {
  UseOpener(4);  // xdg-open: the action failed, nothing handles folders
  OpenTheCard();
  ASSERT_EQ(m_boxes.shown.size(), 1u);
  EXPECT_EQ(m_boxes.shown[0].first, L"Error");
  EXPECT_EQ(m_boxes.shown[0].second, ce::SystemMessageText(ce::ERROR_NO_ASSOCIATION));
}

TEST_F(OpenFailureTest, AnOpenerThatSucceedsShowsNothing) {
  UseOpener(0);
  OpenTheCard();
  EXPECT_TRUE(m_boxes.shown.empty());
}

}  // namespace
}  // namespace korvane::test
