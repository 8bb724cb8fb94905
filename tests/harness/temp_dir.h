// Every folder a test writes to: a fresh one under the system's temporary
// folder (TMPDIR when set), named by mkdtemp so that parallel test
// processes never share one, and removed with all it holds when the object
// goes.
#pragma once

#include <filesystem>
#include <string_view>

namespace kvtest {

class TempDir {
 public:
  // `tag` starts the folder's name, to tell leftovers apart; throws
  // std::runtime_error when no folder can be made.
  explicit TempDir(std::string_view tag = "korvane-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }

 private:
  std::filesystem::path m_path;
};

}  // namespace kvtest
