// Reading device.json in process: the JSON pass alone and the whole parse
// with every section read, in bytes per second of the file.
//
// The file is KORVANE_BENCH_DEVICE_JSON when that names one, else the
// device.json of the sample image written once per process at
// KORVANE_BENCH_SCALE (default 100) into a temp folder removed at exit.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/device_json.h"
#include "platform/json_scan.h"
#include "sample/sample_image.h"

namespace {

namespace fs = std::filesystem;

class BenchFile {
 public:
  static BenchFile& Get() {
    static BenchFile file;
    return file;
  }
  const std::string& Text() const { return text_; }
  const std::string& Error() const { return error_; }

  ~BenchFile() {
    std::error_code ignored;
    if (!temp_.empty()) fs::remove_all(temp_, ignored);
  }

 private:
  BenchFile() {
    fs::path file;
    if (const char* named = std::getenv("KORVANE_BENCH_DEVICE_JSON"); named && *named) {
      file = named;
    } else if (!WriteSample(file)) {
      return;
    }
    if (ce::ReadWholeFile(file, text_) != 0) error_ = "cannot read " + file.string();
  }

  bool WriteSample(fs::path& file) {
    const char* scale_text = std::getenv("KORVANE_BENCH_SCALE");
    const int scale = scale_text && std::atoi(scale_text) > 0 ? std::atoi(scale_text) : 100;
    std::string pattern = (fs::temp_directory_path() / "korvane-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      error_ = "cannot make a temp folder";
      return false;
    }
    temp_ = pattern;
    if (!kvgen::WriteSampleImage(temp_ / "image", kvgen::SampleOptions{scale}, &error_)) {
      if (error_.empty()) error_ = "the sample image could not be written";
      return false;
    }
    file = temp_ / "image" / "device.json";
    return true;
  }

  fs::path temp_;
  std::string text_;
  std::string error_;
};

const std::string* TextOrSkip(benchmark::State& state) {
  BenchFile& file = BenchFile::Get();
  if (!file.Error().empty()) {
    state.SkipWithError(file.Error().c_str());
    return nullptr;
  }
  return &file.Text();
}

void BM_JsonScan(benchmark::State& state) {
  const std::string* text = TextOrSkip(state);
  if (!text) return;
  ce::JsonReader reader(ce::kMaxJsonDepth);
  for (auto _ : state) {
    const ce::JsonScanResult result = reader.Read(*text);
    benchmark::DoNotOptimize(result.root);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text->size()));
}
BENCHMARK(BM_JsonScan)->Unit(benchmark::kMillisecond);

void BM_ParseDeviceJson(benchmark::State& state) {
  const std::string* text = TextOrSkip(state);
  if (!text) return;
  for (auto _ : state) {
    std::vector<ce::ParseError> errors;
    auto desc = ce::ParseDeviceJson(*text, "device.json", &errors);
    if (!desc) {
      state.SkipWithError(errors.empty() ? "refused" : errors.front().ToString().c_str());
      return;
    }
    benchmark::DoNotOptimize(desc);
    state.PauseTiming();  // freeing the description is not part of reading it
    desc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text->size()));
}
BENCHMARK(BM_ParseDeviceJson)->Unit(benchmark::kMillisecond);

}  // namespace
