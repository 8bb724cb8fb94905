// Help on the handheld is "peghelp.exe TOPIC", started through the shell.
// Here the shell records the request and says what the handheld would run.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ce {
class HostFileSystem;
class Shell;
}  // namespace ce

namespace quorra {

struct HelpRequest {
  std::wstring program;
  std::wstring topic;
};

class CHelpLauncher {
 public:
  // `image` is the device image folder; its fs/ is the device's "\".
  explicit CHelpLauncher(const std::filesystem::path& image);
  ~CHelpLauncher();

  // Starts the help viewer on `topic`; returns the shell's account of it
  // for the user.
  std::wstring Launch(const std::wstring& topic);
  // Every request made through the shell, oldest first.
  std::vector<HelpRequest> Requests() const;

 private:
  std::unique_ptr<ce::HostFileSystem> m_pFileSystem;
  std::unique_ptr<ce::Shell> m_pShell;
};

}  // namespace quorra
