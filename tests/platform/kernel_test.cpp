/*
 * Drives a Kernel built from a device description and a fault table, and checks that its Windows
 * CE style calls answer from that description. The calls share state: ending a process or closing
 * a window changes what later snapshots, window lists and handles show. Failure comes back as
 * false, zero or an invalid object, with the reason in GetLastError. That reason has to be read
 * before another call can replace it, so the checks on it directly follow the call they belong to.
 */
#include "platform/kernel.h"

#include <gtest/gtest.h>

#include "tests/platform/device_fixture.h"

namespace ce {
namespace {

// Uses EXPECT and not ASSERT because GoogleTest's fatal assertions need a function that returns
// void. On failure the first parse error is reported and an empty description is returned, so the
// calling test runs on and may report more failures that follow from this one.
DeviceDescription Load(const std::string& fixture) {
  std::vector<ParseError> errors;
  auto d = LoadDeviceJson(devtest::FixtureImage(fixture) / "device.json", &errors);
  EXPECT_TRUE(d) << (errors.empty() ? "" : errors.front().ToString());
  return d ? *d : DeviceDescription{};
}

// Does the same for JSON written inside a test. "{}" gives a description with every section
// missing.
DeviceDescription Parse(const std::string& json) {
  std::vector<ParseError> errors;
  auto d = ParseDeviceJson(json, "device.json", &errors);
  EXPECT_TRUE(d) << (errors.empty() ? "" : errors.front().ToString());
  return d ? *d : DeviceDescription{};
}

// Collects records until First or Next returns false. Nothing runs after that failing call but the
// return, so the last error still tells the caller why the walk stopped: the end of the list or a
// fault.
std::vector<PROCESSENTRY32> Walk(ToolhelpSnapshot& snap) {
  std::vector<PROCESSENTRY32> out;
  PROCESSENTRY32 e;
  for (bool ok = snap.Process32First(e); ok; ok = snap.Process32Next(e)) out.push_back(e);
  return out;
}

// Takes a new snapshot on every call, so the names are those of the processes alive at that
// moment.
std::vector<std::wstring> ExeNames(Kernel& k) {
  auto snap = k.CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  std::vector<std::wstring> out;
  for (const auto& e : Walk(snap)) out.push_back(e.szExeFile);
  return out;
}

class KernelTest : public ::testing::Test {
 protected:
  // The members are initialised in the order they are declared, and kernel_ is built from the
  // other two, so it has to stay last. GoogleTest makes a new fixture object for each test; a
  // process ended in one test is back in the next.
  DeviceDescription desc_ = Load("full");
  FaultTable faults_;
  Kernel kernel_{desc_, faults_};
};

TEST_F(KernelTest, SystemFactsVersionAndDisplay) {
  SYSTEM_INFO si = kernel_.GetSystemInfo();
  EXPECT_EQ(si.dwProcessorType, 4000u);
  EXPECT_EQ(si.wProcessorLevel, 3);
  EXPECT_EQ(si.dwPageSize, 1024u);
  EXPECT_EQ(si.wProcessorArchitecture, 5);

  OSVERSIONINFO v;
  ASSERT_TRUE(kernel_.GetVersionEx(v));
  EXPECT_EQ(v.dwMajorVersion, 4u);
  EXPECT_EQ(v.dwMinorVersion, 20u);
  EXPECT_EQ(v.dwBuildNumber, 1081u);
  EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_CE);
  OSVERSIONINFO small;
  // The caller states the record's size and the call checks it. The size a fresh record carries is
  // accepted above, 148 is refused.
  small.dwOSVersionInfoSize = 148;
  EXPECT_FALSE(kernel_.GetVersionEx(small));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  EXPECT_EQ(kernel_.GetDeviceCaps(HORZRES), 480);
  EXPECT_EQ(kernel_.GetDeviceCaps(VERTRES), 640);
  EXPECT_EQ(kernel_.GetDeviceCaps(SIZEPALETTE), 256);
  EXPECT_EQ(kernel_.GetDeviceCaps(BITSPIXEL), 16);
  EXPECT_EQ(kernel_.GetDeviceCaps(DRIVERVERSION), 1);
}

TEST_F(KernelTest, MemoryStoreAndPower) {
  MEMORYSTATUS ms;
  ASSERT_TRUE(kernel_.GlobalMemoryStatus(ms));
  EXPECT_EQ(ms.dwTotalPhys, 33554432u);
  EXPECT_EQ(ms.dwAvailPhys, 8388608u);
  // Agrees with the two figures above: 8388608 of 33554432 bytes are free, a quarter, which leaves
  // 75 percent in use.
  EXPECT_EQ(ms.dwMemoryLoad, 75u);
  EXPECT_EQ(ms.dwAvailPageFile, 1024u);

  STORE_INFORMATION si;
  ASSERT_TRUE(kernel_.GetStoreInformation(si));
  EXPECT_EQ(si.dwStoreSize, 31457280u);
  EXPECT_EQ(si.dwFreeSize, 20971520u);

  SYSTEM_POWER_STATUS_EX2 ps;
  // Success is the number of bytes filled, here the 56 offered, and failure is 0. The result is
  // therefore a size and not a truth value. An offer of 20 bytes, tried at the end, is too small
  // and gives 0.
  EXPECT_EQ(kernel_.GetSystemPowerStatusEx2(ps, 56, true), 56u);
  EXPECT_EQ(ps.ACLineStatus, AC_LINE_ONLINE);
  EXPECT_EQ(ps.BatteryLifePercent, 80);
  EXPECT_EQ(ps.BatteryLifeTime, 7200u);
  EXPECT_EQ(ps.BackupBatteryLifePercent, BATTERY_PERCENTAGE_UNKNOWN);
  EXPECT_EQ(ps.BackupBatteryLifeTime, BATTERY_LIFE_UNKNOWN);  // default: unknown
  EXPECT_EQ(kernel_.GetSystemPowerStatusEx2(ps, 20, true), 0u);
}

TEST(Kernel, MissingSectionsFailAsOnADeviceThatCannotAnswer) {
  DeviceDescription desc = Parse("{}");
  FaultTable faults;
  Kernel k(desc, faults);
  MEMORYSTATUS ms;
  // Set before the call so that the check after it can show the failed query wrote nothing there.
  ms.dwTotalPhys = 0;
  EXPECT_FALSE(k.GlobalMemoryStatus(ms));
  EXPECT_EQ(ms.dwTotalPhys, 0u);  // the caller's zeroed record stays zero
  STORE_INFORMATION si;
  EXPECT_FALSE(k.GetStoreInformation(si));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  SYSTEM_POWER_STATUS_EX2 ps;
  EXPECT_EQ(k.GetSystemPowerStatusEx2(ps, 56, true), 0u);
  OSVERSIONINFO v;
  EXPECT_FALSE(k.GetVersionEx(v));
  auto snap = k.CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  EXPECT_FALSE(snap.IsValid());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  // A device without windows is an empty list here, not an error.
  EXPECT_TRUE(k.EnumWindows().empty());
}

TEST(Kernel, FaultsFailTheNamedQuery) {
  DeviceDescription desc = Load("full");
  // The number beside the error sets when the fault strikes. With 1, the first GetStoreInformation
  // still answers and the second fails.
  FaultTable faults(FaultMap{{"GetStoreInformation", {ERROR_ACCESS_DENIED, 1}},
                             {"Process32Next", {ERROR_NOT_READY, 2}}});
  Kernel k(desc, faults);
  STORE_INFORMATION si;
  EXPECT_TRUE(k.GetStoreInformation(si));
  EXPECT_FALSE(k.GetStoreInformation(si));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  auto snap = k.CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  // The same fixture lists four processes when no fault is set. The walk ends early with a plain
  // false, as it would at the end of the list, so the last error is what tells the two apart.
  EXPECT_EQ(Walk(snap).size(), 2u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
}

TEST_F(KernelTest, ProcessSnapshotCarriesTheRecordFields) {
  auto snap = kernel_.CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_TRUE(snap.IsValid());
  auto procs = Walk(snap);
  // Reaching the end normally is also a failed Next, with this code as its reason. It is read
  // before the kernel is called again.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  ASSERT_EQ(procs.size(), 4u);
  EXPECT_EQ(procs[0].szExeFile, L"gwes.exe");
  EXPECT_EQ(procs[0].th32ProcessID, 0x0EFD0002u);
  EXPECT_EQ(procs[0].th32DefaultHeapID, 0x0ADC0010u);
  EXPECT_EQ(procs[0].cntThreads, 9u);
  EXPECT_EQ(procs[0].th32ParentProcessID, 1u);
  EXPECT_EQ(procs[1].pcPriClassBase, 251);
  EXPECT_EQ(kernel_.GetCurrentProcessId(), 0x4C1D2E06u);
}

TEST_F(KernelTest, ModuleSnapshots) {
  // For modules the second argument picks the process whose modules are listed.
  auto snap = kernel_.CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0x0EFD0002);
  ASSERT_TRUE(snap.IsValid());
  MODULEENTRY32 m;
  ASSERT_TRUE(snap.Module32First(m));
  EXPECT_EQ(m.szModule, L"coredll.dll");
  EXPECT_EQ(m.szExePath, L"\\Windows\\coredll.dll");
  EXPECT_EQ(m.modBaseAddr, 0x01F60000u);
  EXPECT_EQ(m.modBaseSize, 503808u);
  EXPECT_EQ(m.th32ProcessID, 0x0EFD0002u);
  ASSERT_TRUE(snap.Module32Next(m));
  EXPECT_EQ(m.szModule, L"ws2.dll");
  EXPECT_EQ(m.szExePath, L"");
  EXPECT_FALSE(snap.Module32Next(m));

  auto own = kernel_.CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);  // the caller's
  ASSERT_TRUE(own.IsValid());
  // A process with no modules to list still gives a valid snapshot, and the first step is what
  // fails. For an id that no process has, the snapshot itself is invalid, as the last case shows.
  EXPECT_FALSE(own.Module32First(m));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));

  EXPECT_FALSE(kernel_.CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 12345).IsValid());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(KernelTest, OpenProcessAndExecutablePath) {
  ProcessHandle h = kernel_.OpenProcess(PROCESS_QUERY_INFORMATION, 0x2E5F4A02);
  ASSERT_TRUE(h.IsValid());
  EXPECT_EQ(kernel_.GetModuleFileName(&h), L"\\Windows\\pword.exe");
  // The count includes the terminating null, so 5 leaves room for the four characters "\Win".
  EXPECT_EQ(kernel_.GetModuleFileName(&h, 5), L"\\Win");
  // A null handle stands for the calling process.
  EXPECT_EQ(kernel_.GetModuleFileName(nullptr), L"\\Program Files\\Korvane\\korvane.exe");

  // Both opens fail, and the last error separates them: 77 is refused access, 4242 is not accepted
  // as a process id at all.
  EXPECT_FALSE(kernel_.OpenProcess(PROCESS_ALL_ACCESS, 77).IsValid());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(kernel_.OpenProcess(PROCESS_ALL_ACCESS, 4242).IsValid());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(KernelTest, TerminateEndsTheProcessForLaterSnapshotsOnly) {
  // Taken before the process ends, so that the walk further down can show a snapshot is a copy of
  // its moment.
  auto before = kernel_.CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ProcessHandle word = kernel_.OpenProcess(PROCESS_ALL_ACCESS, 0x2E5F4A02);
  ASSERT_TRUE(kernel_.TerminateProcess(word, 0xFFFFFFFF));
  // The exit code is the value handed to TerminateProcess, kept after the process has gone.
  EXPECT_EQ(kernel_.ExitCodeOf(0x2E5F4A02), 0xFFFFFFFFu);

  EXPECT_EQ(Walk(before).size(), 4u);  // taken before: unchanged
  EXPECT_EQ(ExeNames(kernel_),
            (std::vector<std::wstring>{L"gwes.exe", L"korvane.exe", L"secret.exe"}));
  EXPECT_EQ(kernel_.FindWindow(L"PWordWnd", L""), 0u);  // its windows went with it
  EXPECT_FALSE(kernel_.OpenProcess(PROCESS_ALL_ACCESS, 0x2E5F4A02).IsValid());
  EXPECT_FALSE(kernel_.TerminateProcess(word, 0));  // already ended

  // gwes.exe cannot be ended even through a handle requested with full access.
  ProcessHandle gwes = kernel_.OpenProcess(PROCESS_ALL_ACCESS, 0x0EFD0002);
  EXPECT_FALSE(kernel_.TerminateProcess(gwes, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // This is the caller's own process, opened for queries only; such a handle does not carry the
  // right to terminate.
  ProcessHandle query_only = kernel_.OpenProcess(PROCESS_QUERY_INFORMATION, 0x4C1D2E06);
  EXPECT_FALSE(kernel_.TerminateProcess(query_only, 0));
  // Four processes less pword.exe. Neither refused call removed another.
  EXPECT_EQ(ExeNames(kernel_).size(), 3u);
}

TEST_F(KernelTest, WindowsEnumerateWithOwnersAndStyles) {
  auto windows = kernel_.EnumWindows();
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(kernel_.GetWindowText(windows[0]), L"Desktop");
  EXPECT_FALSE(kernel_.IsWindowVisible(windows[0]));
  // The visible bit of the style has to agree with IsWindowVisible. The constant is cast because
  // GetWindowLong gives a signed LONG.
  EXPECT_EQ(kernel_.GetWindowLong(windows[0], GWL_STYLE) & static_cast<LONG>(WS_VISIBLE), 0);
  EXPECT_NE(kernel_.GetWindowLong(windows[1], GWL_STYLE) & static_cast<LONG>(WS_VISIBLE), 0);
  EXPECT_EQ(kernel_.GetWindowThreadProcessId(windows[1]), 0x2E5F4A02u);
  EXPECT_EQ(kernel_.GetWindowThreadProcessId(windows[2]), 0x2E5F4A02u);
  EXPECT_EQ(kernel_.GetClassName(windows[2]), L"Dialog");
  // As with file names the count includes the terminating null: 7 gives the six letters of
  // "Pocket".
  EXPECT_EQ(kernel_.GetWindowText(windows[1], 7), L"Pocket");
  EXPECT_EQ(kernel_.GetWindowThreadProcessId(0xDEAD), 0u);

  // The title comes first here and the class second, while FindWindow takes the class first. The
  // new window goes to the front of the list and belongs to the calling process.
  HWND frame = kernel_.CreateWindowRecord(L"Korvane", L"KorvaneFrame", true);
  EXPECT_EQ(kernel_.EnumWindows().front(), frame);
  EXPECT_EQ(kernel_.GetWindowThreadProcessId(frame), kernel_.GetCurrentProcessId());
  EXPECT_EQ(kernel_.FindWindow(L"", L"Korvane"), frame);
  EXPECT_TRUE(kernel_.DestroyWindow(frame));
  EXPECT_FALSE(kernel_.IsWindow(frame));
}

TEST_F(KernelTest, CloseRequestsAndForeground) {
  HWND word = kernel_.FindWindow(L"PWordWnd", L"");
  HWND desktop = kernel_.FindWindow(L"", L"Desktop");
  ASSERT_NE(word, 0u);
  EXPECT_TRUE(kernel_.SetForegroundWindow(desktop));
  EXPECT_EQ(kernel_.GetForegroundWindow(), desktop);

  // A window that ignores the request stays, and so does its process.
  EXPECT_TRUE(kernel_.PostMessage(desktop, WM_CLOSE));
  EXPECT_TRUE(kernel_.IsWindow(desktop));

  EXPECT_TRUE(kernel_.SetForegroundWindow(word));
  // The close takes effect before PostMessage returns, so the checks below need no message loop.
  EXPECT_TRUE(kernel_.PostMessage(word, WM_CLOSE));
  EXPECT_FALSE(kernel_.IsWindow(word));
  // Closing the foreground window leaves none in front; the desktop window that held the place
  // earlier does not get it back.
  EXPECT_EQ(kernel_.GetForegroundWindow(), 0u);
  EXPECT_EQ(ExeNames(kernel_).size(), 3u);  // pword.exe ended with its main window
  EXPECT_EQ(kernel_.ExitCodeOf(0x2E5F4A02), 0u);

  EXPECT_FALSE(kernel_.PostMessage(word, WM_CLOSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(kernel_.SetForegroundWindow(word));
}

TEST(Kernel, WindowThatClosesWithoutEndingItsProcess) {
  // The two flags are separate: the window closes when asked, yet a.exe goes on running without
  // it. In the full fixture, closing the main window of pword.exe ends that process.
  DeviceDescription desc = Parse(R"({"processes": [{"id": 5, "exe": "a.exe",
      "windows": [{"title": "Tool", "closes_on_request": true, "ends_process": false}]}]})");
  FaultTable faults;
  Kernel k(desc, faults);
  HWND tool = k.FindWindow(L"", L"Tool");
  EXPECT_TRUE(k.PostMessage(tool, WM_CLOSE));
  EXPECT_FALSE(k.IsWindow(tool));
  EXPECT_EQ(ExeNames(k), std::vector<std::wstring>{L"a.exe"});
}

TEST_F(KernelTest, FixedClockLocalTimeAndZone) {
  SYSTEMTIME utc = kernel_.GetSystemTime();
  EXPECT_EQ(utc.wYear, 2004);
  EXPECT_EQ(utc.wMonth, 7);
  EXPECT_EQ(utc.wDay, 1);
  EXPECT_EQ(utc.wHour, 12);
  EXPECT_EQ(utc.wDayOfWeek, 4);             // a Thursday
  EXPECT_EQ(kernel_.GetSystemTime(), utc);  // stands still

  // The fixed clock moves only when told to. 61500 ms is one minute, one second and 500 ms, which
  // takes 12:00:00.000 to 12:01:01.500.
  kernel_.Clock().Advance(std::chrono::milliseconds(61500));
  utc = kernel_.GetSystemTime();
  EXPECT_EQ(utc.wMinute, 1);
  EXPECT_EQ(utc.wSecond, 1);
  EXPECT_EQ(utc.wMilliseconds, 500);

  // Summer in a zone with bias 0 and an hour of daylight saving.
  EXPECT_EQ(kernel_.GetLocalTime().wHour, 13);
  TimeZoneInfo tz;
  EXPECT_EQ(kernel_.GetTimeZoneInformation(tz), TIME_ZONE_ID_DAYLIGHT);
  EXPECT_EQ(tz.daylight_name, L"GMT Daylight Time");
}

TEST(SystemClock, RunningClockMovesFromItsStart) {
  FILETIME start = *ParseUtcTime("2004-01-01T00:00:00Z");
  SystemClock runs(start, true);
  // Equality is allowed because the reading may fall in the same tick as the start.
  EXPECT_GE(runs.Now().Value(), start.Value());
  EXPECT_FALSE(runs.IsFixed());
  // Without a start the clock reads the host's time.
  SystemClock host;
  EXPECT_GT(host.Now().Value(), start.Value());  // the host's clock is past 2004
}

}  // namespace
}  // namespace ce
