// Helpers for the device-image tests: the hand-made images under
// tests/fixtures/image/ and scratch copies of them.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/atomic_file.h"
#include "temp_dir.h"

namespace devtest {

inline std::filesystem::path FixtureImage(const std::string& name) {
  return std::filesystem::path(KORVANE_FIXTURES) / "image" / name;
}

// A copy of a fixture image in a scratch folder, for tests that change it.
class ImageCopy : public kvtest::TempDir {
 public:
  explicit ImageCopy(const std::string& fixture) : TempDir("korvane-image-test") {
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
