// Helpers for the device-image tests: the hand-made images under
// tests/fixtures/image/ and scratch copies of them.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/atomic_file.h"

namespace devtest {

inline std::filesystem::path FixtureImage(const std::string& name) {
  return std::filesystem::path(KORVANE_FIXTURES) / "image" / name;
}

// A fresh folder, removed when the object goes.
class ScratchDir {
 public:
  ScratchDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("korvane-image-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A copy of a fixture image in a scratch folder, for tests that change it.
class ImageCopy : public ScratchDir {
 public:
  explicit ImageCopy(const std::string& fixture) {
    std::filesystem::copy(FixtureImage(fixture), Path(), std::filesystem::copy_options::recursive);
  }
  void WriteJson(const std::string& text) const {
    std::ofstream(Path() / "device.json", std::ios::binary | std::ios::trunc) << text;
  }
};

inline std::string ReadAll(const std::filesystem::path& file) {
  std::string bytes;
  ce::ReadWholeFile(file, bytes);
  return bytes;
}

}  // namespace devtest
