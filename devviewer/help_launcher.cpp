/*
 * Sends help requests through a shell set on a host folder and reads its record back as program
 * and topic pairs.
 */
#include "devviewer/help_launcher.h"

#include "devviewer/quorra_strings.h"
#include "platform/filesystem.h"
#include "platform/shell.h"

namespace quorra {

// The shell is built on the file system, so that member must stay declared first. An empty image
// path is passed on empty, not as "fs".
CHelpLauncher::CHelpLauncher(const std::filesystem::path& image)
    : m_pFileSystem(std::make_unique<ce::HostFileSystem>(image.empty() ? image : image / "fs")),
      m_pShell(std::make_unique<ce::Shell>(*m_pFileSystem)) {}

// Defined here, where the forward-declared types are complete.
CHelpLauncher::~CHelpLauncher() = default;

std::wstring CHelpLauncher::Launch(const std::wstring& topic) {
  ce::OpenResult result = m_pShell->ShellExecuteEx({L"open", kHelpProgram, topic});
  if (!result.message.empty()) return result.message;
  return std::wstring(kHelpProgram) + L" " + topic;
}

std::vector<HelpRequest> CHelpLauncher::Requests() const {
  std::vector<HelpRequest> out;
  for (const ce::ShellExecuteInfo& info : m_pShell->Requests())
    out.push_back({info.file, info.parameters});
  return out;
}

}  // namespace quorra
