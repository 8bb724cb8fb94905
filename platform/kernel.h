// The handheld's kernel-side services over a device image: system facts,
// OS version, display capabilities, memory and store status, power, the
// clock, and processes with their modules and top-level windows.
//
// Queries keep the device's contracts (BOOL results, the thread's last
// error) with typed records. Changes the user makes (ending a process,
// closing a window) live for the session only; device.json is never
// rewritten.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device_json.h"
#include "platform/error.h"
#include "platform/locale.h"
#include "platform/time_types.h"

namespace ce {

using WORD = std::uint16_t;
using BYTE = std::uint8_t;
using HWND = std::uint32_t;  // 0 is no window

// ---- Clock ----

// The device's clock. With a fixed start it stands still (tests move it with
// Advance/Set) unless told to run; otherwise it is the host's UTC clock.
class SystemClock {
 public:
  SystemClock();  // host time
  SystemClock(FILETIME start, bool runs);
  FILETIME Now() const;
  void Set(FILETIME now);  // from then on stands still at `now` or runs from it
  void Advance(std::chrono::milliseconds delta);
  bool IsFixed() const;

 private:
  mutable std::mutex mutex_;
  bool fixed_ = false;
  bool runs_ = true;
  std::uint64_t base_ = 0;  // FILETIME value at steady_start_
  std::chrono::steady_clock::time_point steady_start_;
};

// ---- Records ----

struct SYSTEM_INFO {
  WORD wProcessorArchitecture = 0;
  DWORD dwPageSize = 0;
  DWORD lpMinimumApplicationAddress = 0x10000;
  DWORD lpMaximumApplicationAddress = 0x7FFFFFFF;
  DWORD dwActiveProcessorMask = 1;
  DWORD dwNumberOfProcessors = 0;
  DWORD dwProcessorType = 0;
  DWORD dwAllocationGranularity = 0;
  WORD wProcessorLevel = 0;
  WORD wProcessorRevision = 0;
};

inline constexpr DWORD VER_PLATFORM_WIN32_CE = 3;
struct OSVERSIONINFO {
  DWORD dwOSVersionInfoSize = 276;
  DWORD dwMajorVersion = 0;
  DWORD dwMinorVersion = 0;
  DWORD dwBuildNumber = 0;
  DWORD dwPlatformId = 0;
  std::wstring szCSDVersion;
};

struct MEMORYSTATUS {
  DWORD dwLength = 32;
  DWORD dwMemoryLoad = 0;
  DWORD dwTotalPhys = 0;
  DWORD dwAvailPhys = 0;
  DWORD dwTotalPageFile = 0;
  DWORD dwAvailPageFile = 0;
  DWORD dwTotalVirtual = 0;
  DWORD dwAvailVirtual = 0;
};

struct STORE_INFORMATION {
  DWORD dwStoreSize = 0;
  DWORD dwFreeSize = 0;
};

inline constexpr BYTE AC_LINE_OFFLINE = 0;
inline constexpr BYTE AC_LINE_ONLINE = 1;
inline constexpr BYTE AC_LINE_UNKNOWN = 255;
inline constexpr BYTE BATTERY_PERCENTAGE_UNKNOWN = 255;
inline constexpr DWORD BATTERY_LIFE_UNKNOWN = 0xFFFFFFFF;
struct SYSTEM_POWER_STATUS_EX2 {
  BYTE ACLineStatus = 0;
  BYTE BatteryFlag = 0;
  BYTE BatteryLifePercent = 0;
  BYTE Reserved1 = 0;
  DWORD BatteryLifeTime = 0;
  DWORD BatteryFullLifeTime = 0;
  BYTE Reserved2 = 0;
  BYTE BackupBatteryFlag = 0;
  BYTE BackupBatteryLifePercent = 0;
  BYTE Reserved3 = 0;
  DWORD BackupBatteryLifeTime = 0;
  DWORD BackupBatteryFullLifeTime = 0;
  DWORD BatteryVoltage = 0;
  LONG BatteryCurrent = 0;
  DWORD BatteryAverageInterval = 0;
  LONG BatteryAverageCurrent = 0;
  LONG BatterymAHourConsumed = 0;
  LONG BatteryTemperature = 0;
  DWORD BackupBatteryVoltage = 0;
  BYTE BatteryChemistry = 0;
};

// GetDeviceCaps indexes.
inline constexpr int DRIVERVERSION = 0;
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int SIZEPALETTE = 104;

// ---- Toolhelp ----

inline constexpr DWORD TH32CS_SNAPPROCESS = 0x00000002;
inline constexpr DWORD TH32CS_SNAPMODULE = 0x00000008;
inline constexpr DWORD TH32CS_SNAPNOHEAPS = 0x40000000;

struct PROCESSENTRY32 {
  DWORD dwSize = 564;
  DWORD cntUsage = 0;
  DWORD th32ProcessID = 0;
  DWORD th32DefaultHeapID = 0;
  DWORD th32ModuleID = 0;
  DWORD cntThreads = 0;
  DWORD th32ParentProcessID = 0;
  LONG pcPriClassBase = 0;
  DWORD dwFlags = 0;
  std::wstring szExeFile;  // at most 259 characters
  DWORD th32MemoryBase = 0;
  DWORD th32AccessKey = 0;
};

struct MODULEENTRY32 {
  DWORD dwSize = 1076;
  DWORD th32ModuleID = 0;
  DWORD th32ProcessID = 0;
  DWORD GlblcntUsage = 0;
  DWORD ProccntUsage = 0;
  DWORD modBaseAddr = 0;
  DWORD modBaseSize = 0;
  DWORD hModule = 0;
  std::wstring szModule;   // at most 255 characters
  std::wstring szExePath;  // at most 259 characters
};

// A toolhelp snapshot: the records are copied when it is taken, so later
// changes do not show in it. Closes when destroyed.
class ToolhelpSnapshot {
 public:
  ToolhelpSnapshot() = default;
  ToolhelpSnapshot(std::vector<PROCESSENTRY32> processes, std::vector<MODULEENTRY32> modules,
                   FaultTable* faults);
  bool IsValid() const { return valid_; }
  explicit operator bool() const { return valid_; }
  // First/next record; false with ERROR_NO_MORE_FILES at the end (and
  // ERROR_INVALID_HANDLE on an invalid snapshot). A record whose dwSize is
  // smaller than the platform's fails with ERROR_INVALID_PARAMETER.
  bool Process32First(PROCESSENTRY32& entry);
  bool Process32Next(PROCESSENTRY32& entry);
  bool Module32First(MODULEENTRY32& entry);
  bool Module32Next(MODULEENTRY32& entry);
  void Close();  // CloseToolhelp32Snapshot

 private:
  std::vector<PROCESSENTRY32> processes_;
  std::vector<MODULEENTRY32> modules_;
  std::size_t next_process_ = 0;
  std::size_t next_module_ = 0;
  FaultTable* faults_ = nullptr;
  bool valid_ = false;
};

inline constexpr DWORD PROCESS_TERMINATE = 0x0001;
inline constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
inline constexpr DWORD PROCESS_ALL_ACCESS = 0x001F0FFF;

// An open process (OpenProcess); closes when destroyed.
class ProcessHandle {
 public:
  ProcessHandle() = default;
  ProcessHandle(DWORD id, DWORD access) : id_(id), access_(access), valid_(true) {}
  bool IsValid() const { return valid_; }
  explicit operator bool() const { return valid_; }
  DWORD Id() const { return id_; }
  DWORD Access() const { return access_; }
  void Close() { valid_ = false; }

 private:
  DWORD id_ = 0;
  DWORD access_ = 0;
  bool valid_ = false;
};

inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr int GWL_STYLE = -16;
inline constexpr DWORD WM_CLOSE = 0x0010;

// ---- The kernel ----

// The queries are virtual: the host device answers them from the running
// machine (platform/host/host_kernel.h).
class Kernel {
 public:
  // `desc` is the image's description; missing sections make their queries fail.
  Kernel(const DeviceDescription& desc, FaultTable& faults);
  // The same with the process list handed over apart, so that a caller done
  // with it can move it in (a large image lists thousands); desc.processes
  // is not read.
  Kernel(const DeviceDescription& desc, FaultTable& faults,
         std::optional<std::vector<ProcessDesc>> processes);
  virtual ~Kernel();
  Kernel(const Kernel&) = delete;
  Kernel& operator=(const Kernel&) = delete;

  // Replaces memory, store and power after the image changed on disk; the
  // system facts, processes and windows keep their session state.
  void Update(const DeviceDescription& desc);

  // System facts.
  virtual SYSTEM_INFO GetSystemInfo() const;
  // False with ERROR_NOT_SUPPORTED when the image has no OS version, and
  // ERROR_INVALID_PARAMETER when dwOSVersionInfoSize is not 276.
  virtual bool GetVersionEx(OSVERSIONINFO& info);
  virtual int GetDeviceCaps(int index) const;  // 0 for an index the display does not answer
  const LocaleInfo& Locale() const { return locale_; }

  // Memory: GlobalMemoryStatus fills nothing when the image has no memory
  // section (the caller's zeroed record stays) and returns whether it filled.
  virtual bool GlobalMemoryStatus(MEMORYSTATUS& status);
  virtual bool GetStoreInformation(STORE_INFORMATION& info);
  // BatteryFlag etc. as the image says; returns the record's size (0 on failure).
  virtual DWORD GetSystemPowerStatusEx2(SYSTEM_POWER_STATUS_EX2& status, DWORD length, bool update);

  // Time.
  SystemClock& Clock() { return clock_; }
  SYSTEMTIME GetSystemTime() const;
  SYSTEMTIME GetLocalTime() const;
  FILETIME GetSystemTimeAsFileTime() const { return clock_.Now(); }
  // TIME_ZONE_ID_STANDARD or _DAYLIGHT for now; _UNKNOWN for a zone without daylight time.
  DWORD GetTimeZoneInformation(TimeZoneInfo& info) const;
  // Milliseconds since the image was opened (wraps at 2^32).
  DWORD GetTickCount() const;

  // Processes.
  virtual DWORD GetCurrentProcessId() const;
  // flags TH32CS_SNAPPROCESS (all processes) or TH32CS_SNAPMODULE (the
  // modules of `process_id`, 0 = the caller). Fails (invalid snapshot) with
  // ERROR_NOT_SUPPORTED when the image has no processes, and
  // ERROR_INVALID_PARAMETER for a process that does not exist.
  virtual ToolhelpSnapshot CreateToolhelp32Snapshot(DWORD flags, DWORD process_id);
  // ERROR_INVALID_PARAMETER for a process that does not exist (or ended),
  // ERROR_ACCESS_DENIED for one the image marks as not openable.
  virtual ProcessHandle OpenProcess(DWORD access, DWORD process_id);
  // The executable's device path; without a handle the caller's own.
  virtual std::optional<std::wstring> GetModuleFileName(const ProcessHandle* process,
                                                        std::size_t max_chars = 260);
  // Ends the process: its windows go, later snapshots leave it out. Needs
  // PROCESS_TERMINATE access; a protected process fails with ERROR_ACCESS_DENIED.
  virtual bool TerminateProcess(ProcessHandle& process, DWORD exit_code);
  virtual std::optional<DWORD> ExitCodeOf(DWORD process_id) const;  // of an ended process

  // Windows, top level, in enumeration order.
  virtual std::vector<HWND> EnumWindows() const;
  virtual bool IsWindow(HWND hwnd) const;
  virtual bool IsWindowVisible(HWND hwnd) const;
  virtual LONG GetWindowLong(HWND hwnd, int index) const;   // GWL_STYLE: WS_VISIBLE when visible
  virtual DWORD GetWindowThreadProcessId(HWND hwnd) const;  // 0 for no window
  virtual std::wstring GetWindowText(HWND hwnd, std::size_t max_chars = 200) const;
  virtual std::wstring GetClassName(HWND hwnd) const;
  // The first window whose class and title match (an empty view matches any).
  virtual HWND FindWindow(std::wstring_view class_name, std::wstring_view title) const;
  // WM_CLOSE: a window that closes on request goes away (its process may
  // end with it); others stay. False with ERROR_INVALID_HANDLE for no window.
  virtual bool PostMessage(HWND hwnd, DWORD message);
  virtual bool SetForegroundWindow(HWND hwnd);
  virtual HWND GetForegroundWindow() const;
  // Windows the calling program shows itself (its frame), owned by the
  // caller's process; so the Task Manager finds them as on the device.
  HWND CreateWindowRecord(std::wstring_view title, std::wstring_view class_name, bool visible);
  bool DestroyWindow(HWND hwnd);

 private:
  struct Window {
    HWND hwnd = 0;
    DWORD process_id = 0;
    WindowDesc desc;
  };
  struct Process {
    ProcessDesc desc;
    bool ended = false;
    DWORD exit_code = 0;
  };
  Process* FindLiveProcess(DWORD id);
  const Process* FindLiveProcess(DWORD id) const;
  const Window* FindWindowRecord(HWND hwnd) const;
  void EndProcess(Process& process, DWORD exit_code);

  mutable std::mutex mutex_;
  FaultTable& faults_;
  SystemDesc system_;
  LocaleInfo locale_;
  std::optional<MemoryDesc> memory_;
  std::optional<StoreDesc> store_;
  std::optional<PowerDesc> power_;
  bool have_processes_ = false;
  std::vector<Process> processes_;
  std::vector<Window> windows_;
  HWND next_hwnd_ = 0x00010010;
  HWND foreground_ = 0;
  DWORD self_id_ = 0;
  SystemClock clock_;
  std::chrono::steady_clock::time_point opened_;
};

}  // namespace ce
