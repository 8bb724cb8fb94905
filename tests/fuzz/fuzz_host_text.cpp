// The host device's readers of the machine's text files: /proc/PID/stat
// (a process names itself), maps and mounts (a stick's label becomes a
// mount folder), lease and resolver files, cpuinfo and meminfo. The first
// byte picks the reader; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/host/host_files.h"
#include "platform/host/host_network.h"
#include "platform/host/host_proc.h"
#include "platform/host/host_read.h"
#include "platform/host/host_storage.h"
#include "platform/host/host_system.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void Stat(std::string_view text) {
  if (auto p = ce::ParseProcStat(text)) FUZZ_CHECK(p->comm.size() < text.size());
}

void Maps(std::string_view text) {
  for (const auto& m : ce::ParseProcMaps(text)) {
    FUZZ_CHECK(!m.path.empty() && m.path.front() == '/');
    FUZZ_CHECK(m.base + m.size >= m.base);
    FUZZ_CHECK(m.path.size() < text.size());
  }
}

void Mounts(std::string_view text) {
  for (const auto& m : ce::ParseMounts(text)) FUZZ_CHECK(m.folder.size() <= text.size());
  const auto skips = ce::ParseSkippedMounts(text, "/");
  for (const auto& folder : skips.folders) FUZZ_CHECK(folder.size() <= text.size() + 5);
  FUZZ_CHECK(ce::UnescapeMountField(text).size() <= text.size());
}

void Network(std::string_view text) {
  if (auto lease = ce::ParseLease(text)) FUZZ_CHECK(!lease->address.empty());
  ce::DefaultGateway(text, "eth0");
}

void System(std::string_view text) {
  const auto cpu = ce::ParseCpuinfo(text);
  FUZZ_CHECK(cpu.count <= text.size());
  if (auto m = ce::ParseMeminfo(text)) {
    FUZZ_CHECK(m->avail_phys <= m->total_phys);
    FUZZ_CHECK(m->free_swap <= m->total_swap);
  }
  ce::ParseKernelRelease(text, L"");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 5) {
    case 0:
      Stat(text);
      break;
    case 1:
      Maps(text);
      break;
    case 2:
      Mounts(text);
      break;
    case 3:
      Network(text);
      break;
    default:
      System(text);
      break;
  }
  return 0;
}
