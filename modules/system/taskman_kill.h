// Ending a process from the Task Manager: the refusal for the system's own
// processes, the close request to its window first, then the warning and
// the termination.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace ce {
class Kernel;
}

namespace korvane {

class CProcessNode;
class CWindowNode;

inline constexpr const wchar_t* kCriticalProcessText =
    L"This is a critical process. The program cannot end this process.";
inline constexpr const wchar_t* kCriticalProcessCaption = L"Unable to Terminate Process";
// String 65009.
inline constexpr const wchar_t* kTerminateWarning =
    L"WARNING: Terminating a process can cause undesired results including loss of data and "
    L"system instability. The process will not be given the chance to save its state or data "
    L"before it is terminated. Are you sure you want to terminate the process?";
inline constexpr const wchar_t* kTerminateWarningCaption = L"Warning";
inline constexpr const wchar_t* kProcessGoneText = L"The process is no longer exist.";
inline constexpr const wchar_t* kAccessDeniedText =
    L"The operation could not be completed.\n\nAccess is denied.";
inline constexpr const wchar_t* kAccessDeniedCaption = L"Unable To Terminate Process";
inline constexpr std::chrono::milliseconds kCloseWait{200};

// device.exe, gwes.exe, nk.exe and filesys.exe, in any case.
bool IsCriticalProcess(std::wstring_view exeName);

enum class EndProcessResult {
  NotAProcess,   // no process node, or process id 0
  Critical,      // refused
  WindowClosed,  // its window went away on the close request
  Declined,      // the warning was answered No
  AlreadyGone,   // could not be opened: the user was told
  Ended,
  AccessDenied,  // termination failed: the user was told
};
// The results after which the process item leaves the tree.
bool RemovesItem(EndProcessResult result);

class ProcessEnder {
 public:
  explicit ProcessEnder(ce::Kernel& kernel) : m_kernel(kernel) {}

  // The pause after the close request (a sleep unless replaced).
  std::function<void(std::chrono::milliseconds)> wait;
  // The wait cursor on (true) and off (false), around opening and
  // terminating.
  std::function<void(bool)> busy;

  // Ends the process of the item named `exeName` with node `process`;
  // `window` is the node of its "Window" folder, if it has one. Questions
  // and messages go through the suite's message boxes.
  EndProcessResult End(const std::wstring& exeName, const CProcessNode* process,
                       const CWindowNode* window);

 private:
  bool WindowClosedOnRequest(const CWindowNode& window);
  EndProcessResult Terminate(const CProcessNode& process);
  void Busy(bool on) const {
    if (busy) busy(on);
  }

  ce::Kernel& m_kernel;
};

}  // namespace korvane
