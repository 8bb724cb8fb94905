/*
 * Checks the host readers for memory, storage and power in two ways: against small made-up file
 * trees with known figures, and against live tools or system calls. The made-up trees live in
 * temporary folders, and the paths in HostOptions or the reader's argument point there instead of
 * at the real system. Live figures move between two reads, so those tests compare within a
 * tolerance, and they skip when the tool is not installed.
 */
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <sstream>

#include "host_tools.h"
#include "platform/device_image.h"
#include "platform/host/host_options.h"
#include "platform/host/host_power.h"
#include "platform/host/host_proc.h"
#include "temp_dir.h"

namespace {

// The first text has MemAvailable, which wins over MemFree: 1024 kB, not 512. The second lacks it,
// so the 30 kB of MemFree are used, and missing swap lines count as 0. Without MemTotal the whole
// parse fails.
TEST(HostMemory, MeminfoIsReadInBytesAndOlderKernelsFallBackToFreeMemory) {
  auto m = ce::ParseMeminfo(
      "MemTotal:        2048 kB\nMemFree:          512 kB\nMemAvailable:    1024 kB\n"
      "SwapTotal:        100 kB\nSwapFree:          40 kB\n");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->total_phys, 2048u * 1024);
  EXPECT_EQ(m->avail_phys, 1024u * 1024);
  EXPECT_EQ(m->total_swap, 100u * 1024);
  EXPECT_EQ(m->free_swap, 40u * 1024);
  auto old = ce::ParseMeminfo("MemTotal: 100 kB\nMemFree: 30 kB\n");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->avail_phys, 30u * 1024);
  EXPECT_EQ(old->total_swap, 0u);
  EXPECT_FALSE(ce::ParseMeminfo("SwapTotal: 1 kB\n"));
}

// Figures from a /proc tree of the test's own.
ce::MEMORYSTATUS StatusFrom(const std::string& meminfo, bool* filled) {
  // The folder is removed on return, so the image is opened and asked while it still exists, and
  // only the copied figures leave the function.
  kvtest::TempDir dir;
  kvtest::WriteText(dir / "proc" / "meminfo", meminfo);
  ce::HostOptions options;
  options.proc = dir / "proc";
  auto image = ce::DeviceImage::OpenHost(options);
  // Zeroed first, so a failed call does not return indeterminate figures.
  ce::MEMORYSTATUS status{};
  *filled = image && image->GetKernel().GlobalMemoryStatus(status);
  return status;
}

// 8388608 kB are 8 GiB, too much for a 32-bit field, which then holds 0xFFFFFFFF. The load comes
// from the full amounts: 6 of 8 GiB used is 75 percent, while the capped total would give about
// 50.
TEST(HostMemory, AmountsAbove4GBMarkTheOverflowAndAMissingFileFails) {
  bool filled = false;
  const auto big = StatusFrom(
      "MemTotal: 8388608 kB\nMemAvailable: 2097152 kB\nSwapTotal: 1024 kB\nSwapFree: 512 kB\n",
      &filled);
  ASSERT_TRUE(filled);
  EXPECT_EQ(big.dwTotalPhys, 0xFFFFFFFFu);
  EXPECT_EQ(big.dwAvailPhys, 2147483648u);
  EXPECT_EQ(big.dwMemoryLoad, 75u);
  EXPECT_EQ(big.dwTotalPageFile, 1048576u);
  EXPECT_EQ(big.dwAvailPageFile, 524288u);
  // The file exists here, but its text has no MemTotal line.
  StatusFrom("garbage", &filled);
  EXPECT_FALSE(filled);
}

// free -b: "Mem:  total used free shared buff/cache available", "Swap: total used free".
std::vector<std::uint64_t> FreeRow(const std::string& text, const std::string& label) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // rfind with position 0 matches only at the start of the line, so a label further along does
    // not count.
    if (line.rfind(label, 0) != 0) continue;
    std::istringstream fields(line.substr(label.size()));
    std::vector<std::uint64_t> values;
    // Reading stops at the first field that is not a number, or at the end of the line.
    for (std::uint64_t v; fields >> v;) values.push_back(v);
    return values;
  }
  return {};
}

TEST(HostMemory, AgreesWithFree) {
  // One read on each side of the tool's run gives the range its figure should fall in.
  const auto first = ce::ReadHostMemory("/proc");
  const auto text = kvtest::ToolOutput("free -b");
  const auto second = ce::ReadHostMemory("/proc");
  if (!text) GTEST_SKIP() << "free is not installed (procps)";
  ASSERT_TRUE(first && second);
  const auto mem = FreeRow(*text, "Mem:");
  const auto swap = FreeRow(*text, "Swap:");
  ASSERT_GE(mem.size(), 6u);
  ASSERT_GE(swap.size(), 3u);
  EXPECT_EQ(mem[0], first->total_phys);
  EXPECT_EQ(swap[0], first->total_swap);
  // Available memory moves between the reads; free's figure lies within
  // what we read before and after, give or take what moved meanwhile.
  const std::uint64_t low = std::min(first->avail_phys, second->avail_phys);
  const std::uint64_t high = std::max(first->avail_phys, second->avail_phys);
  const std::uint64_t slack = 64u << 20;
  // The slack of 64 MiB is added to free's figure rather than taken from low, as an unsigned
  // subtraction could wrap when little memory is available.
  EXPECT_GE(mem[5] + slack, low);
  EXPECT_LE(mem[5], high + slack);
  EXPECT_NEAR(static_cast<double>(swap[2]), static_cast<double>(first->free_swap), double(slack));
}

TEST(HostMemory, StoreIsTheFileSystemHoldingHome) {
  kvtest::TempDir home;
  ce::HostOptions options;
  options.home = home.Path();
  auto image = ce::DeviceImage::OpenHost(options);
  ASSERT_TRUE(image);
  ce::STORE_INFORMATION store{};
  ASSERT_TRUE(image->GetKernel().GetStoreInformation(store));
  struct statvfs st {};
  ASSERT_EQ(::statvfs(home.Path().c_str(), &st), 0);
  const std::uint64_t total = std::uint64_t{st.f_blocks} * st.f_frsize;
  // statvfs counts blocks in units of f_frsize. The product is formed in 64 bits and capped like
  // the memory amounts, since most disks exceed 4 GiB.
  EXPECT_EQ(store.dwStoreSize, total > 0xFFFFFFFFu ? 0xFFFFFFFFu : total);
  EXPECT_LE(store.dwFreeSize, store.dwStoreSize);
}

// One supply folder of a /sys/class/power_supply tree.
void Supply(const std::filesystem::path& dir,
            const std::vector<std::pair<std::string, std::string>>& files) {
  for (const auto& [name, text] : files) kvtest::WriteText(dir / name, text + "\n");
}

TEST(HostPower, BatteryAndMainsAreReadAndWhatIsMissingStaysUnknown) {
  kvtest::TempDir sys;
  const auto supplies = sys / "class" / "power_supply";
  Supply(supplies / "AC", {{"type", "Mains"}, {"online", "0"}});
  Supply(supplies / "BAT0", {{"type", "Battery"},
                             {"capacity", "42"},
                             {"status", "Discharging"},
                             {"energy_now", "20000000"},
                             {"power_now", "10000000"},
                             {"voltage_now", "11800000"},
                             {"current_now", "850000"},
                             {"technology", "Li-ion"}});
  // A mouse's battery is not the machine's.
  Supply(supplies / "hidpp_battery_0",
         {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "5"}});
  // The sysfs files count in millionths, the record in thousandths: 11800000 becomes 11800 and
  // 850000 becomes 850, negative because the battery is discharging.
  const ce::PowerDesc p = ce::ReadHostPower(supplies);
  EXPECT_EQ(p.ac_line_status, ce::AC_LINE_OFFLINE);
  EXPECT_EQ(p.battery_life_percent, 42);
  EXPECT_EQ(p.battery_flag, ce::BATTERY_FLAG_HIGH);
  EXPECT_EQ(p.battery_life_time, 7200u);  // 20 Wh at 10 W
  EXPECT_EQ(p.battery_voltage, 11800u);
  EXPECT_EQ(p.battery_current, -850);
  EXPECT_EQ(p.battery_chemistry, 0x04);
  EXPECT_EQ(p.backup_battery_flag, ce::BATTERY_FLAG_NO_BATTERY);

  Supply(supplies / "AC", {{"online", "1"}});
  // Only the named files are rewritten. energy_now and power_now still hold the values that gave
  // 7200 s, yet the life time must be unknown while charging. 8 percent gives the critical flag,
  // combined with the charging one.
  Supply(supplies / "BAT0", {{"status", "Charging"}, {"capacity", "8"}});
  const ce::PowerDesc charging = ce::ReadHostPower(supplies);
  EXPECT_EQ(charging.ac_line_status, ce::AC_LINE_ONLINE);
  EXPECT_EQ(charging.battery_flag, ce::BATTERY_FLAG_CRITICAL | ce::BATTERY_FLAG_CHARGING);
  EXPECT_EQ(charging.battery_life_time, ce::BATTERY_LIFE_UNKNOWN);

  // An empty folder stands for a machine without supplies: the battery is reported as absent, but
  // the mains state as unknown, not as online.
  kvtest::TempDir empty;
  const ce::PowerDesc desktop = ce::ReadHostPower(empty.Path());
  EXPECT_EQ(desktop.ac_line_status, ce::AC_LINE_UNKNOWN);
  EXPECT_EQ(desktop.battery_flag, ce::BATTERY_FLAG_NO_BATTERY);
  EXPECT_EQ(desktop.battery_life_percent, ce::BATTERY_PERCENTAGE_UNKNOWN);
}

TEST(HostPower, AgreesWithUpower) {
  if (!kvtest::HaveTool("upower")) GTEST_SKIP() << "upower is not installed";
  const auto text = kvtest::ToolOutput("upower -i $(upower -e | grep -m1 BAT)");
  if (!text || text->find("percentage:") == std::string::npos)
    GTEST_SKIP() << "upower knows no battery on this machine";
  const auto at = text->find("percentage:");
  // stoi stops at the percent sign, or at a decimal point, which is one reason for the tolerance
  // of 1 below.
  const int percent = std::stoi(text->substr(text->find_first_of("0123456789", at)));
  const ce::PowerDesc p = ce::ReadHostPower("/sys/class/power_supply");
  EXPECT_NEAR(p.battery_life_percent, percent, 1);
}

}  // namespace
