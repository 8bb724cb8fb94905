// The kernel's services answered from the running machine: processes and
// their shared objects from /proc, memory from /proc/meminfo, the store
// from the file system holding the home folder, power from
// /sys/class/power_supply. Every query reads afresh. System facts, the
// clock and the suite's own window records stay with the base kernel.
#pragma once

#include <map>
#include <mutex>

#include "platform/host/host_actions.h"
#include "platform/host/host_options.h"
#include "platform/host/host_proc.h"
#include "platform/host/host_x11.h"
#include "platform/kernel.h"

namespace ce {

// nice -20..19 as the handheld's priorities 247..254 around the normal 251.
LONG BasePriorityOfNice(int nice);
// The snapshot record of one process.
PROCESSENTRY32 ProcessEntryOf(const HostProcess& process, std::string_view exe_name);
// A module record; an address or size above 4 GB does not fit the 32-bit
// fields and reads 0 there.
MODULEENTRY32 ModuleEntryOf(const HostModule& module, DWORD process_id,
                            const std::filesystem::path& root);

class HostKernel : public Kernel {
 public:
  HostKernel(const DeviceDescription& desc, FaultTable& faults, HostOptions options,
             const HostActionPolicy& actions);

  bool GlobalMemoryStatus(MEMORYSTATUS& status) override;
  bool GetStoreInformation(STORE_INFORMATION& info) override;
  DWORD GetSystemPowerStatusEx2(SYSTEM_POWER_STATUS_EX2& status, DWORD length,
                                bool update) override;

  ToolhelpSnapshot CreateToolhelp32Snapshot(DWORD flags, DWORD process_id) override;
  // Any live process opens; what it may be asked is checked when asked.
  ProcessHandle OpenProcess(DWORD access, DWORD process_id) override;
  std::optional<std::wstring> GetModuleFileName(const ProcessHandle* process,
                                                std::size_t max_chars = 260) override;
  // Refused with ERROR_ACTIONS_OFF unless actions are on; then only a
  // process of the calling user ends (ERROR_ACCESS_DENIED otherwise):
  // asked to end, and made to when it has not after a moment.
  bool TerminateProcess(ProcessHandle& process, DWORD exit_code) override;
  std::optional<DWORD> ExitCodeOf(DWORD process_id) const override;

  // The display's size and depth from the X server (0 without one).
  int GetDeviceCaps(int index) const override;
  // Windows: the suite's own records, then the window manager's clients of
  // other processes. Closing one of them is an action: refused unless
  // actions are on, then only for the user's own processes.
  std::vector<HWND> EnumWindows() const override;
  bool IsWindow(HWND hwnd) const override;
  bool IsWindowVisible(HWND hwnd) const override;
  LONG GetWindowLong(HWND hwnd, int index) const override;
  DWORD GetWindowThreadProcessId(HWND hwnd) const override;
  std::wstring GetWindowText(HWND hwnd, std::size_t max_chars = 200) const override;
  std::wstring GetClassName(HWND hwnd) const override;
  HWND FindWindow(std::wstring_view class_name, std::wstring_view title) const override;
  bool PostMessage(HWND hwnd, DWORD message) override;
  bool SetForegroundWindow(HWND hwnd) override;
  HWND GetForegroundWindow() const override;

 private:
  const X11Session* Display() const;
  // The client record of an X window handle, re-reading the list when it is not known.
  std::optional<X11Window> Client(HWND hwnd) const;
  // Re-reads the section `read` fills and hands the whole to the base kernel.
  template <typename Read>
  void Refresh(Read read);

  HostOptions options_;
  const HostActionPolicy& actions_;
  mutable std::mutex host_mutex_;
  DeviceDescription live_;  // the last memory, store and power read
  std::map<DWORD, DWORD> ended_;
  mutable std::once_flag display_once_;
  mutable std::unique_ptr<X11Session> display_;
  mutable std::vector<X11Window> clients_;  // as the last enumeration saw them
};

// X window ids have 29 bits; the top bit keeps their handles apart from the
// suite's own window records.
inline constexpr HWND kX11WindowBit = 0x80000000u;
inline bool IsX11Handle(HWND hwnd) { return (hwnd & kX11WindowBit) != 0; }

}  // namespace ce
