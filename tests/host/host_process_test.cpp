/*
 * Checks how the host's processes, modules, system facts and time zone are turned into the
 * device's records. Parsers get fixed texts with known results, while live tests compare an opened
 * image with ps, /proc, uname and system calls. The termination tests fork idle children of their
 * own to act on and collect those they expect to survive. Some tests change process-wide state,
 * namely the refused-action notice and TZ, and put it back before they end.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <sstream>

#include "host_tools.h"
#include "platform/device_image.h"
#include "platform/host/host_actions.h"
#include "platform/host/host_kernel.h"
#include "platform/host/host_options.h"
#include "platform/host/host_proc.h"
#include "platform/host/host_system.h"
#include "platform/text.h"
#include "temp_dir.h"
#include "wait_until.h"

namespace {

// One stat line and what it should parse to. When parses is false the remaining fields are not
// looked at.
struct StatCase {
  const char* text;
  bool parses;
  ce::DWORD pid, parent, threads;
  int nice;
  const char* comm;
};

// The name runs from the first opening to the last closing parenthesis, so "9 (a) b) (c) S" gives
// "a) b) (c". Splitting at blanks or at the first closing one would shift the fields after it. A
// line cut short before the thread count is refused.
TEST(HostProcStat, NameMayHoldSpacesAndParenthesesAndBadLinesAreRefused) {
  const StatCase cases[] = {
      {"42 (bash) S 1 42 42 0 -1 4194560 1 2 3 4 5 6 7 8 20 0 1 0 999 1000 10 1", true, 42, 1, 1, 0,
       "bash"},
      {"7 (Web Content) R 5 7 7 0 -1 0 0 0 0 0 0 0 0 0 39 19 23 0 1234 1 1", true, 7, 5, 23, 19,
       "Web Content"},
      {"9 (a) b) (c) S 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 -20 2 0 55 1 1", true, 9, 3, 2, -20,
       "a) b) (c"},
      {"9 (cut) S 3 0 0", false, 0, 0, 0, 0, ""},
      {"no parentheses here", false, 0, 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto p = ce::ParseProcStat(c.text);
    ASSERT_EQ(p.has_value(), c.parses);
    // A refused line has no value to look into, and the check above has already confirmed that
    // this was expected.
    if (!p) continue;
    EXPECT_EQ(p->pid, c.pid);
    EXPECT_EQ(p->parent, c.parent);
    EXPECT_EQ(p->threads, c.threads);
    EXPECT_EQ(p->nice, c.nice);
    EXPECT_EQ(p->comm, c.comm);
  }
}

// A lower number means a higher priority on both scales. The 20 nice steps below 0 cover four
// levels, the 19 above it three.
TEST(HostProcStat, NiceValuesMapAroundTheNormalPriority) {
  EXPECT_EQ(ce::BasePriorityOfNice(0), 251);
  EXPECT_EQ(ce::BasePriorityOfNice(-20), 247);
  EXPECT_EQ(ce::BasePriorityOfNice(19), 254);
  EXPECT_EQ(ce::BasePriorityOfNice(-99), 247);  // out of range is clamped
}

TEST(HostProcMaps, SharedObjectsSpanTheirMappingsAndOthersAreLeftOut) {
  const char* maps =
      "55d0c0000000-55d0c0001000 r--p 00000000 fd:01 100 /usr/bin/cat\n"
      "7f0000001000-7f0000003000 r-xp 00001000 fd:01 200 /usr/lib/libc.so.6\n"
      "7f0000000000-7f0000001000 r--p 00000000 fd:01 200 /usr/lib/libc.so.6\n"
      "7f0000005000-7f0000006000 rw-p 00004000 fd:01 200 /usr/lib/libc.so.6\n"
      "7f0000010000-7f0000011000 r--p 00000000 fd:01 300 /opt/My App/libx.so\n"
      "7f0000020000-7f0000021000 r--p 00000000 fd:01 400 /usr/lib/locale/locale-archive\n"
      "7f0000030000-7f0000031000 r--p 00000000 fd:01 500 /usr/lib/libsoup.sock\n"
      "7ffc00000000-7ffc00021000 rw-p 00000000 00:00 0 [stack]\n"
      "7f0000040000-7f0000041000 rw-p 00000000 00:00 0\n";
  // The libc rows are out of order and leave a gap, yet form one module from the lowest start
  // 0x7f0000000000 to the highest end 0x7f0000006000, hence size 0x6000. A name like libsoup.sock
  // contains ".so" but is not a shared object, and the program itself is left out too.
  const auto modules = ce::ParseProcMaps(maps);
  ASSERT_EQ(modules.size(), 2u);
  EXPECT_EQ(modules[0].path, "/usr/lib/libc.so.6");
  EXPECT_EQ(modules[0].base, 0x7f0000000000u);
  EXPECT_EQ(modules[0].size, 0x6000u);
  EXPECT_EQ(modules[0].inode, 200u);
  EXPECT_EQ(modules[1].path, "/opt/My App/libx.so");

  // A 64-bit base does not fit the record's 32-bit fields: 0 there, never a cut value.
  const auto entry = ce::ModuleEntryOf(modules[1], 5, "/");
  EXPECT_EQ(entry.modBaseAddr, 0u);
  EXPECT_EQ(entry.szModule, L"libx.so");
  EXPECT_EQ(entry.szExePath, L"\\opt\\My App\\libx.so");
  // This base fits 32 bits and is therefore kept.
  const auto low = ce::ModuleEntryOf(ce::HostModule{"/lib/a.so", 0x10000, 0x2000, 1}, 5, "/");
  EXPECT_EQ(low.modBaseAddr, 0x10000u);
  EXPECT_EQ(low.modBaseSize, 0x2000u);
}

// pid -> (comm, threads) from `ps -e -o pid=,comm=,nlwp=`.
std::map<ce::DWORD, std::pair<std::string, ce::DWORD>> PsTable(const std::string& text) {
  std::map<ce::DWORD, std::pair<std::string, ce::DWORD>> table;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // The name may hold spaces: pid first, thread count last.
    std::istringstream fields(line);
    // Traced for "  42 Web Content   23": the pid is 42, the last blank before the final digit
    // splits off 23, and trimming the pid and the padding leaves "Web Content". Each line must
    // hold all three columns, as stoul throws when it finds no number.
    ce::DWORD pid = 0;
    fields >> pid;
    const auto last = line.find_last_not_of(' ');
    const auto before = line.find_last_of(' ', last);
    const auto threads = static_cast<ce::DWORD>(std::stoul(line.substr(before + 1)));
    std::string rest = line.substr(0, before);
    rest = rest.substr(rest.find_first_not_of(' '));
    rest = rest.substr(rest.find(' ') + 1);
    rest = rest.substr(rest.find_first_not_of(' '));
    rest.erase(rest.find_last_not_of(' ') + 1);
    table[pid] = {rest, threads};
  }
  return table;
}

// Differences between ps and one snapshot taken between two ps reads, by
// process id, for the processes whose name and thread count held through
// both reads.
std::map<ce::DWORD, std::string> DifferencesFromPs(ce::Kernel& kernel, int* compared) {
  const char* kPs = "ps -e -o pid=,comm=,nlwp=";
  // The order matters: the snapshot lies between the two ps reads, so a row that is equal in both
  // most likely held while the snapshot was taken.
  const auto before = kvtest::ToolOutput(kPs);
  ce::ToolhelpSnapshot snap = kernel.CreateToolhelp32Snapshot(ce::TH32CS_SNAPPROCESS, 0);
  const auto after = kvtest::ToolOutput(kPs);
  // Key 0 carries the failure text, so a failed run is not mistaken for one without differences.
  if (!before || !after || !snap) return {{0, "ps or the snapshot failed"}};
  std::map<ce::DWORD, ce::PROCESSENTRY32> ours;
  ce::PROCESSENTRY32 e;
  for (bool ok = snap.Process32First(e); ok; ok = snap.Process32Next(e)) ours[e.th32ProcessID] = e;
  std::map<ce::DWORD, std::string> differences;
  const auto second = PsTable(*after);
  *compared = 0;
  for (const auto& [pid, row] : PsTable(*before)) {
    const auto later = second.find(pid);
    // Processes that ended or changed are left out, and those that started after the first read
    // are not visited at all.
    if (later == second.end() || later->second != row) continue;  // changed meanwhile
    const auto it = ours.find(pid);
    if (it == ours.end()) {
      // A missing process is reported but not counted as compared.
      differences[pid] = "missing " + row.first;
      continue;
    }
    // ps shows the kernel's name, cut at 15 bytes; ours may be the longer file name.
    if (ce::WideToUtf8(it->second.szExeFile).substr(0, row.first.size()) != row.first ||
        it->second.cntThreads != row.second)
      differences[pid] = row.first + ": " + ce::WideToUtf8(it->second.szExeFile) + " threads " +
                         std::to_string(it->second.cntThreads);
    ++*compared;
  }
  // The test process exists throughout, so it is checked without regard to ps, along with its
  // parent's id.
  const auto self = ours.find(static_cast<ce::DWORD>(::getpid()));
  if (self == ours.end() || self->second.th32ParentProcessID != static_cast<ce::DWORD>(::getppid()))
    differences[static_cast<ce::DWORD>(::getpid())] = "this process or its parent";
  return differences;
}

TEST(HostProcesses, SnapshotMatchesPs) {
  if (!kvtest::HaveTool("ps")) GTEST_SKIP() << "ps is not installed (procps)";
  auto image = ce::DeviceImage::OpenHost(ce::HostOptions{});
  ASSERT_TRUE(image);
  // Busy processes (other tests starting and ending threads) change their
  // thread count between reads even when both ps reads agree; a real
  // difference shows for the same process in every attempt.
  int compared = 0;
  std::map<ce::DWORD, std::string> differences = DifferencesFromPs(image->GetKernel(), &compared);
  // Up to eight attempts in all. An entry stays only while its process id differs again each time,
  // and it keeps the text of the first attempt. The loop ends early once nothing is left.
  for (int attempt = 1; attempt < 8 && !differences.empty(); ++attempt) {
    const auto again = DifferencesFromPs(image->GetKernel(), &compared);
    std::erase_if(differences,
                  [&again](const auto& entry) { return !again.contains(entry.first); });
  }
  // The streamed message is evaluated only when the check fails, so begin() is not dereferenced on
  // an empty map.
  EXPECT_TRUE(differences.empty()) << differences.begin()->second;
  // Without this the test would pass when no process could be compared.
  EXPECT_GT(compared, 0);
}

TEST(HostProcesses, OwnModulesAndPathComeFromTheRunningProcess) {
  auto image = ce::DeviceImage::OpenHost(ce::HostOptions{});
  ASSERT_TRUE(image);
  ce::Kernel& kernel = image->GetKernel();
  EXPECT_EQ(kernel.GetCurrentProcessId(), static_cast<ce::DWORD>(::getpid()));
  // Process id 0 asks for the calling process, which has libc loaded as a shared object.
  ce::ToolhelpSnapshot snap = kernel.CreateToolhelp32Snapshot(ce::TH32CS_SNAPMODULE, 0);
  ASSERT_TRUE(snap);
  bool libc = false;
  ce::MODULEENTRY32 m;
  for (bool ok = snap.Module32First(m); ok; ok = snap.Module32Next(m))
    libc = libc || m.szModule.starts_with(L"libc.so");
  EXPECT_TRUE(libc);

  const auto path = kernel.GetModuleFileName(nullptr);
  ASSERT_TRUE(path);
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  // The device writes paths with backslashes, so the link's target is converted before comparing.
  std::replace(exe.begin(), exe.end(), '/', '\\');
  EXPECT_EQ(ce::WideToUtf8(*path), exe);

  // The id lies far above the largest one Linux hands out, so no such process can exist.
  EXPECT_FALSE(kernel.OpenProcess(ce::PROCESS_QUERY_INFORMATION, 0x7FFFFFF0));
  EXPECT_EQ(ce::GetLastError(), static_cast<ce::DWORD>(ce::ERROR_INVALID_PARAMETER));
}

// A child that waits to be ended, optionally as another user.
pid_t StartIdleChild(uid_t uid) {
  // Only the parent returns from here, with the child's id, or -1 when fork failed, which callers
  // must check. The child leaves through _exit, so it does not run the test program's exit
  // handlers or flush its copied buffers.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Changing the user needs privileges. If it fails the child ends at once instead of idling as
    // the wrong user.
    if (uid != ::getuid() && ::setuid(uid) != 0) ::_exit(3);
    ::pause();
    ::_exit(0);
  }
  return pid;
}

// WNOHANG makes waitpid return 0 while the child still runs, so false means alive. A true result
// also collects the child, after which its id may be reused.
bool Reaped(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

// SIGKILL cannot be blocked or ignored, so the wait ends, and waiting keeps the child from staying
// behind as a zombie.
void Reap(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

TEST(HostKill, RefusedWithoutAllowActionsAndTheNoticeHearsOfIt) {
  int notices = 0;
  // The callback refers to the local counter, so it is replaced by an empty one before the test
  // ends.
  ce::SetRefusedActionNotice([&] { ++notices; });
  auto image = ce::DeviceImage::OpenHost(ce::HostOptions{});
  ASSERT_TRUE(image);
  const pid_t child = StartIdleChild(::getuid());
  ASSERT_GT(child, 0);
  ce::ProcessHandle h =
      image->GetKernel().OpenProcess(ce::PROCESS_ALL_ACCESS, static_cast<ce::DWORD>(child));
  ASSERT_TRUE(h);
  EXPECT_FALSE(image->GetKernel().TerminateProcess(h, 1));
  // The error is read right after the refused call, before another call can set it.
  EXPECT_EQ(ce::GetLastError(), static_cast<ce::DWORD>(ce::ERROR_ACTIONS_OFF));
  EXPECT_NE(ce::SystemMessageText(ce::ERROR_ACTIONS_OFF).find(L"--allow-actions"),
            std::wstring::npos);
  EXPECT_EQ(notices, 1);
  EXPECT_FALSE(Reaped(child));
  ce::SetRefusedActionNotice({});
  Reap(child);
}

// With actions allowed, a process of the same user is ended, while one of another user is refused.
TEST(HostKill, AllowedActionsEndTheUsersOwnProcessOnly) {
  ce::HostOptions options;
  options.allow_actions = true;
  auto image = ce::DeviceImage::OpenHost(options);
  ASSERT_TRUE(image);
  ce::Kernel& kernel = image->GetKernel();

  const pid_t own = StartIdleChild(::getuid());
  ASSERT_GT(own, 0);
  ce::ProcessHandle h = kernel.OpenProcess(ce::PROCESS_ALL_ACCESS, static_cast<ce::DWORD>(own));
  ASSERT_TRUE(h);
  EXPECT_TRUE(kernel.TerminateProcess(h, 7));
  int status = 0;
  // This wait blocks until the child is gone, so the status is final when it is examined.
  ASSERT_EQ(::waitpid(own, &status, 0), own);
  EXPECT_TRUE(WIFSIGNALED(status));
  // A process killed by a signal has no exit code of its own, so the 7 must be the value handed to
  // TerminateProcess.
  EXPECT_EQ(kernel.ExitCodeOf(static_cast<ce::DWORD>(own)), 7u);

  // By now the first half has been checked. Skipping here only leaves out the part that needs
  // setuid.
  if (::getuid() != 0) GTEST_SKIP() << "another user's process needs root to start";
  const uid_t nobody = 65534;
  const pid_t other = StartIdleChild(nobody);
  ASSERT_GT(other, 0);
  ce::ProcessHandle o = kernel.OpenProcess(ce::PROCESS_ALL_ACCESS, static_cast<ce::DWORD>(other));
  ASSERT_TRUE(o);
  // The owner is read from /proc: wait until the child has become nobody.
  ASSERT_TRUE(kvtest::WaitUntil(
      [&] { return ce::ProcessUid("/proc", static_cast<ce::DWORD>(other)) == nobody; }));
  // Root may signal any user's process, so the refusal has to come from comparing owners, not from
  // the system.
  EXPECT_FALSE(kernel.TerminateProcess(o, 1));
  EXPECT_EQ(ce::GetLastError(), static_cast<ce::DWORD>(ce::ERROR_ACCESS_DENIED));
  EXPECT_FALSE(Reaped(other));
  Reap(other);
}

TEST(HostSystem, KernelReleaseAndCpuinfoAreRead) {
  struct ReleaseCase {
    const char* text;
    ce::DWORD major, minor, build;
  };
  for (const auto& c :
       {ReleaseCase{"6.1.0-18-amd64", 6, 1, 0}, ReleaseCase{"5.15.153.1-microsoft", 5, 15, 153},
        ReleaseCase{"7.3", 7, 3, 0}, ReleaseCase{"weird", 0, 0, 0}}) {
    const auto v = ce::ParseKernelRelease(c.text, L"Debian");
    EXPECT_EQ(v.major, c.major) << c.text;
    EXPECT_EQ(v.minor, c.minor) << c.text;
    EXPECT_EQ(v.build, c.build) << c.text;
    EXPECT_NE(v.platform_id, 3u);  // not Windows CE: no such OS name is shown
  }
  const auto x86 = ce::ParseCpuinfo(
      "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 142\n"
      "model name\t: Intel(R) Core(TM) i7\nstepping\t: 10\n\nprocessor\t: 1\nmodel name\t: "
      "other\n");
  // Both processor lines are counted, but the model stays that of the first entry, not "other".
  EXPECT_EQ(x86.count, 2u);
  EXPECT_EQ(x86.model, "Intel(R) Core(TM) i7");
  EXPECT_EQ(x86.family, "6");
  // Some ARM kernels name the model under a capitalised "Processor". That line supplies the model
  // and must not be counted as a second processor.
  const auto arm = ce::ParseCpuinfo("processor\t: 0\nBogoMIPS\t: 48\nProcessor\t: ARMv7 rev 4\n");
  EXPECT_EQ(arm.count, 1u);
  EXPECT_EQ(arm.model, "ARMv7 rev 4");
}

TEST(HostSystem, DeviceNamedAfterTheHostWithItsProcessorCount) {
  auto image = ce::DeviceImage::OpenHost(ce::HostOptions{});
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->IsHost());
  EXPECT_FALSE(image->HostActionsAllowed());
  // Zero-filled and passed one byte short, so the name is terminated even if gethostname cuts it.
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  ce::RegKey ident;
  ASSERT_EQ(image->GetRegistry().OpenKey(ce::RootKey::LocalMachine, L"Ident", ident),
            ce::ERROR_SUCCESS);
  EXPECT_EQ(image->GetRegistry().QueryString(ident, L"Name"), ce::Utf8ToWide(host));
  const auto nproc = kvtest::ToolOutput("grep -c ^processor /proc/cpuinfo");
  if (nproc) {
    // stoul stops at the newline that ends grep's output.
    EXPECT_EQ(image->GetKernel().GetSystemInfo().dwNumberOfProcessors, std::stoul(*nproc));
  }
  ce::OSVERSIONINFO v;
  ASSERT_TRUE(image->GetKernel().GetVersionEx(v));
  const auto release = kvtest::ToolOutput("uname -r");
  ASSERT_TRUE(release);
  // rfind at position 0 asks whether the release starts with "major.minor"; the rest of it is not
  // compared.
  EXPECT_EQ(
      release->rfind(std::to_string(v.dwMajorVersion) + "." + std::to_string(v.dwMinorVersion), 0),
      0u);
}

}  // namespace

namespace {

// The process's TZ for one test, put back afterwards.
class ZoneOverride {
 public:
  // The old value is copied because setenv may invalidate the pointer from getenv. tzset makes the
  // C library take up the new zone. TZ belongs to the whole process, so no other thread should use
  // local time meanwhile.
  explicit ZoneOverride(const char* zone) {
    if (const char* old = std::getenv("TZ")) m_old = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // A TZ that was not set is removed again rather than left empty, as an empty TZ means something
  // different from none.
  ~ZoneOverride() {
    if (m_old)
      ::setenv("TZ", m_old->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  // Empty when TZ was not set before.
  std::optional<std::string> m_old;
};

TEST(HostTimeZone, DaylightRulesComeFromTheZoneAndAZoneWithoutThemHasNone) {
  // Biases are minutes to add to local time to get UTC, so Berlin has -60 and New York 300. A week
  // of 5 means the last one in the month, and a month of 0 means there is no daylight rule.
  struct Case {
    const char* zone;
    ce::LONG bias, daylight_bias;
    std::uint16_t dst_month, dst_week, dst_hour, std_month, std_week, std_hour;
    const wchar_t* standard_name;
  };
  // Hours are wall-clock time just before each change: Berlin goes forward at 2 and back at 3,
  // which is already daylight time. New York changes on the second Sunday in March and the first
  // in November, both at 2.
  const Case cases[] = {
      {"Europe/Berlin", -60, -60, 3, 5, 2, 10, 5, 3, L"CET"},
      {"America/New_York", 300, -60, 3, 2, 2, 11, 1, 2, L"EST"},
      {"UTC", 0, 0, 0, 0, 0, 0, 0, 0, L"UTC"},
  };
  // A fixed moment keeps the expected rules independent of the day the test runs.
  const std::time_t mid2026 = 1781000000;  // June 2026
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    // Skipping leaves the whole test, so zones later in the list are not checked either.
    if (!std::filesystem::exists(std::filesystem::path("/usr/share/zoneinfo") / c.zone))
      GTEST_SKIP() << "no zone data for " << c.zone << " (tzdata)";
    // Declared inside the loop, so the old TZ is back before the next zone is set.
    ZoneOverride zone(c.zone);
    const ce::TimeZoneInfo tz = ce::HostTimeZone(mid2026);
    EXPECT_EQ(tz.bias, c.bias);
    EXPECT_EQ(tz.daylight_bias, c.daylight_bias);
    EXPECT_EQ(tz.daylight_date.wMonth, c.dst_month);
    EXPECT_EQ(tz.daylight_date.wDay, c.dst_week);
    EXPECT_EQ(tz.daylight_date.wHour, c.dst_hour);
    EXPECT_EQ(tz.standard_date.wMonth, c.std_month);
    EXPECT_EQ(tz.standard_date.wDay, c.std_week);
    EXPECT_EQ(tz.standard_date.wHour, c.std_hour);
    // Without a daylight rule the date is empty and its weekday says nothing.
    if (c.dst_month) {
      EXPECT_EQ(tz.daylight_date.wDayOfWeek, 0);  // Sundays
    }
    EXPECT_EQ(tz.standard_name, c.standard_name);
    EXPECT_TRUE(ce::IsValidTimeZone(tz));
  }
}

}  // namespace
