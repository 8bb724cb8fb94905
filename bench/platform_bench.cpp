// The platform layer over a large sample image, each operation next to the
// plain tool a user would reach for on the same bytes (find, grep), run in
// the same process so the ratio compares like with like on this machine.
//
// Every benchmark with a baseline reports:
//   ours_ms  our mean time per iteration (measured around the loop body),
//   tool_ms  the tool's mean wall time per run, process start included,
//   x_tool   ours_ms / tool_ms (below 1: we are faster than the tool),
// and a label with the counts both sides found, so a walk that misses files
// shows up as a mismatch instead of as a good ratio.
//
// The image is written once per process into a temp folder removed at exit;
// KORVANE_BENCH_SCALE picks the scale (default 20).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/current_device.h"
#include "platform/device_image.h"
#include "platform/file_walker.h"
#include "platform/filesystem.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/version_info.h"
#include "sample/sample_image.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int ScaleFromEnvironment() {
  const char* text = std::getenv("KORVANE_BENCH_SCALE");
  if (!text || !*text) return 20;
  const int scale = std::atoi(text);
  return scale > 0 ? scale : 20;
}

// A library found by the walk: its device path, host file and size.
struct Library {
  std::wstring device_path;
  fs::path host_path;
  std::uint64_t size = 0;
};

// The walk the DLL's page does: every folder once through the platform's
// walker, its "*.DLL" files, depth first. The root is "" so every path is
// folder + "\" + name.
void WalkLibraries(ce::FileSystem& fsys, const std::wstring& root, std::vector<Library>& out) {
  ce::WalkFileSystem(fsys, root, [&](const ce::WalkFolder& folder) {
    for (const ce::WIN32_FIND_DATA& data : folder.entries)
      if (!data.IsDirectory() && ce::MatchesPattern(L"*.DLL", data.cFileName))
        out.push_back({folder.PathOf(data), {}, data.FileSize()});
    return true;
  });
}

// The sample image at the chosen scale, opened as the current device.
class BenchImage {
 public:
  static BenchImage& Get() {
    static BenchImage image;
    return image;
  }

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  int Scale() const { return scale_; }
  const fs::path& Dir() const { return dir_; }
  fs::path RegistryFile() const { return dir_ / "registry.reg"; }
  fs::path FsRoot() const { return dir_ / "fs"; }
  ce::DeviceImage& Image() { return *image_; }
  const std::vector<Library>& Libraries() const { return libraries_; }
  // NUL-separated host paths of the libraries, for xargs -0.
  const fs::path& LibraryListFile() const { return list_file_; }

  ~BenchImage() {
    ce::SetCurrentDevice(nullptr);
    image_.reset();
    std::error_code ignored;
    if (!temp_.empty()) fs::remove_all(temp_, ignored);
  }

 private:
  BenchImage() : scale_(ScaleFromEnvironment()) {
    std::string pattern = (fs::temp_directory_path() / "korvane-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      error_ = "cannot make a temp folder";
      return;
    }
    temp_ = pattern;
    dir_ = temp_ / "image";
    if (!kvgen::WriteSampleImage(dir_, kvgen::SampleOptions{scale_}, &error_)) {
      if (error_.empty()) error_ = "the sample image could not be written";
      return;
    }
    ce::ParseError parse;
    image_ = ce::DeviceImage::Open(dir_, &parse);
    if (!image_) {
      error_ = parse.ToString();
      return;
    }
    ce::SetCurrentDevice(image_.get());
    WalkLibraries(image_->GetFileSystem(), L"", libraries_);
    WriteLibraryList();
  }

  void WriteLibraryList() {
    list_file_ = temp_ / "libraries.list";
    std::ofstream list(list_file_, std::ios::binary);
    for (Library& lib : libraries_) {
      if (auto host = image_->GetFileSystem().HostPath(lib.device_path)) lib.host_path = *host;
      list << lib.host_path.string() << '\0';
    }
    if (!list) error_ = "cannot write " + list_file_.string();
  }

  int scale_;
  std::string error_;
  fs::path temp_;
  fs::path dir_;
  fs::path list_file_;
  std::unique_ptr<ce::DeviceImage> image_;
  std::vector<Library> libraries_;
};

// The image, or nullptr with the benchmark skipped.
BenchImage* ImageOrSkip(benchmark::State& state) {
  BenchImage& image = BenchImage::Get();
  if (image.Ok()) return &image;
  state.SkipWithError(image.Error().c_str());
  return nullptr;
}

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

struct ToolResult {
  bool ok = false;
  double mean_ms = 0;
  std::string output;  // of the last run
};

// Runs `command` through the shell `runs` times; each run's wall time is
// taken around popen/pclose, so the tool's process start is part of it, as
// it is for a user typing the command.
ToolResult TimeTool(const std::string& command, int runs) {
  ToolResult result;
  double total_ms = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::string output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    total_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // grep says 1 for "no match" and xargs 123 when one of its greps did.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != 0 && code != 1 && code != 123) return result;
    result.output = std::move(output);
  }
  result.ok = true;
  result.mean_ms = total_ms / runs;
  return result;
}

// As many tool runs as the benchmark made iterations, within reason.
int ToolRuns(const benchmark::State& state) {
  const auto n = static_cast<int>(state.iterations());
  return n < 10 ? 10 : (n > 30 ? 30 : n);
}

// Times the loop body itself, so our mean can be set beside the tool's.
class LoopTimer {
 public:
  void Start() { start_ = Clock::now(); }
  void Stop() { total_ += Clock::now() - start_; }
  double MeanMs(const benchmark::State& state) const {
    const auto n = state.iterations() ? state.iterations() : 1;
    return std::chrono::duration<double, std::milli>(total_).count() / static_cast<double>(n);
  }

 private:
  Clock::time_point start_;
  Clock::duration total_{};
};

void ReportRatio(benchmark::State& state, double ours_ms, const ToolResult& tool, long ours_count,
                 long tool_count, const char* tool_name) {
  if (!tool.ok) {
    state.SkipWithError((std::string(tool_name) + " failed").c_str());
    return;
  }
  state.counters["ours_ms"] = ours_ms;
  state.counters["tool_ms"] = tool.mean_ms;
  state.counters["x_tool"] = tool.mean_ms > 0 ? ours_ms / tool.mean_ms : 0;
  std::string label = std::string(tool_name) + " " + std::to_string(tool_count) + ", ours " +
                      std::to_string(ours_count);
  if (tool_count != ours_count) label += " (COUNTS DIFFER)";
  state.SetLabel(label);
}

long CountLines(const std::string& text) {
  long lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// Sum of the counts in grep -c output ("count" or "file:count" lines).
long SumGrepCounts(const std::string& output, long* files_with_match = nullptr) {
  long total = 0;
  long files = 0;
  std::size_t pos = 0;
  while (pos < output.size()) {
    std::size_t end = output.find('\n', pos);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(pos, end - pos);
    const std::size_t colon = line.rfind(':');
    const long count = std::atol(line.c_str() + (colon == std::string::npos ? 0 : colon + 1));
    total += count;
    files += count > 0;
    pos = end + 1;
  }
  if (files_with_match) *files_with_match = files;
  return total;
}

std::uint64_t FileBytes(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

void BM_FindDlls(benchmark::State& state) {
  BenchImage* image = ImageOrSkip(state);
  if (!image) return;
  ce::HostFileSystem& fsys = image->Image().GetFileSystem();
  LoopTimer timer;
  std::size_t found = 0;
  for (auto _ : state) {
    timer.Start();
    std::vector<Library> libraries;
    WalkLibraries(fsys, L"", libraries);
    found = libraries.size();
    benchmark::DoNotOptimize(libraries.data());
    timer.Stop();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(found));
  const ToolResult tool = TimeTool(
      "LC_ALL=C find " + ShellQuote(image->FsRoot().string()) + " -iname '*.dll'", ToolRuns(state));
  ReportRatio(state, timer.MeanMs(state), tool, static_cast<long>(found), CountLines(tool.output),
              "find");
}
BENCHMARK(BM_FindDlls)->Unit(benchmark::kMillisecond);

// Lines that open a key ("[...]"), as grep -c '^\[' counts them.
long CountKeyLines(const std::string& text) {
  long keys = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (text[pos] == '[') ++keys;
    const std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return keys;
}

// grep's count of key lines, the plain tool's reading of the same file.
std::string GrepKeysCommand(const BenchImage& image) {
  return "LC_ALL=C grep -c '^\\[' " + ShellQuote(image.RegistryFile().string());
}

void BM_RegistryLoad(benchmark::State& state) {
  BenchImage* image = ImageOrSkip(state);
  if (!image) return;
  const fs::path file = image->RegistryFile();
  LoopTimer timer;
  long keys = 0;
  for (auto _ : state) {
    timer.Start();
    ce::ParseError error;
    std::unique_ptr<ce::Registry> registry = ce::Registry::Load(file, &error);
    timer.Stop();
    if (!registry) {
      state.SkipWithError(error.ToString().c_str());
      return;
    }
    benchmark::DoNotOptimize(registry.get());
    // Freeing the tree is not part of loading it.
    state.PauseTiming();
    registry.reset();
    state.ResumeTiming();
  }
  // Keys as the loaded registry exports them, to check against grep.
  ce::ParseError error;
  if (auto registry = ce::Registry::Load(file, &error))
    keys = CountKeyLines(registry->ExportText());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileBytes(file)));
  state.SetItemsProcessed(state.iterations() * keys);
  const ToolResult tool = TimeTool(GrepKeysCommand(*image), ToolRuns(state));
  ReportRatio(state, timer.MeanMs(state), tool, keys, SumGrepCounts(tool.output), "grep");
}
BENCHMARK(BM_RegistryLoad)->Unit(benchmark::kMillisecond);

void BM_RegistryExport(benchmark::State& state) {
  BenchImage* image = ImageOrSkip(state);
  if (!image) return;
  ce::ParseError error;
  std::unique_ptr<ce::Registry> registry = ce::Registry::Load(image->RegistryFile(), &error);
  if (!registry) {
    state.SkipWithError(error.ToString().c_str());
    return;
  }
  LoopTimer timer;
  std::size_t bytes = 0;
  std::string text;
  for (auto _ : state) {
    timer.Start();
    text = registry->ExportText();
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
    timer.Stop();
  }
  const long keys = CountKeyLines(text);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(state.iterations() * keys);
  const ToolResult tool = TimeTool(GrepKeysCommand(*image), ToolRuns(state));
  ReportRatio(state, timer.MeanMs(state), tool, keys, SumGrepCounts(tool.output), "grep");
}
BENCHMARK(BM_RegistryExport)->Unit(benchmark::kMillisecond);

void BM_DeviceImageOpen(benchmark::State& state) {
  BenchImage* image = ImageOrSkip(state);
  if (!image) return;
  for (auto _ : state) {
    ce::ParseError error;
    std::unique_ptr<ce::DeviceImage> opened = ce::DeviceImage::Open(image->Dir(), &error);
    if (!opened) {
      state.SkipWithError(error.ToString().c_str());
      return;
    }
    benchmark::DoNotOptimize(opened.get());
    state.PauseTiming();
    opened.reset();
    state.ResumeTiming();
  }
  const std::uint64_t bytes =
      FileBytes(image->RegistryFile()) + FileBytes(image->Dir() / "device.json");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_DeviceImageOpen)->Unit(benchmark::kMillisecond);

// The company of one library as the DLL's page reads it: the block through
// the platform's path function, the first translation, then its string.
bool ReadCompany(const std::wstring& device_path) {
  auto block = ce::GetFileVersionInfo(device_path);
  if (!block) return false;
  auto translation = ce::VerQueryValue(*block, L"\\VarFileInfo\\Translation");
  std::wstring table = L"040904B0";
  if (translation && translation->data.size() >= 4) {
    const auto& d = translation->data;
    const unsigned language = d[0] | (d[1] << 8);
    const unsigned code_page = d[2] | (d[3] << 8);
    wchar_t key[9];
    std::swprintf(key, 9, L"%04X%04X", language, code_page);
    table = key;
  }
  return ce::VerQueryString(*block, L"\\StringFileInfo\\" + table + L"\\CompanyName").has_value();
}

void BM_VersionInfoOfEveryDll(benchmark::State& state) {
  BenchImage* image = ImageOrSkip(state);
  if (!image) return;
  const std::vector<Library>& libraries = image->Libraries();
  std::uint64_t bytes = 0;
  for (const Library& lib : libraries) bytes += lib.size;
  LoopTimer timer;
  long with_company = 0;
  for (auto _ : state) {
    timer.Start();
    with_company = 0;
    for (const Library& lib : libraries) with_company += ReadCompany(lib.device_path);
    timer.Stop();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(libraries.size()));
  // Version strings are UTF-16LE, so the key is searched as such; grep still
  // reads every byte of every library, which is the cost being compared.
  const std::string command = "LC_ALL=C xargs -0 -a " +
                              ShellQuote(image->LibraryListFile().string()) +
                              " grep -H -a -c -P 'C\\x00o\\x00m\\x00p\\x00a\\x00n\\x00y\\x00"
                              "N\\x00a\\x00m\\x00e\\x00'";
  const ToolResult tool = TimeTool(command, ToolRuns(state));
  long tool_files = 0;
  SumGrepCounts(tool.output, &tool_files);
  ReportRatio(state, timer.MeanMs(state), tool, with_company, tool_files, "grep");
}
BENCHMARK(BM_VersionInfoOfEveryDll)->Unit(benchmark::kMillisecond);

}  // namespace
