/*
 * Runs batch reports against the live machine through one helper that captures both streams and
 * the exit code, then checks how the host option is parsed. The expected report text comes from
 * the running test process itself, so the process checks hold only while the executable is named
 * host_tests.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "shell/batch_report.h"
#include "shell/suite_options.h"

namespace {

// Both strings are overwritten on each call, so one pair can serve several runs in a test.
int Report(const std::vector<std::string>& args, std::string* out, std::string* err) {
  std::ostringstream o, e;
  const int code = korvane::RunBatchReport(args, {}, o, e);
  *out = o.str();
  *err = e.str();
  return code;
}

TEST(HostReports, ProcessAndNetworkReportsOfTheRunningMachine) {
  std::string out, err;
  ASSERT_EQ(Report({"--host", "--module", "process", "--format", "xml", "-o", "-"}, &out, &err), 0)
      << err;
  char pid[32];
  // The report writes process ids in upper-case hex with a trailing h: pid 255 is sought as
  // procid="FFh".
  std::snprintf(pid, sizeof pid, "procid=\"%Xh\"", static_cast<unsigned>(::getpid()));
  EXPECT_NE(out.find(pid), std::string::npos) << "this process in its own report";
  EXPECT_NE(out.find("name=\"host_tests\""), std::string::npos);

  ASSERT_EQ(Report({"--host", "--module", "network", "--format", "html", "-o", "-"}, &out, &err), 0)
      << err;
  EXPECT_NE(out.find("127.0.0.1"), std::string::npos);
}

TEST(HostReports, HostAndDeviceTogetherAreAUsageError) {
  std::string out, err;
  EXPECT_EQ(
      Report({"--host", "--device", "/tmp", "--module", "process", "--format", "xml", "-o", "-"},
             &out, &err),
      2);
  EXPECT_NE(err.find("--host"), std::string::npos);
}

TEST(HostOptions, SuiteTakesHostWithAllowActionsButNotBesideADevice) {
  std::string error;
  const auto options = korvane::ParseSuiteOptions({"--host", "--allow-actions"}, &error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->host);
  EXPECT_TRUE(options->allowActions);
  // A refused parse gives an empty result and leaves the reason in error.
  EXPECT_FALSE(korvane::ParseSuiteOptions({"--device", "d", "--host"}, &error));
  EXPECT_NE(error.find("--host"), std::string::npos);
  const auto plain = korvane::ParseSuiteOptions({}, &error);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->host);
  EXPECT_FALSE(plain->allowActions);
}

}  // namespace
