// What a device image costs in memory once loaded: the registry on its own
// and the whole image (registry, device.json, file system root), each set
// against the files it reads. Every allocation of the program goes through
// the counting operator new below, so "held" is the live heap the loaded
// object keeps and "peak" the most the load had live at once; the growth
// of the resident set is printed beside them, which also counts any file
// pages a loader maps instead of copying.
//
//   bench_image_memory IMAGE...
//
// One Markdown row per image: file bytes, registry held (× file), image
// load peak and held (× input), resident growth of each load.
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/device_image.h"
#include "platform/parse_error.h"
#include "platform/registry.h"

namespace {

std::atomic<long long> live_bytes{0};
std::atomic<long long> peak_bytes{0};

void* CountedAlloc(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const long long now = live_bytes += static_cast<long long>(malloc_usable_size(p));
  long long peak = peak_bytes.load();
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void CountedFree(void* p) {
  if (p == nullptr) return;
  live_bytes -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}

// Resident set in bytes (VmRSS of /proc/self/status).
long long ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
  }
  return 0;
}

struct Usage {
  long long held = 0;
  long long peak = 0;
  long long resident = 0;
};

template <typename Load>
Usage Measure(Load&& load) {
  const long long before = live_bytes.load();
  const long long resident_before = ResidentBytes();
  peak_bytes = before;
  auto object = load();
  Usage usage{live_bytes.load() - before, peak_bytes.load() - before,
              ResidentBytes() - resident_before};
  if (!object) usage = {};
  // Kept alive on purpose: freeing would hand pages back only in part and
  // blur the next image's resident figure; the process ends soon anyway.
  static std::vector<decltype(object)> kept;
  kept.push_back(std::move(object));
  return usage;
}

double Times(long long bytes, long long input) {
  return input > 0 ? static_cast<double>(bytes) / static_cast<double>(input) : 0;
}

double Mb(long long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace

void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedFree(p); }

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_image_memory IMAGE...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path image = argv[i];
    std::error_code ec;
    const auto reg_bytes =
        static_cast<long long>(std::filesystem::file_size(image / "registry.reg", ec));
    const auto json_bytes =
        static_cast<long long>(std::filesystem::file_size(image / "device.json", ec));
    const long long input = reg_bytes + json_bytes;
    ce::ParseError error;
    const Usage reg = Measure([&] { return ce::Registry::Load(image / "registry.reg", &error); });
    const Usage img = Measure([&] { return ce::DeviceImage::Open(image, &error); });
    if (reg.held == 0 || img.held == 0) {
      std::fprintf(stderr, "bench_image_memory: %s: %s\n", argv[i], error.ToString().c_str());
      return 1;
    }
    std::printf(
        "| %s | %.2f | %.2f (%.2f×) | %.2f (%.2f×) | %.2f | %.2f (%.2f×) | %.2f (%.2f×) | %.2f |\n",
        image.filename().c_str(), Mb(reg_bytes), Mb(reg.held), Times(reg.held, reg_bytes),
        Mb(reg.resident), Times(reg.resident, reg_bytes), Mb(input), Mb(img.peak),
        Times(img.peak, input), Mb(img.held), Times(img.held, input), Mb(img.resident));
  }
  return 0;
}
