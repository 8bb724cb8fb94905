/*
 * Answers system, process and window queries from an in-memory copy of a device description and
 * keeps the session's changes there. Queries that can be made to fail consult the shared fault
 * table, then read state under one mutex; failures set the thread's last error. Processes and
 * windows are linked by process id, so ending a process also removes its windows. Toolhelp
 * snapshots carry their own copied records and cursors, and process handles carry just an id and
 * access rights, so both are checked against live state on later kernel calls only where a kernel
 * method looks the id up again.
 */
#include "platform/kernel.h"

#include <algorithm>

#include "platform/text.h"

namespace ce {

namespace {

constexpr std::uint64_t kTicksPerMs = 10000;  // FILETIME units per millisecond

// Divides nanoseconds since the Unix epoch by 100 to get FILETIME ticks, then shifts them to
// FILETIME's own epoch. One second after the Unix epoch is 1,000,000,000 ns, or 10,000,000 ticks,
// plus the offset.
std::uint64_t HostNowFileTime() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() / 100;
  return static_cast<std::uint64_t>(ticks) + kFileTimeUnixEpochSeconds * 10000000ULL;
}

// Limits are in wchar_t units and exclude any terminator, so callers modelling a buffer with a NUL
// pass one less than its size.
std::wstring Cut(const std::wstring& text, std::size_t max_chars) {
  return text.size() > max_chars ? text.substr(0, max_chars) : text;
}

// Returns false so a BOOL-style method can set the last error and leave in one statement. Methods
// with other result types call it for the error alone and return their own empty value.
bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

}  // namespace

// ---- SystemClock ----

SystemClock::SystemClock() : steady_start_(std::chrono::steady_clock::now()) {}

SystemClock::SystemClock(FILETIME start, bool runs)
    : fixed_(true),
      runs_(runs),
      base_(start.Value()),
      steady_start_(std::chrono::steady_clock::now()) {}

// A running clock adds steady-clock time to base_, so changes to the host's wall clock don't
// disturb it: 1 ms elapsed adds 10,000 ticks. base_ and steady_start_ form a pair and must be
// replaced together under the lock.
FILETIME SystemClock::Now() const {
  std::lock_guard lock(mutex_);
  if (!fixed_) return FILETIME::FromValue(HostNowFileTime());
  std::uint64_t value = base_;
  if (runs_) {
    auto elapsed = std::chrono::steady_clock::now() - steady_start_;
    value += static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 100);
  }
  return FILETIME::FromValue(value);
}

void SystemClock::Set(FILETIME now) {
  std::lock_guard lock(mutex_);
  // Must be tested before fixed_ is set. A clock still on host time stops at the new value, while
  // one that already had a fixed base keeps its running or standing state.
  if (!fixed_) runs_ = false;
  fixed_ = true;
  base_ = now.Value();
  steady_start_ = std::chrono::steady_clock::now();
}

void SystemClock::Advance(std::chrono::milliseconds delta) {
  // Now() takes the same non-recursive mutex, so it has to be called before this method locks;
  // calling it under the lock would deadlock.
  FILETIME now = Now();
  // 1500 ms becomes 15,000,000 ticks. A negative delta moves the clock back, because the unsigned
  // multiplication and addition wrap modulo 2^64.
  std::uint64_t moved = now.Value() + static_cast<std::uint64_t>(delta.count()) * kTicksPerMs;
  std::lock_guard lock(mutex_);
  if (!fixed_) runs_ = true;  // a host clock keeps running from the new time
  fixed_ = true;
  base_ = moved;
  steady_start_ = std::chrono::steady_clock::now();
}

// A host clock that was advanced has a base of its own but still runs, so it doesn't count as
// fixed here.
bool SystemClock::IsFixed() const {
  std::lock_guard lock(mutex_);
  return fixed_ && !runs_;
}

// ---- ToolhelpSnapshot ----

ToolhelpSnapshot::ToolhelpSnapshot(std::vector<PROCESSENTRY32> processes,
                                   std::vector<MODULEENTRY32> modules, FaultTable* faults)
    : processes_(std::move(processes)),
      modules_(std::move(modules)),
      faults_(faults),
      valid_(true) {}

// Rewinds the cursor and lets Process32Next do the checks, so a snapshot can be walked again from
// the start.
bool ToolhelpSnapshot::Process32First(PROCESSENTRY32& entry) {
  next_process_ = 0;
  return Process32Next(entry);
}

bool ToolhelpSnapshot::Process32Next(PROCESSENTRY32& entry) {
  if (!valid_) return Fail(ERROR_INVALID_HANDLE);
  if (entry.dwSize < PROCESSENTRY32{}.dwSize) return Fail(ERROR_INVALID_PARAMETER);
  // Step faults apply from the second record on, with the number of records already returned as
  // the step. A failing step leaves the cursor where it was, so a repeated call asks for the same
  // step again.
  if (next_process_ > 0 && faults_) {
    if (auto e = faults_->CheckStep("Process32Next", next_process_)) return Fail(*e);
  }
  if (next_process_ >= processes_.size()) return Fail(ERROR_NO_MORE_FILES);
  // Overwrites the caller's whole record, dwSize included. After the last record the cursor stays
  // at the end, and further calls keep reporting ERROR_NO_MORE_FILES.
  entry = processes_[next_process_++];
  return true;
}

bool ToolhelpSnapshot::Module32First(MODULEENTRY32& entry) {
  next_module_ = 0;
  return Module32Next(entry);
}

// Works like Process32Next but with its own cursor, so the two walks can be interleaved on one
// snapshot. A snapshot taken without TH32CS_SNAPMODULE has no module records and ends at the first
// call.
bool ToolhelpSnapshot::Module32Next(MODULEENTRY32& entry) {
  if (!valid_) return Fail(ERROR_INVALID_HANDLE);
  if (entry.dwSize < MODULEENTRY32{}.dwSize) return Fail(ERROR_INVALID_PARAMETER);
  if (next_module_ > 0 && faults_) {
    if (auto e = faults_->CheckStep("Module32Next", next_module_)) return Fail(*e);
  }
  if (next_module_ >= modules_.size()) return Fail(ERROR_NO_MORE_FILES);
  entry = modules_[next_module_++];
  return true;
}

// Later walks fail with ERROR_INVALID_HANDLE rather than looking like an empty list. Closing twice
// is harmless.
void ToolhelpSnapshot::Close() {
  valid_ = false;
  processes_.clear();
  modules_.clear();
}

// ---- Kernel ----

Kernel::Kernel(const DeviceDescription& desc, FaultTable& faults)
    : Kernel(desc, faults, desc.processes) {}

// The process list is taken by value so its entries can be moved into processes_. clock_ holds a
// mutex and can't be copied or moved; the conditional works because both branches are temporaries
// that construct the member in place.
Kernel::Kernel(const DeviceDescription& desc, FaultTable& faults,
               std::optional<std::vector<ProcessDesc>> processes)
    : faults_(faults),
      system_(desc.system),
      locale_(desc.system.locale),
      memory_(desc.memory),
      store_(desc.store),
      power_(desc.power),
      have_processes_(processes.has_value()),
      clock_(desc.system.now ? SystemClock(*desc.system.now, desc.system.clock_runs)
                             : SystemClock()),
      opened_(std::chrono::steady_clock::now()) {
  // have_processes_ is already set, and it keeps an absent list apart from an empty one: absent
  // makes snapshots fail with ERROR_NOT_SUPPORTED, empty gives a valid snapshot without records.
  if (!processes) return;
  processes_.reserve(processes->size());
  for (auto& p : *processes) {
    if (p.self) self_id_ = p.id;
    // Handles are spaced as the device spaces them, so a stale one is not a neighbour's.
    for (const auto& w : p.windows) {
      windows_.push_back(Window{next_hwnd_, p.id, w});
      next_hwnd_ += 0x10;
    }
    // The move comes last because the loop above still reads p.id and p.windows.
    processes_.push_back(Process{std::move(p), false, 0});
  }
}

Kernel::~Kernel() = default;

// Sections are replaced whole, so one that is absent from the new description makes its query fail
// from then on. system_ is left alone, which is why the system queries can read it without the
// lock.
void Kernel::Update(const DeviceDescription& desc) {
  std::lock_guard lock(mutex_);
  memory_ = desc.memory;
  store_ = desc.store;
  power_ = desc.power;
}

SYSTEM_INFO Kernel::GetSystemInfo() const {
  SYSTEM_INFO info;
  info.wProcessorArchitecture = system_.processor.architecture;
  info.dwPageSize = system_.page_size;
  info.dwNumberOfProcessors = system_.processor.count;
  // One bit per processor: a count of 2 gives (1 << 2) - 1 = 3. From 32 up the mask is all ones,
  // since shifting a 32-bit value by 32 is undefined.
  info.dwActiveProcessorMask =
      system_.processor.count >= 32 ? 0xFFFFFFFFu : (1u << system_.processor.count) - 1;
  info.dwProcessorType = system_.processor.type;
  info.dwAllocationGranularity = system_.allocation_granularity;
  info.wProcessorLevel = system_.processor.level;
  info.wProcessorRevision = system_.processor.revision;
  return info;
}

// The size must match exactly, unlike the toolhelp records, where a larger dwSize is accepted. The
// checks run before any field is written, so a failed call leaves the record untouched.
bool Kernel::GetVersionEx(OSVERSIONINFO& info) {
  if (info.dwOSVersionInfoSize != OSVERSIONINFO{}.dwOSVersionInfoSize) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (auto e = faults_.Check("GetVersionEx")) return Fail(*e);
  if (!system_.os_version) return Fail(ERROR_NOT_SUPPORTED);
  const auto& v = *system_.os_version;
  info.dwMajorVersion = v.major;
  info.dwMinorVersion = v.minor;
  info.dwBuildNumber = v.build;
  info.dwPlatformId = v.platform_id;
  info.szCSDVersion = v.csd;
  return true;
}

int Kernel::GetDeviceCaps(int index) const {
  const DisplayDesc& d = system_.display;
  switch (index) {
    case DRIVERVERSION:
      return d.driver_version;
    case HORZSIZE:
      return d.width_mm;
    case VERTSIZE:
      return d.height_mm;
    case HORZRES:
      return d.width;
    case VERTRES:
      return d.height;
    case BITSPIXEL:
      return d.bits_per_pixel;
    case PLANES:
      return d.planes;
    case NUMCOLORS:
      return d.colors;
    case LOGPIXELSX:
      return d.dpi_x;
    case LOGPIXELSY:
      return d.dpi_y;
    case SIZEPALETTE:
      return d.palette_size;
    default:
      return 0;
  }
}

bool Kernel::GlobalMemoryStatus(MEMORYSTATUS& status) {
  if (auto e = faults_.Check("GlobalMemoryStatus")) return Fail(*e);
  // The section is tested and copied under one lock, so a concurrent Update can't remove it or mix
  // old and new figures in one answer.
  std::lock_guard lock(mutex_);
  if (!memory_) return Fail(ERROR_NOT_SUPPORTED);
  status.dwLength = 32;
  status.dwMemoryLoad = memory_->memory_load;
  status.dwTotalPhys = memory_->total_phys;
  status.dwAvailPhys = memory_->avail_phys;
  status.dwTotalPageFile = memory_->total_page_file;
  status.dwAvailPageFile = memory_->avail_page_file;
  status.dwTotalVirtual = memory_->total_virtual;
  status.dwAvailVirtual = memory_->avail_virtual;
  return true;
}

bool Kernel::GetStoreInformation(STORE_INFORMATION& info) {
  if (auto e = faults_.Check("GetStoreInformation")) return Fail(*e);
  std::lock_guard lock(mutex_);
  if (!store_) return Fail(ERROR_NOT_SUPPORTED);
  info.dwStoreSize = store_->store_size;
  info.dwFreeSize = store_->free_size;
  return true;
}

DWORD Kernel::GetSystemPowerStatusEx2(SYSTEM_POWER_STATUS_EX2& status, DWORD length,
                                      bool /*update*/) {
  constexpr DWORD kRecordSize = 56;
  // A longer buffer is accepted, but the result is still the record size, 56, not the length
  // passed in.
  if (length < kRecordSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (auto e = faults_.Check("GetSystemPowerStatusEx2")) {
    SetLastError(*e);
    return 0;
  }
  std::lock_guard lock(mutex_);
  if (!power_) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  const PowerDesc& p = *power_;
  // Starts from a blank record so that the reserved bytes, which nothing below assigns, don't keep
  // the caller's old values.
  status = SYSTEM_POWER_STATUS_EX2{};
  status.ACLineStatus = p.ac_line_status;
  status.BatteryFlag = p.battery_flag;
  status.BatteryLifePercent = p.battery_life_percent;
  status.BatteryLifeTime = p.battery_life_time;
  status.BatteryFullLifeTime = p.battery_full_life_time;
  status.BackupBatteryFlag = p.backup_battery_flag;
  status.BackupBatteryLifePercent = p.backup_battery_life_percent;
  status.BackupBatteryLifeTime = p.backup_battery_life_time;
  status.BackupBatteryFullLifeTime = p.backup_battery_full_life_time;
  status.BatteryVoltage = p.battery_voltage;
  status.BatteryCurrent = p.battery_current;
  status.BatteryAverageInterval = p.battery_average_interval;
  status.BatteryAverageCurrent = p.battery_average_current;
  status.BatterymAHourConsumed = p.battery_mah_consumed;
  status.BatteryTemperature = p.battery_temperature;
  status.BackupBatteryVoltage = p.backup_battery_voltage;
  status.BatteryChemistry = p.battery_chemistry;
  return kRecordSize;
}

SYSTEMTIME Kernel::GetSystemTime() const {
  return FileTimeToSystemTime(clock_.Now()).value_or(SYSTEMTIME{});
}

// If the zone conversion gives no value, the UTC time is used instead; if the calendar conversion
// gives none, the result is a default SYSTEMTIME.
SYSTEMTIME Kernel::GetLocalTime() const {
  FILETIME now = clock_.Now();
  auto local = FileTimeToLocalFileTime(system_.time_zone, now);
  return FileTimeToSystemTime(local.value_or(now)).value_or(SYSTEMTIME{});
}

DWORD Kernel::GetTimeZoneInformation(TimeZoneInfo& info) const {
  info = system_.time_zone;
  return TimeZoneId(system_.time_zone, clock_.Now());
}

// Counts on the steady clock from construction, so setting or advancing the device clock doesn't
// change it.
DWORD Kernel::GetTickCount() const {
  auto elapsed = std::chrono::steady_clock::now() - opened_;
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

DWORD Kernel::GetCurrentProcessId() const { return self_id_; }

// Call with mutex_ held. The pointer stays valid after unlocking, as processes_ isn't resized once
// constructed, but the record's ended flag may change.
Kernel::Process* Kernel::FindLiveProcess(DWORD id) {
  for (auto& p : processes_) {
    if (p.desc.id == id && !p.ended) return &p;
  }
  return nullptr;
}

const Kernel::Process* Kernel::FindLiveProcess(DWORD id) const {
  return const_cast<Kernel*>(this)->FindLiveProcess(id);
}

ToolhelpSnapshot Kernel::CreateToolhelp32Snapshot(DWORD flags, DWORD process_id) {
  // At least one of the two list flags is required, and both together fill both lists. Other bits,
  // such as TH32CS_SNAPNOHEAPS, are ignored when one of these is present.
  if ((flags & (TH32CS_SNAPPROCESS | TH32CS_SNAPMODULE)) == 0) {
    Fail(ERROR_INVALID_PARAMETER);
    return {};
  }
  if (auto e = faults_.Check("CreateToolhelp32Snapshot")) {
    Fail(*e);
    return {};
  }
  std::lock_guard lock(mutex_);
  if (!have_processes_) {
    Fail(ERROR_NOT_SUPPORTED);
    return {};
  }
  std::vector<PROCESSENTRY32> procs;
  std::vector<MODULEENTRY32> mods;
  if (flags & TH32CS_SNAPMODULE) {
    DWORD id = process_id == 0 ? self_id_ : process_id;
    const Process* p = FindLiveProcess(id);
    // An unknown or ended process fails the whole call, even if the process list was requested
    // too.
    if (!p) {
      Fail(ERROR_INVALID_PARAMETER);
      return {};
    }
    for (const auto& m : p->desc.modules) {
      MODULEENTRY32 e;
      e.th32ModuleID = m.id;
      e.th32ProcessID = id;
      e.GlblcntUsage = m.global_usage;
      e.ProccntUsage = m.usage;
      e.modBaseAddr = m.base;
      e.modBaseSize = m.size;
      e.hModule = m.base;
      e.szModule = Cut(m.name, 255);
      e.szExePath = Cut(m.path, 259);
      mods.push_back(std::move(e));
    }
  }
  if (flags & TH32CS_SNAPPROCESS) {
    for (const auto& p : processes_) {
      if (p.ended) continue;
      PROCESSENTRY32 e;
      e.cntUsage = p.desc.usage;
      e.th32ProcessID = p.desc.id;
      e.th32DefaultHeapID = p.desc.heap_id;
      e.th32ModuleID = p.desc.module_id;
      e.cntThreads = p.desc.threads;
      e.th32ParentProcessID = p.desc.parent_id;
      e.pcPriClassBase = p.desc.base_priority;
      e.szExeFile = Cut(p.desc.exe, 259);
      procs.push_back(std::move(e));
    }
  }
  // The snapshot keeps a pointer to the fault table for its step checks, so the table must outlive
  // it.
  return ToolhelpSnapshot(std::move(procs), std::move(mods), &faults_);
}

ProcessHandle Kernel::OpenProcess(DWORD access, DWORD process_id) {
  if (auto e = faults_.Check("OpenProcess")) {
    Fail(*e);
    return {};
  }
  std::lock_guard lock(mutex_);
  const Process* p = FindLiveProcess(process_id);
  if (!p) {
    Fail(ERROR_INVALID_PARAMETER);
    return {};
  }
  if (!p->desc.can_open) {
    Fail(ERROR_ACCESS_DENIED);
    return {};
  }
  // The requested rights are just recorded in the handle; TerminateProcess tests them when it is
  // used.
  return ProcessHandle(process_id, access);
}

std::optional<std::wstring> Kernel::GetModuleFileName(const ProcessHandle* process,
                                                      std::size_t max_chars) {
  std::lock_guard lock(mutex_);
  if (process && !process->IsValid()) {
    Fail(ERROR_INVALID_HANDLE);
    return std::nullopt;
  }
  DWORD id = process ? process->Id() : self_id_;
  const Process* p = FindLiveProcess(id);
  if (!p) {
    // A valid handle whose process has since ended lands here and reports ERROR_INVALID_HANDLE.
    Fail(process ? ERROR_INVALID_HANDLE : ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  // Zero must be caught first, because max_chars - 1 would wrap to the largest size and return the
  // full path. The default of 260 allows 259 characters.
  if (max_chars == 0) {
    Fail(ERROR_INSUFFICIENT_BUFFER);
    return std::nullopt;
  }
  return Cut(p->desc.path, max_chars - 1);  // room for the NUL
}

// Call with mutex_ held. The record stays in processes_ marked as ended, so ExitCodeOf can still
// find its code, while its windows are erased and the foreground is cleared if it was one of them.
// Pointers into windows_ are invalid afterwards.
void Kernel::EndProcess(Process& process, DWORD exit_code) {
  process.ended = true;
  process.exit_code = exit_code;
  std::erase_if(windows_, [&](const Window& w) {
    if (w.process_id != process.desc.id) return false;
    if (foreground_ == w.hwnd) foreground_ = 0;
    return true;
  });
}

bool Kernel::TerminateProcess(ProcessHandle& process, DWORD exit_code) {
  if (!process.IsValid()) return Fail(ERROR_INVALID_HANDLE);
  if ((process.Access() & PROCESS_TERMINATE) == 0) return Fail(ERROR_ACCESS_DENIED);
  if (auto e = faults_.Check("TerminateProcess")) return Fail(*e);
  std::lock_guard lock(mutex_);
  Process* p = FindLiveProcess(process.Id());
  if (!p) return Fail(ERROR_ACCESS_DENIED);  // already ended, as the device answers
  if (p->desc.is_protected) return Fail(ERROR_ACCESS_DENIED);
  EndProcess(*p, exit_code);
  return true;
}

// Gives no value both for a process that is still live and for an id that isn't known; the last
// error isn't set.
std::optional<DWORD> Kernel::ExitCodeOf(DWORD process_id) const {
  std::lock_guard lock(mutex_);
  for (const auto& p : processes_) {
    if (p.desc.id == process_id && p.ended) return p.exit_code;
  }
  return std::nullopt;
}

// Call with mutex_ held, and don't keep the pointer across an insert or erase on windows_, which
// can move or destroy the record.
const Kernel::Window* Kernel::FindWindowRecord(HWND hwnd) const {
  if (hwnd == 0) return nullptr;
  for (const auto& w : windows_) {
    if (w.hwnd == hwnd) return &w;
  }
  return nullptr;
}

std::vector<HWND> Kernel::EnumWindows() const {
  std::lock_guard lock(mutex_);
  std::vector<HWND> out;
  for (const auto& w : windows_) out.push_back(w.hwnd);
  return out;
}

bool Kernel::IsWindow(HWND hwnd) const {
  std::lock_guard lock(mutex_);
  return FindWindowRecord(hwnd) != nullptr;
}

bool Kernel::IsWindowVisible(HWND hwnd) const {
  std::lock_guard lock(mutex_);
  const Window* w = FindWindowRecord(hwnd);
  return w && w->desc.visible;
}

LONG Kernel::GetWindowLong(HWND hwnd, int index) const {
  std::lock_guard lock(mutex_);
  const Window* w = FindWindowRecord(hwnd);
  if (!w) {
    Fail(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (index != GWL_STYLE) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return static_cast<LONG>(w->desc.visible ? WS_VISIBLE : 0);
}

DWORD Kernel::GetWindowThreadProcessId(HWND hwnd) const {
  std::lock_guard lock(mutex_);
  const Window* w = FindWindowRecord(hwnd);
  return w ? w->process_id : 0;
}

std::wstring Kernel::GetWindowText(HWND hwnd, std::size_t max_chars) const {
  std::lock_guard lock(mutex_);
  const Window* w = FindWindowRecord(hwnd);
  if (!w || max_chars == 0) return {};
  return Cut(w->desc.title, max_chars - 1);
}

std::wstring Kernel::GetClassName(HWND hwnd) const {
  std::lock_guard lock(mutex_);
  const Window* w = FindWindowRecord(hwnd);
  return w ? w->desc.class_name : std::wstring();
}

// Matching is exact and case-sensitive, in enumeration order. With both views empty the first
// window is returned, or 0 if there are none.
HWND Kernel::FindWindow(std::wstring_view class_name, std::wstring_view title) const {
  std::lock_guard lock(mutex_);
  for (const auto& w : windows_) {
    if (!class_name.empty() && w.desc.class_name != class_name) continue;
    if (!title.empty() && w.desc.title != title) continue;
    return w.hwnd;
  }
  return 0;
}

bool Kernel::PostMessage(HWND hwnd, DWORD message) {
  std::lock_guard lock(mutex_);
  const Window* w = FindWindowRecord(hwnd);
  if (!w) return Fail(ERROR_INVALID_HANDLE);
  // Other messages, and WM_CLOSE to a window that doesn't close on request, count as posted and
  // change nothing.
  if (message != WM_CLOSE || !w->desc.closes_on_request) return true;
  // Both values are copied out before the erase below, which leaves w dangling.
  DWORD owner = w->process_id;
  bool ends = w->desc.ends_process;
  if (foreground_ == hwnd) foreground_ = 0;
  std::erase_if(windows_, [&](const Window& x) { return x.hwnd == hwnd; });
  if (ends) {
    // The process ends with exit code 0, and EndProcess removes any other windows it owns. An
    // owner that isn't a live process is passed over.
    if (Process* p = FindLiveProcess(owner)) EndProcess(*p, 0);
  }
  return true;
}

bool Kernel::SetForegroundWindow(HWND hwnd) {
  std::lock_guard lock(mutex_);
  if (!FindWindowRecord(hwnd)) return Fail(ERROR_INVALID_HANDLE);
  foreground_ = hwnd;
  return true;
}

HWND Kernel::GetForegroundWindow() const {
  std::lock_guard lock(mutex_);
  return foreground_;
}

HWND Kernel::CreateWindowRecord(std::wstring_view title, std::wstring_view class_name,
                                bool visible) {
  std::lock_guard lock(mutex_);
  WindowDesc desc;
  desc.title = std::wstring(title);
  desc.class_name = std::wstring(class_name);
  desc.visible = visible;
  HWND hwnd = next_hwnd_;
  // Handles count upward and aren't reused when a window goes: 0x00010010 is followed by
  // 0x00010020. The new window isn't made the foreground one.
  next_hwnd_ += 0x10;
  // The caller's own window is the one in front, so it enumerates first.
#pragma GCC diagnostic push
  // GCC 12 at -O2 sees a null string in vector::insert's move of the records.
#pragma GCC diagnostic ignored "-Wnull-dereference"
  windows_.insert(windows_.begin(), Window{hwnd, self_id_, desc});
#pragma GCC diagnostic pop
  return hwnd;
}

// Removes the window whatever its closes_on_request says and leaves the owning process alive,
// unlike a WM_CLOSE through PostMessage.
bool Kernel::DestroyWindow(HWND hwnd) {
  std::lock_guard lock(mutex_);
  if (!FindWindowRecord(hwnd)) return Fail(ERROR_INVALID_HANDLE);
  if (foreground_ == hwnd) foreground_ = 0;
  std::erase_if(windows_, [&](const Window& w) { return w.hwnd == hwnd; });
  return true;
}

}  // namespace ce
