// Both GUI programs started as a user starts them: a refused image is told
// in a box and on stderr and ends with 1 without keeping other starts out; a
// second start brings the first forward and ends with 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "program_run.h"
#include "sample/sample_image.h"
#include "temp_dir.h"
#include "wait_until.h"

namespace {

struct GuiProgram {
  const char* name;
  const char* path;
  const char* title;  // of its main window and of its message boxes
};

void PrintTo(const GuiProgram& program, std::ostream* out) { *out << program.name; }

const GuiProgram kGuiPrograms[] = {
    {"korvane", KORVANE_PROGRAM, "Korvane"},
    {"quorra", QUORRA_PROGRAM, "Vell Device Manager"},
};

// Starting a GUI program on a loaded machine can take a while.
constexpr std::chrono::seconds kStartPatience{30};

class StartUp : public ::testing::TestWithParam<GuiProgram> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(kvgen::WriteSampleImage(m_dir / "device", {}, &error)) << error;
    std::filesystem::create_directories(m_dir / "broken" / "fs");
    std::ofstream(m_dir / "broken" / "registry.reg") << "not a registry\n";
    std::ofstream(m_dir / "broken" / "device.json") << "{}\n";
    std::filesystem::create_directories(m_dir / "run");
    std::filesystem::permissions(m_dir / "run", std::filesystem::perms::owner_all);
  }

  std::unique_ptr<kvtest::ProgramRun> Start(const std::string& image) {
    std::vector<std::string> args = {"--device", (m_dir / image).string()};
    if (std::string(GetParam().name) == "korvane") args.push_back("--no-splash");
    const auto err = m_dir / ("stderr-" + std::to_string(++m_nRuns));
    return std::make_unique<kvtest::ProgramRun>(GetParam().path, args, m_dir / "run", err);
  }
  // The running program answers a second start once its channel is up.
  bool ChannelUp() const {
    for (const auto& entry : std::filesystem::directory_iterator(m_dir / "run"))
      if (entry.path().extension() == ".sock") return true;
    return false;
  }
  std::string Title() const { return GetParam().title; }

  kvtest::TempDir m_dir{"korvane-startup"};
  int m_nRuns = 0;
};

TEST_P(StartUp, ARefusedImageIsToldInABoxAndOnStderrAndKeepsNoOtherStartOut) {
  auto refused = Start("broken");
  ASSERT_TRUE(refused->Started());
  ASSERT_TRUE(refused->WaitForWindow(Title(), kStartPatience)) << refused->Stderr();
  EXPECT_TRUE(refused->Running()) << "the box did not wait for the user";
  EXPECT_NE(refused->Stderr().find("registry.reg:1"), std::string::npos) << refused->Stderr();

  // While that box is open a start on a good image runs as usual.
  auto good = Start("device");
  ASSERT_TRUE(good->Started());
  ASSERT_TRUE(good->WaitForWindow(Title(), kStartPatience)) << good->Stderr();
  EXPECT_TRUE(good->Running()) << good->Stderr();
  EXPECT_GT(good->CloseWindows(Title()), 0);
  EXPECT_EQ(good->WaitForExit(kStartPatience), 0) << good->Stderr();

  EXPECT_TRUE(refused->Running());
  EXPECT_GT(refused->CloseWindows(Title()), 0);
  EXPECT_EQ(refused->WaitForExit(kStartPatience), 1) << refused->Stderr();
}

TEST_P(StartUp, ASecondStartBringsTheFirstForwardAndEndsWithZero) {
  auto first = Start("device");
  ASSERT_TRUE(first->Started());
  ASSERT_TRUE(first->WaitForWindow(Title(), kStartPatience)) << first->Stderr();
  ASSERT_TRUE(kvtest::WaitUntil([&] { return ChannelUp(); }, kStartPatience));

  auto second = Start("device");
  EXPECT_EQ(second->WaitForExit(kStartPatience), 0) << second->Stderr();
  EXPECT_TRUE(second->Windows().empty());
  EXPECT_NE(second->Stderr().find("already running"), std::string::npos) << second->Stderr();
  EXPECT_TRUE(first->Running()) << "the first one ended";

  EXPECT_GT(first->CloseWindows(Title()), 0);
  EXPECT_EQ(first->WaitForExit(kStartPatience), 0) << first->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Programs, StartUp, ::testing::ValuesIn(kGuiPrograms),
                         [](const ::testing::TestParamInfo<GuiProgram>& program) {
                           return std::string(program.param.name);
                         });

}  // namespace
