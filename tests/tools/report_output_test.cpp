// Where korvane-report writes: -o names a file to replace, but a device, a
// FIFO or the standard output is written as it is, never replaced.
#ifdef KORVANE_REPORT_EXE
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/atomic_file.h"
#include "sample/sample_image.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct ReportRun {
  std::string out;
  int code = -1;
};

// The report's standard output comes back through the pipe, while its error text is dropped.
// `timeout` ends a run that hangs after 60 seconds, so it shows up as a nonzero code instead of
// blocking the suite.
ReportRun Report(const fs::path& image, const std::string& output) {
  const std::string command = "timeout 60 '" KORVANE_REPORT_EXE "' --device '" + image.string() +
                              "' --module dll --format xml -o '" + output + "' 2>/dev/null";
  ReportRun r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buf{};
  for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0;)
    r.out.append(buf.data(), n);
  // pclose returns a wait status, not an exit code. A shell that was ended by a signal leaves -1,
  // as does a failed popen.
  const int status = ::pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ReportOutput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new kvtest::TempDir("report-output");
    std::string error;
    ASSERT_TRUE(kvgen::WriteSampleImage(*s_dir / "image", {}, &error)) << error;
  }
  static void TearDownTestSuite() { delete s_dir; }
  static kvtest::TempDir* s_dir;
};
kvtest::TempDir* ReportOutput::s_dir = nullptr;

TEST_F(ReportOutput, DevicesFifosAndStandardOutputAreWrittenNotReplaced) {
  const fs::path image = *s_dir / "image";
  const ReportRun dash = Report(image, "-");
  ASSERT_EQ(dash.code, 0);
  ASSERT_NE(dash.out.find("<row "), std::string::npos);

  const ReportRun to_stdout = Report(image, "/dev/stdout");
  EXPECT_EQ(to_stdout.code, 0);
  EXPECT_EQ(to_stdout.out, dash.out);

  const fs::path out = *s_dir / "out";
  fs::create_directory(out);
  ASSERT_EQ(::mkfifo((out / "fifo").c_str(), 0644), 0);
  std::string through_fifo;
  // Opening a FIFO for writing normally blocks until somebody opens it for reading, so the reader
  // needs a thread of its own, started before the report.
  std::thread reader([&] { ce::ReadWholeFile(out / "fifo", through_fifo); });
  EXPECT_EQ(Report(image, (out / "fifo").string()).code, 0);
  // Only after the join is through_fifo complete and no longer written by the other thread.
  reader.join();
  EXPECT_EQ(through_fifo, dash.out);
  EXPECT_TRUE(fs::is_fifo(out / "fifo"));

  // A null device of our own, when we may make one (root).
  if (::mknod((out / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    // Exit code 0 would also fit a run that put a regular file in this place, hence the check of
    // the node's type afterwards.
    EXPECT_EQ(Report(image, (out / "null").string()).code, 0);
    EXPECT_TRUE(fs::is_character_file(out / "null"));
  }
  // Any further name would be a helper file that the report left in the target's folder.
  for (const std::string& name : Names(out)) {
    EXPECT_TRUE(name == "fifo" || name == "null") << "left beside the targets: " << name;
  }
}

}  // namespace
#endif
