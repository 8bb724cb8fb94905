// The device image the suite runs on: its registry, file system and shell.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace ce {
class Registry;
class HostFileSystem;
class Shell;
}  // namespace ce

namespace korvane {

// Loading fails with a message naming the file and line.
class SuiteDevice {
 public:
  static std::unique_ptr<SuiteDevice> Open(const std::filesystem::path& dir, std::string* error);
  ~SuiteDevice();
  ce::Registry& Registry() { return *m_registry; }
  ce::Shell& Shell() { return *m_shell; }
  const std::filesystem::path& Dir() const { return m_dir; }
  // Makes this device the one the suite's windows use.
  void Install();

 private:
  SuiteDevice() = default;
  std::filesystem::path m_dir;
  std::unique_ptr<ce::Registry> m_registry;
  std::unique_ptr<ce::HostFileSystem> m_fs;
  std::unique_ptr<ce::Shell> m_shell;
};

}  // namespace korvane
