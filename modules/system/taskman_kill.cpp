/*
 * Ends a process in steps of growing force: a close request to its window, a warning to the user,
 * then termination. End goes through them in order and returns at the first that settles the
 * matter. The messages are shown here, so the caller needs only the result, which RemovesItem
 * turns into whether the tree item goes.
 */
#include "modules/system/taskman_kill.h"

#include <thread>

#include "common/message_box.h"
#include "modules/system/taskman_nodes.h"
#include "platform/kernel.h"
#include "platform/text.h"

namespace korvane {
namespace {

constexpr ce::DWORD kTerminateExitCode = 0xFFFFFFFF;

}  // namespace

bool IsCriticalProcess(std::wstring_view exeName) {
  for (const wchar_t* critical : {L"device.exe", L"gwes.exe", L"nk.exe", L"filesys.exe"})
    if (ce::EqualsNoCase(exeName, critical)) return true;
  return false;
}

bool RemovesItem(EndProcessResult result) {
  return result == EndProcessResult::WindowClosed || result == EndProcessResult::AlreadyGone ||
         result == EndProcessResult::Ended;
}

// A posted message returns before the window has handled it, hence the pause. A window still there
// after the 200 ms counts as not closed, and End goes on to the warning.
bool ProcessEnder::WindowClosedOnRequest(const CWindowNode& window) {
  m_kernel.PostMessage(window.m_hWnd, ce::WM_CLOSE);
  if (wait)
    wait(kCloseWait);
  else
    std::this_thread::sleep_for(kCloseWait);
  return !m_kernel.IsWindow(window.m_hWnd);
}

EndProcessResult ProcessEnder::Terminate(const CProcessNode& process) {
  ce::ProcessHandle handle = m_kernel.OpenProcess(ce::PROCESS_ALL_ACCESS, process.m_dwProcessId);
  if (!handle) {
    SuiteMessageBox(kProcessGoneText, L"", MB_OK | MB_ICONEXCLAMATION);
    return EndProcessResult::AlreadyGone;
  }
  const bool ended = m_kernel.TerminateProcess(handle, kTerminateExitCode);
  handle.Close();
  if (!ended) {
    // A device that refuses every action says why in its own words.
    if (ce::GetLastError() == ce::ERROR_ACTIONS_OFF)
      SuiteMessageBox(ce::SystemMessageText(ce::ERROR_ACTIONS_OFF), kAccessDeniedCaption,
                      MB_OK | MB_ICONERROR);
    else
      SuiteMessageBox(kAccessDeniedText, kAccessDeniedCaption, MB_OK | MB_ICONERROR);
    return EndProcessResult::AccessDenied;
  }
  return EndProcessResult::Ended;
}

EndProcessResult ProcessEnder::End(const std::wstring& exeName, const CProcessNode* process,
                                   const CWindowNode* window) {
  // Comes first, so a missing node or process id 0 is turned down without a message.
  if (!process || process->m_dwProcessId == 0) return EndProcessResult::NotAProcess;
  if (IsCriticalProcess(exeName)) {
    SuiteMessageBox(kCriticalProcessText, kCriticalProcessCaption, MB_OK | MB_ICONEXCLAMATION);
    return EndProcessResult::Critical;
  }
  // A window that closes spares the user the warning, and nothing is terminated.
  if (window && WindowClosedOnRequest(*window)) return EndProcessResult::WindowClosed;
  if (SuiteMessageBox(kTerminateWarning, kTerminateWarningCaption, MB_YESNO | MB_ICONEXCLAMATION) !=
      IDYES)
    return EndProcessResult::Declined;
  Busy(true);
  const EndProcessResult result = Terminate(*process);
  Busy(false);
  return result;
}

}  // namespace korvane
