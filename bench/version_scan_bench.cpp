// The DLL page's raw version scan (korvane::VersionInfo::Load) over one
// large sparse library whose version block sits at its very end, so the
// whole file is scanned in 4 KB windows. The file is opened once and read
// ahead in large pieces; the numbers show what a scan costs per gigabyte.
// The size comes from KORVANE_BENCH_SCAN_GB (default 1).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "modules/software/version_info.h"
#include "platform/filesystem.h"
#include "sample/pe_writer.h"

namespace {

namespace fs = std::filesystem;

std::uint64_t ScanBytes() {
  const char* text = std::getenv("KORVANE_BENCH_SCAN_GB");
  const long gb = text && *text ? std::atol(text) : 1;
  return static_cast<std::uint64_t>(gb > 0 ? gb : 1) << 30;
}

// A temp image root holding big.dll: holes, then a version block.
class SparseLibrary {
 public:
  SparseLibrary() {
    std::string pattern = (fs::temp_directory_path() / "korvane-scan-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    root_ = pattern;
    kvgen::VersionResource version;
    kvgen::VersionStringTable table;
    table.strings = {{L"FileVersion", L"9.9"}};
    version.string_tables = {table};
    const std::vector<std::uint8_t> block = kvgen::BuildVersionBlock(version);
    const int fd = ::open((root_ / "big.dll").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    ok_ = ::pwrite(fd, block.data(), block.size(), static_cast<off_t>(ScanBytes())) ==
          static_cast<ssize_t>(block.size());
    ::close(fd);
  }
  ~SparseLibrary() {
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }
  bool Ok() const { return ok_; }
  const fs::path& Root() const { return root_; }

 private:
  fs::path root_;
  bool ok_ = false;
};

void BM_RawVersionScanOfASparseFile(benchmark::State& state) {
  SparseLibrary library;
  if (!library.Ok()) {
    state.SkipWithError("cannot write the sparse library");
    return;
  }
  ce::HostFileSystem files(library.Root());
  for (auto _ : state) {
    korvane::VersionInfo info(&files);
    if (!info.Load(L"\\big.dll") || info.GetString(L"FileVersion") != L"9.9") {
      state.SkipWithError("the block at the end was not found");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(ScanBytes()));
}
BENCHMARK(BM_RawVersionScanOfASparseFile)->Unit(benchmark::kMillisecond);

}  // namespace
