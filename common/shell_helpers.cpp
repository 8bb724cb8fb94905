#include "common/shell_helpers.h"

#include "common/format_helpers.h"
#include "common/message_box.h"
#include "common/suite_services.h"
#include "platform/error.h"
#include "platform/shell.h"

namespace korvane {
namespace {

// What a handheld-only request would have run, for the user to see.
void TellRecorded(const ce::OpenResult& result) {
  if (result.outcome == ce::OpenOutcome::RecordedOnly && !result.message.empty())
    SuiteMessageBox(result.message, L"", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

void ShowLastError() {
  const std::wstring text = ce::SystemMessageText(ce::GetLastError());
  SuiteMessageBox(text, L"Error", MB_OK | MB_ICONINFORMATION);
}

bool ShellOpen(const std::wstring& file, const std::wstring& parameters, bool explorer) {
  ce::Shell* shell = SuiteShell();
  if (!shell) {
    ce::SetLastError(ce::ERROR_FILE_NOT_FOUND);
    ShowLastError();
    return false;
  }
  ce::ShellExecuteInfo info;
  info.verb = L"open";
  info.file = explorer ? kFileExplorerProgram : file;
  info.parameters = explorer ? file : parameters;
  const ce::OpenResult result = shell->ShellExecuteEx(info);
  if (!result.ok()) {
    ce::SetLastError(result.error);
    ShowLastError();
    return false;
  }
  TellRecorded(result);
  return true;
}

bool OpenControlPanel(int applet, int tab) {
  return ShellOpen(kControlPanelProgram, ControlPanelParameters(applet, tab), false);
}

void LaunchHelp() {
  // Started as a process whose result nobody checks; the request is still
  // recorded and shown where the desktop has no such viewer.
  ce::Shell* shell = SuiteShell();
  if (!shell) return;
  ce::ShellExecuteInfo info;
  info.verb = L"open";
  info.file = kHelpProgram;
  info.parameters = kHelpTopic;
  TellRecorded(shell->ShellExecuteEx(info));
}

std::vector<SystemIconArt> SystemIconArtwork() {
  std::vector<SystemIconArt> out;
  for (const auto& kind : ce::SystemSmallIcons()) out.push_back({kind.name, kind.theme_icon});
  return out;
}

}  // namespace korvane
