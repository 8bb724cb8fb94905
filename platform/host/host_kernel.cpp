/*
 * Answers the device's kernel calls with facts of the running Linux machine. Memory, store and
 * power queries go through Refresh, which fills one section of live_, hands the description to the
 * base kernel and leaves the answer to the base method. Process calls read /proc directly, and
 * TerminateProcess leaves its exit code in ended_ for ExitCodeOf. Window calls split on the top
 * bit of the handle: without it the base kernel answers, with it the X session does, mainly
 * through the records in clients_. host_mutex_ guards live_, ended_ and clients_; the X session is
 * opened once, on first use.
 */
#include "platform/host/host_kernel.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/host/host_power.h"
#include "platform/host/host_read.h"
#include "platform/text.h"

namespace ce {
namespace {

constexpr LONG kNormalPriority = 251;
constexpr int kNiceStepsPerPriority = 5;
// Waited once after SIGTERM and again after SIGKILL, so TerminateProcess can block its caller for
// about two seconds.
constexpr auto kEndGrace = std::chrono::milliseconds(1000);

// Sets the last error and returns false, so that a bool method can refuse in one statement; the
// others call it and then return their own empty value.
bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

std::wstring Cut(std::wstring text, std::size_t max_chars) {
  if (text.size() > max_chars) text.resize(max_chars);
  return text;
}

// An empty HOME counts as unset, so the store then falls to the root folder instead of an empty
// path that statvfs would reject.
std::filesystem::path StoreFolder(const HostOptions& options) {
  if (!options.home.empty()) return options.home;
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  return options.root;
}

// A descriptor for the process itself, so that a signal cannot reach
// another one that took its id meanwhile; -1 when the kernel has none.
int OpenPidFd(DWORD pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
#else
  (void)pid;
  // TerminateProcess reads errno after a failed open: ESRCH means there is no such process, and
  // this value, like other errors, becomes ERROR_ACCESS_DENIED.
  errno = ENOSYS;
  return -1;
#endif
}

bool SignalPidFd(int pidfd, int signal) {
#ifdef SYS_pidfd_send_signal
  return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
#else
  (void)pidfd;
  (void)signal;
  return false;
#endif
}

// A process descriptor reads ready once its process has ended.
bool EndsWithin(int pidfd, std::chrono::milliseconds wait) {
  pollfd ready{pidfd, POLLIN, 0};
  // poll gives 0 when the time runs out and -1 on an error; both read as "not ended".
  return ::poll(&ready, 1, static_cast<int>(wait.count())) > 0;
}

}  // namespace

LONG BasePriorityOfNice(int nice) {
  // Integer division drops the fraction toward zero, so nice -4 to 4 all stay at 251. At the ends,
  // -20 / 5 gives 247 and 19 / 5 = 3 gives 254. The clamp keeps an odd input inside that range.
  return kNormalPriority + std::clamp(nice, -20, 19) / kNiceStepsPerPriority;
}

PROCESSENTRY32 ProcessEntryOf(const HostProcess& process, std::string_view exe_name) {
  PROCESSENTRY32 e;
  e.th32ProcessID = process.pid;
  e.th32ParentProcessID = process.parent;
  e.cntThreads = process.threads;
  e.pcPriClassBase = BasePriorityOfNice(process.nice);
  // 259 characters and a terminator fill the 260 of the Windows record; the module name below has
  // 255 for the same reason.
  e.szExeFile = Cut(Utf8ToWide(exe_name), 259);
  return e;
}

MODULEENTRY32 ModuleEntryOf(const HostModule& module, DWORD process_id,
                            const std::filesystem::path& root) {
  MODULEENTRY32 e;
  // The end of the module is tested, not just its start, and both fields go to 0 together, so a
  // reader never sees a real base with a missing size. Base 0x08048000 with size 0x1000 fits; a
  // base of 0x7F0000000000, usual in a 64-bit process, does not.
  const bool fits = module.base + module.size <= 0xFFFFFFFFull;
  e.th32ModuleID = static_cast<DWORD>(module.inode);
  e.th32ProcessID = process_id;
  e.modBaseAddr = fits ? static_cast<DWORD>(module.base) : 0;
  e.modBaseSize = fits ? static_cast<DWORD>(module.size) : 0;
  e.hModule = e.modBaseAddr;
  const std::filesystem::path path(module.path);
  e.szModule = Cut(Utf8ToWide(path.filename().string()), 255);
  // A file with no device path under the root keeps its host path, so the record still names it.
  e.szExePath = Cut(DevicePathOf(root, path).value_or(Utf8ToWide(module.path)), 259);
  return e;
}

HostKernel::HostKernel(const DeviceDescription& desc, FaultTable& faults, HostOptions options,
                       const HostActionPolicy& actions)
    : Kernel(desc, faults), options_(std::move(options)), actions_(actions), live_(desc) {}

template <typename Read>
void HostKernel::Refresh(Read read) {
  // Held over both the read and Update, so that two threads cannot fill live_ at once or hand on a
  // half-filled section. The sections that `read` leaves alone keep their last values. The lock is
  // free again before the caller goes on to the base method.
  std::lock_guard lock(host_mutex_);
  read(live_);
  Update(live_);
}

bool HostKernel::GlobalMemoryStatus(MEMORYSTATUS& status) {
  Refresh([this](DeviceDescription& d) {
    // Cleared first, so that a failed read leaves the section unset and does not repeat the
    // figures of an earlier call.
    d.memory.reset();
    const auto memory = ReadHostMemory(options_.proc);
    if (!memory) return;
    MemoryDesc m;
    m.total_phys = Saturate32(memory->total_phys);
    m.avail_phys = Saturate32(memory->avail_phys);
    m.total_page_file = Saturate32(memory->total_swap);
    m.avail_page_file = Saturate32(memory->free_swap);
    const std::uint64_t used = memory->total_phys - memory->avail_phys;
    // Multiplied before dividing to keep the percentage: 6 GB used of 8 GB gives 600 / 8 = 75. A
    // total of 0 reads as no load and avoids a division by zero.
    m.memory_load = memory->total_phys ? static_cast<DWORD>(used * 100 / memory->total_phys) : 0;
    if (auto space = ReadOwnAddressSpace(options_.proc)) {
      m.total_virtual = Saturate32(space->total);
      m.avail_virtual = Saturate32(space->total - space->used);
    }
    d.memory = m;
  });
  return Kernel::GlobalMemoryStatus(status);
}

bool HostKernel::GetStoreInformation(STORE_INFORMATION& info) {
  Refresh([this](DeviceDescription& d) {
    d.store.reset();
    struct statvfs st {};
    if (::statvfs(StoreFolder(options_).c_str(), &st) != 0) return;
    // statvfs counts blocks in f_frsize units; f_bsize stands in when that is 0. The free figure
    // uses f_bavail, which leaves out the blocks reserved for the superuser.
    const std::uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
    d.store = StoreDesc{Saturate32(st.f_blocks * unit), Saturate32(st.f_bavail * unit)};
  });
  return Kernel::GetStoreInformation(info);
}

DWORD HostKernel::GetSystemPowerStatusEx2(SYSTEM_POWER_STATUS_EX2& status, DWORD length,
                                          bool update) {
  Refresh([this](DeviceDescription& d) {
    d.power = ReadHostPower(options_.sys / "class" / "power_supply");
  });
  return Kernel::GetSystemPowerStatusEx2(status, length, update);
}

// Takes modules first and processes second, each only when its flag is set. A failure in either
// part returns an empty snapshot with the last error set, never a half-filled one. process_id
// picks the process for the module list only; the process list is always the whole machine's.
ToolhelpSnapshot HostKernel::CreateToolhelp32Snapshot(DWORD flags, DWORD process_id) {
  if ((flags & (TH32CS_SNAPPROCESS | TH32CS_SNAPMODULE)) == 0) {
    Fail(ERROR_INVALID_PARAMETER);
    return {};
  }
  std::vector<PROCESSENTRY32> processes;
  std::vector<MODULEENTRY32> modules;
  if (flags & TH32CS_SNAPMODULE) {
    // Process id 0 stands for the caller, as in the Windows call.
    const DWORD id = process_id == 0 ? GetCurrentProcessId() : process_id;
    auto maps = ReadHostText(options_.proc / std::to_string(id) / "maps", 64u << 20);
    if (!maps) {
      // Another user's process keeps its maps to itself.
      Fail(ReadHostProcess(options_.proc, id) ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
      return {};
    }
    for (const auto& m : ParseProcMaps(*maps))
      modules.push_back(ModuleEntryOf(m, id, options_.root));
  }
  if (flags & TH32CS_SNAPPROCESS) {
    const auto found = ReadHostProcesses(options_.proc);
    if (found.empty()) {
      Fail(ERROR_NOT_SUPPORTED);  // no /proc to read
      return {};
    }
    processes.reserve(found.size());
    for (const auto& p : found)
      processes.push_back(ProcessEntryOf(p, ProcessExeName(options_.proc, p)));
  }
  return ToolhelpSnapshot(std::move(processes), std::move(modules), nullptr);
}

// Checks only that the process exists. The access bits are stored in the handle unjudged, and
// TerminateProcess tests them later.
ProcessHandle HostKernel::OpenProcess(DWORD access, DWORD process_id) {
  // A live process has its folder; the Task Manager opens every one on each refresh.
  const std::string folder = options_.proc.string() + "/" + std::to_string(process_id);
  if (process_id == 0 || ::access(folder.c_str(), F_OK) != 0) {
    Fail(ERROR_INVALID_PARAMETER);
    return {};
  }
  return ProcessHandle(process_id, access);
}

// Resolves the /proc "exe" link and turns it into a device path. A null process means the caller's
// own; max_chars counts the terminator, so 260 gives at most 259 characters.
std::optional<std::wstring> HostKernel::GetModuleFileName(const ProcessHandle* process,
                                                          std::size_t max_chars) {
  if (process && !process->IsValid()) {
    Fail(ERROR_INVALID_HANDLE);
    return std::nullopt;
  }
  if (max_chars == 0) {
    Fail(ERROR_INSUFFICIENT_BUFFER);
    return std::nullopt;
  }
  const DWORD id = process ? process->Id() : GetCurrentProcessId();
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink(options_.proc / std::to_string(id) / "exe", ec);
  if (ec) {
    // Only a refusal by the system reads as access denied; any other failure, such as a process
    // that has ended since it was opened, makes the handle invalid.
    Fail(ec == std::errc::permission_denied ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
    return std::nullopt;
  }
  auto device = DevicePathOf(options_.root, exe);
  if (!device) {
    Fail(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  return Cut(*device, max_chars - 1);
}

// Checks run from cheap to costly: the handle, its access right, the action policy, then the
// process itself. Nothing is signalled until all of them and the owner test have passed.
bool HostKernel::TerminateProcess(ProcessHandle& process, DWORD exit_code) {
  if (!process.IsValid()) return Fail(ERROR_INVALID_HANDLE);
  if ((process.Access() & PROCESS_TERMINATE) == 0) return Fail(ERROR_ACCESS_DENIED);
  if (!actions_.Permit()) return false;
  const DWORD id = process.Id();
  const int pidfd = OpenPidFd(id);
  if (pidfd < 0) return Fail(errno == ESRCH ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
  // The owner is read after the descriptor is held, so it is this process's.
  const auto uid = ProcessUid(options_.proc, id);
  bool ended = false;
  if (uid && *uid == ::getuid() && SignalPidFd(pidfd, SIGTERM)) {
    // Asked first, so it may save its work; made to end when it does not.
    ended = EndsWithin(pidfd, kEndGrace) ||
            (SignalPidFd(pidfd, SIGKILL) && EndsWithin(pidfd, kEndGrace));
  }
  ::close(pidfd);
  // Covers another user's process, an owner that cannot be read, a signal that was not delivered
  // and a process that outlived both waits.
  if (!ended) return Fail(ERROR_ACCESS_DENIED);
  // Locked only after the waits, so that other queries are not held up meanwhile. The caller's
  // exit_code is recorded because a process ended by a signal does not report it; ExitCodeOf reads
  // it back.
  std::lock_guard lock(host_mutex_);
  ended_[id] = exit_code;
  return true;
}

const X11Session* HostKernel::Display() const {
  // call_once lets concurrent first callers share one session. A null result is kept too, so a
  // program started without a display does not try again.
  std::call_once(display_once_, [this] { display_ = X11Session::Open(); });
  return display_.get();
}

int HostKernel::GetDeviceCaps(int index) const {
  const X11Session* x = Display();
  if (!x) return Kernel::GetDeviceCaps(index);
  const X11Screen s = x->Screen();
  const auto dpi = [](LONG pixels, LONG mm) {
    // Pixels per inch from millimetres, with 25.4 scaled by ten to stay in integers: 1920 pixels
    // over 508 mm give 487680 / 5080 = 96. A screen that reports no physical size gives 0.
    return mm > 0 ? static_cast<int>(pixels * 254 / (mm * 10)) : 0;
  };
  switch (index) {
    case HORZRES:
      return s.width;
    case VERTRES:
      return s.height;
    case HORZSIZE:
      return s.width_mm;
    case VERTSIZE:
      return s.height_mm;
    case BITSPIXEL:
      return s.depth;
    case PLANES:
      return 1;
    case LOGPIXELSX:
      return dpi(s.width, s.width_mm);
    case LOGPIXELSY:
      return dpi(s.height, s.height_mm);
    default:
      return Kernel::GetDeviceCaps(index);
  }
}

// Lists the base kernel's windows, then the X clients, and rebuilds clients_ on the way, which is
// why a const method writes to it. The clients are fetched before the lock is taken, so the mutex
// is not held while the X session is asked.
std::vector<HWND> HostKernel::EnumWindows() const {
  std::vector<HWND> out = Kernel::EnumWindows();
  const X11Session* x = Display();
  if (!x) return out;
  auto clients = x->Clients();
  const DWORD self = GetCurrentProcessId();
  std::lock_guard lock(host_mutex_);
  clients_.clear();
  for (auto& c : clients) {
    if (c.pid == self) continue;  // the suite's own windows are its records
    // X id 0x03A00007 becomes handle 0x83A00007. The id is used before the record is moved into
    // clients_.
    out.push_back(c.id | kX11WindowBit);
    clients_.push_back(std::move(c));
  }
  return out;
}

// Returns a copy, since another thread's EnumWindows may clear clients_ at any moment. A record
// already in the list is returned as last seen; only an unknown id causes a new read, and an id
// still missing after it gives nullopt.
std::optional<X11Window> HostKernel::Client(HWND hwnd) const {
  const X11Session* x = Display();
  if (!x || !IsX11Handle(hwnd)) return std::nullopt;
  const std::uint32_t id = hwnd & ~kX11WindowBit;
  // Locks for the search alone: EnumWindows takes the same non-recursive mutex, so holding it
  // across that call would deadlock.
  const auto find = [&]() -> std::optional<X11Window> {
    std::lock_guard lock(host_mutex_);
    for (const auto& c : clients_)
      if (c.id == id) return c;
    return std::nullopt;
  };
  if (auto known = find()) return known;
  EnumWindows();
  return find();
}

bool HostKernel::IsWindow(HWND hwnd) const {
  if (!IsX11Handle(hwnd)) return Kernel::IsWindow(hwnd);
  const X11Session* x = Display();
  if (!x) return false;
  // Asks the X session for its present ids and not clients_, which may still hold a window closed
  // since the last enumeration.
  const auto ids = x->ClientIds();
  return std::find(ids.begin(), ids.end(), hwnd & ~kX11WindowBit) != ids.end();
}

bool HostKernel::IsWindowVisible(HWND hwnd) const {
  if (!IsX11Handle(hwnd)) return Kernel::IsWindowVisible(hwnd);
  const auto c = Client(hwnd);
  return c && c->visible;
}

LONG HostKernel::GetWindowLong(HWND hwnd, int index) const {
  if (!IsX11Handle(hwnd)) return Kernel::GetWindowLong(hwnd, index);
  // Of an X window only the visible bit of the style is known; other indexes read 0.
  if (index != GWL_STYLE) return 0;
  return IsWindowVisible(hwnd) ? static_cast<LONG>(WS_VISIBLE) : 0;
}

DWORD HostKernel::GetWindowThreadProcessId(HWND hwnd) const {
  if (!IsX11Handle(hwnd)) return Kernel::GetWindowThreadProcessId(hwnd);
  const auto c = Client(hwnd);
  return c ? c->pid : 0;
}

std::wstring HostKernel::GetWindowText(HWND hwnd, std::size_t max_chars) const {
  if (!IsX11Handle(hwnd)) return Kernel::GetWindowText(hwnd, max_chars);
  const auto c = Client(hwnd);
  return c ? Cut(c->title, max_chars) : std::wstring();
}

std::wstring HostKernel::GetClassName(HWND hwnd) const {
  if (!IsX11Handle(hwnd)) return Kernel::GetClassName(hwnd);
  const auto c = Client(hwnd);
  return c ? c->class_name : std::wstring();
}

// Searches the base kernel's windows first, then the X clients. An empty class or title matches
// any, as a null does in the Windows call. The enumeration refreshes clients_, so the Client calls
// in the loop normally find their record without another read.
HWND HostKernel::FindWindow(std::wstring_view class_name, std::wstring_view title) const {
  if (HWND own = Kernel::FindWindow(class_name, title)) return own;
  for (HWND hwnd : EnumWindows()) {
    if (!IsX11Handle(hwnd)) continue;
    const auto c = Client(hwnd);
    if (c && (class_name.empty() || c->class_name == class_name) &&
        (title.empty() || c->title == title))
      return hwnd;
  }
  return 0;
}

bool HostKernel::PostMessage(HWND hwnd, DWORD message) {
  if (!IsX11Handle(hwnd)) return Kernel::PostMessage(hwnd, message);
  const auto c = Client(hwnd);
  if (!c) return Fail(ERROR_INVALID_HANDLE);
  if (message != WM_CLOSE) return true;  // nothing else is passed on to another program
  if (!actions_.Permit()) return false;
  // A window that names no process has pid 0 and is refused. An owner that cannot be read is an
  // empty optional, which differs from any uid and is refused as well.
  if (c->pid == 0 || ProcessUid(options_.proc, c->pid) != ::getuid())
    return Fail(ERROR_ACCESS_DENIED);
  return Display()->RequestClose(c->id) || Fail(ERROR_ACCESS_DENIED);
}

bool HostKernel::SetForegroundWindow(HWND hwnd) {
  if (!IsX11Handle(hwnd)) return Kernel::SetForegroundWindow(hwnd);
  const auto c = Client(hwnd);
  // Client gives a record only when there is a display, so Display() is not null here; PostMessage
  // relies on the same.
  return c && Display()->RequestActivate(c->id);
}

HWND HostKernel::GetForegroundWindow() const {
  const X11Session* x = Display();
  if (!x) return Kernel::GetForegroundWindow();
  const std::uint32_t active = x->ActiveWindow();
  // EnumWindows leaves the program's own windows out of clients_, so when one of them is active no
  // record is found and the base kernel answers with its own handle. An active id of 0 takes the
  // same path.
  const auto c = active ? Client(active | kX11WindowBit) : std::nullopt;
  return c ? (active | kX11WindowBit) : Kernel::GetForegroundWindow();
}

// Knows only processes that TerminateProcess ended through this object; for others it returns
// nullopt.
std::optional<DWORD> HostKernel::ExitCodeOf(DWORD process_id) const {
  std::lock_guard lock(host_mutex_);
  const auto it = ended_.find(process_id);
  if (it == ended_.end()) return std::nullopt;
  return it->second;
}

}  // namespace ce
