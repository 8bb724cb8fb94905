// The host device's refresh costs on this machine: the Task Manager's
// refresh of the process tree with 1,000 more processes than usual (idle
// children this program starts and ends), next to `ps -e -o pid,comm,nlwp`
// over the same processes, and the Memory, Power and Network pages' reads.
//
// Counters as in platform_bench: ours_ms, tool_ms (the tool's wall time per
// run, process start included) and x_tool = ours_ms / tool_ms, with the
// process count each side saw in the label.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "modules/system/memory_source.h"
#include "modules/system/network_adapters.h"
#include "modules/system/power_figures.h"
#include "modules/system/taskman_tree.h"
#include "platform/current_device.h"
#include "platform/device_image.h"
#include "platform/host/host_options.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kIdleChildren = 1000;

// The idle children: started once, ended and reaped when the program ends.
class IdleChildren {
 public:
  IdleChildren() {
    for (int i = 0; i < kIdleChildren; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::pause();
        ::_exit(0);
      }
      if (pid > 0) m_pids.push_back(pid);
    }
  }
  ~IdleChildren() {
    for (pid_t pid : m_pids) ::kill(pid, SIGKILL);
    for (pid_t pid : m_pids) ::waitpid(pid, nullptr, 0);
  }
  std::size_t Count() const { return m_pids.size(); }

 private:
  std::vector<pid_t> m_pids;
};

ce::DeviceImage& Host() {
  static std::unique_ptr<ce::DeviceImage> host = [] {
    auto image = ce::DeviceImage::OpenHost(ce::HostOptions{});
    if (!image) std::abort();
    ce::SetCurrentDevice(image.get());
    return image;
  }();
  return *host;
}

// Lines `command` prints, and its mean wall time over `runs` runs.
std::pair<int, double> ToolLinesAndMs(const char* command, int runs) {
  int lines = 0;
  const auto start = Clock::now();
  for (int r = 0; r < runs; ++r) {
    FILE* pipe = ::popen(command, "r");
    if (!pipe) return {0, 0};
    lines = 0;
    for (int c; (c = std::fgetc(pipe)) != EOF;) lines += c == '\n';
    ::pclose(pipe);
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return {lines, ms / runs};
}

void BM_HostTaskManagerRefresh(benchmark::State& state) {
  static IdleChildren children;
  ce::DeviceImage& host = Host();
  korvane::ProcessTree tree;
  double ours = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    korvane::CollectProcessTree(tree, host.GetKernel(), &host.GetShell(), L"host");
    ours += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    benchmark::DoNotOptimize(tree.processCount);
  }
  const int runs = static_cast<int>(std::clamp<std::int64_t>(state.iterations(), 10, 30));
  // One line a process, after the header.
  const auto [lines, tool] = ToolLinesAndMs("ps -e -o pid,comm,nlwp", runs);
  const double ours_ms = ours / static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours_ms;
  state.counters["tool_ms"] = tool;
  state.counters["x_tool"] = tool > 0 ? ours_ms / tool : 0;
  state.SetLabel("ps " + std::to_string(lines - 1) + ", ours " + std::to_string(tree.processCount) +
                 " (" + std::to_string(children.Count()) + " idle children)");
}
BENCHMARK(BM_HostTaskManagerRefresh)->Unit(benchmark::kMillisecond);

void BM_HostMemoryRefresh(benchmark::State& state) {
  Host();
  for (auto _ : state) benchmark::DoNotOptimize(korvane::QueryMemoryAmounts());
}
BENCHMARK(BM_HostMemoryRefresh)->Unit(benchmark::kMicrosecond);

void BM_HostPowerRefresh(benchmark::State& state) {
  Host();
  ce::SYSTEM_POWER_STATUS_EX2 status;
  for (auto _ : state) benchmark::DoNotOptimize(korvane::QueryPowerStatus(status));
}
BENCHMARK(BM_HostPowerRefresh)->Unit(benchmark::kMicrosecond);

void BM_HostNetworkRefresh(benchmark::State& state) {
  ce::DeviceImage& host = Host();
  std::size_t adapters = 0;
  for (auto _ : state) {
    auto list = korvane::CollectNetworkSettings(host.GetNetwork(), host.GetRegistry());
    adapters = list->adapters.size();
  }
  state.SetLabel(std::to_string(adapters) + " adapters");
}
BENCHMARK(BM_HostNetworkRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
