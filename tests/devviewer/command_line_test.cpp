/*
 * Tests the viewer's command line without opening a window: parsing the arguments, printing a
 * device tree to a stream, and finding the separate window program. The print tests write a real
 * registry.reg into a temporary folder and call RunPrint, checking its exit code and both streams.
 * The front test builds a small folder tree and changes file permissions step by step.
 */
#include "devviewer/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "devviewer/quorra_front.h"
#include "registry_fixture.h"
#include "temp_dir.h"

namespace quorra {
namespace {

namespace fs = std::filesystem;

TEST(QuorraArgs, ParsesOptionsAndNamesWhatIsWrong) {
  QuorraOptions options;
  std::string error;
  ASSERT_TRUE(ParseQuorraArgs({"--device", "/img", "--scale", "1.5", "--print", "resources"},
                              options, error));
  EXPECT_EQ(options.device, fs::path("/img"));
  EXPECT_EQ(options.scale, 1.5);
  EXPECT_EQ(options.print, DeviceViewMode::Resources);

  // Each bad command line is paired with a part of the message that has to name the culprit, so
  // the rest of the wording can change freely.
  const std::pair<std::vector<std::string>, const char*> bad[] = {
      {{"--print", "tree"}, "'tree'"},
      {{"--scale", "big"}, "'big'"},
      {{"--scale", "0"}, "'0'"},
      {{"--device"}, "--device needs a value"},
      {{"-x"}, "'-x'"},
      {{"--host", "--device", "/img"}, "two devices"},
  };
  for (const auto& [args, expected] : bad) {
    // Fresh for each case, so nothing carries over from the one before.
    QuorraOptions o;
    std::string e;
    EXPECT_FALSE(ParseQuorraArgs(args, o, e)) << args[0];
    EXPECT_NE(e.find(expected), std::string::npos) << e;
  }
}

TEST(QuorraPrint, WritesTheChosenViewOfTheImageRegistry) {
  const kvtest::TempDir image("quorra-test");
  auto reg = testing::SampleDrivers();
  // RunPrint reads the device from a folder, so the sample registry has to be on disk first.
  ASSERT_EQ(reg->SaveAs(image.Path() / "registry.reg"), ce::ERROR_SUCCESS);
  const std::pair<DeviceViewMode, const char*> views[] = {
      {DeviceViewMode::ByType, testing::kSampleTypeView},
      {DeviceViewMode::ByConnection, testing::kSampleConnectionView},
      {DeviceViewMode::Resources, testing::kSampleResourcesView}};
  for (const auto& [mode, expected] : views) {
    QuorraOptions options;
    options.device = image.Path();
    options.print = mode;
    std::ostringstream out, err;
    EXPECT_EQ(RunPrint(options, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), expected);
  }
}

TEST(QuorraPrint, HostDeviceHasNoDriverKeysSoItsTreeHoldsOnlyTheRoot) {
  QuorraOptions options;
  std::string error;
  ASSERT_TRUE(ParseQuorraArgs({"--host", "--print", "type"}, options, error)) << error;
  EXPECT_TRUE(options.host);
  std::ostringstream out, err;
  EXPECT_EQ(RunPrint(options, out, err), 0) << err.str();
  const std::string tree = out.str();
  // One newline means one line, the root. The text of that line is not compared, as it depends on
  // the machine.
  EXPECT_EQ(std::count(tree.begin(), tree.end(), '\n'), 1) << tree;
}

TEST(QuorraPrint, ReportsMissingAndBrokenRegistryFiles) {
  const kvtest::TempDir image("quorra-test");
  QuorraOptions options;
  options.device = image.Path();
  options.print = DeviceViewMode::ByType;
  std::ostringstream out, err;
  // The folder exists but is still empty, so the message has to name the missing file.
  EXPECT_EQ(RunPrint(options, out, err), 1);
  EXPECT_NE(err.str().find("registry.reg"), std::string::npos) << err.str();

  std::ofstream(image.Path() / "registry.reg")
      << "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Ident]\n\"Name\"=dword:zz\n";
  std::ostringstream out2, err2;
  EXPECT_EQ(RunPrint(options, out2, err2), 1);
  EXPECT_NE(err2.str().find("registry.reg:4"), std::string::npos) << err2.str();
  // A registry that fails to load must not leave part of a tree on the output.
  EXPECT_EQ(out2.str(), "");
}

// The window program is looked for beside quorra (a build tree), then
// where the install puts it; nothing else will do.
TEST(QuorraFront, FindsTheWindowProgramBesideOrInstalled) {
  const kvtest::TempDir root("quorra-front");
  const fs::path bin = root.Path() / "bin";
  const fs::path installed = bin / QUORRA_WINDOW_FROM_BINDIR;
  fs::create_directories(installed.parent_path());
  const fs::path self = bin / "quorra";
  auto make_program = [](const fs::path& path, fs::perms perms) {
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, perms);
  };

  // Neither place has a program yet, and an empty path is the answer for that.
  EXPECT_EQ(WindowProgram(self), fs::path());
  make_program(bin / kWindowProgramName, fs::perms::owner_read);  // not runnable
  EXPECT_EQ(WindowProgram(self), fs::path());
  make_program(installed, fs::perms::owner_all);
  // The unreadable-as-a-program file beside quorra is passed over, and the search goes on to the
  // installed place.
  EXPECT_EQ(WindowProgram(self), installed);
  // Now both can run, which shows that the one beside quorra wins.
  fs::permissions(bin / kWindowProgramName, fs::perms::owner_all);
  EXPECT_EQ(WindowProgram(self), bin / kWindowProgramName);
}

}  // namespace
}  // namespace quorra
