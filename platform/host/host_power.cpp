/*
 * Turns the supplies under the sysfs power_supply folder into the handheld's power status.
 * ReadHostPower walks the folder, merges the mains and USB supplies into one line state and takes
 * the first system battery, which ReadBattery reads and Describe converts into the handheld's
 * units and flags. Attributes that are missing stay empty optionals until then, so an unknown
 * value is never mistaken for 0.
 */
#include "platform/host/host_power.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/host/host_read.h"
#include "platform/kernel.h"

namespace ce {
namespace {

constexpr int kLowPercent = 33;       // the handheld's "low" below a third
constexpr int kCriticalPercent = 10;  // and "critical" below a tenth

struct Battery {
  std::optional<int> percent;
  std::string status;  // "Charging", "Discharging", "Full", "Not charging", "Unknown"
  std::optional<std::int64_t> seconds_to_empty;
  std::optional<std::int64_t> microvolts;
  std::optional<std::int64_t> microamps;
  std::optional<std::int64_t> tenth_celsius;
  std::string technology;
};

std::optional<std::int64_t> Attribute(const std::filesystem::path& dir, const char* name) {
  return ReadHostNumber(dir / name);
}

// Seconds to empty: the kernel's own estimate, else charge or energy over the draw.
std::optional<std::int64_t> SecondsToEmpty(const std::filesystem::path& dir) {
  // An estimate of 0 or less is no use and falls through to the calculation.
  if (auto t = Attribute(dir, "time_to_empty_now"); t && *t > 0) return t;
  auto left = Attribute(dir, "energy_now");
  auto draw = Attribute(dir, "power_now");
  // Both values are replaced, not just the missing one: energy goes with power and charge with
  // current, and a mixed pair would not divide into hours.
  if (!left || !draw) {
    left = Attribute(dir, "charge_now");
    draw = Attribute(dir, "current_now");
  }
  if (!left || !draw || *draw == 0) return std::nullopt;
  // 30000000 µWh left at a draw of 10000000 µW gives 3 hours, or 10800 seconds. Some drivers
  // report the draw as negative, hence llabs; a draw of 0 was turned away above.
  return *left * 3600 / std::llabs(*draw);
}

Battery ReadBattery(const std::filesystem::path& dir) {
  Battery b;
  if (auto c = Attribute(dir, "capacity"))
    b.percent = static_cast<int>(std::clamp<std::int64_t>(*c, 0, 100));
  b.status = ReadHostLine(dir / "status").value_or("Unknown");
  // While charging, the current flows in, and dividing by it would give a time that means nothing.
  if (b.status == "Discharging") b.seconds_to_empty = SecondsToEmpty(dir);
  b.microvolts = Attribute(dir, "voltage_now");
  b.microamps = Attribute(dir, "current_now");
  b.tenth_celsius = Attribute(dir, "temp");
  b.technology = ReadHostLine(dir / "technology").value_or("");
  return b;
}

// Compares the exact spellings sysfs uses; another one, or a missing technology file, gives 0xFF
// for unknown.
std::uint8_t Chemistry(const std::string& technology) {
  if (technology == "Li-ion") return 0x04;
  if (technology == "Li-poly") return 0x05;
  if (technology == "NiMH") return 0x03;
  if (technology == "NiCd") return 0x02;
  return 0xFF;
}

std::uint8_t LevelFlag(int percent) {
  // The lower limit is tested first, as 9 lies below both. 10 is already low and 33 already high.
  if (percent < kCriticalPercent) return BATTERY_FLAG_CRITICAL;
  if (percent < kLowPercent) return BATTERY_FLAG_LOW;
  return BATTERY_FLAG_HIGH;
}

void Describe(const Battery& b, PowerDesc& p) {
  // The unknown flag has all its bits set, so it is dropped before the charging bit is added;
  // otherwise the result would still read as unknown.
  p.battery_flag = b.percent ? LevelFlag(*b.percent) : BATTERY_FLAG_UNKNOWN;
  if (b.status == "Charging")
    p.battery_flag = static_cast<std::uint8_t>(
        (p.battery_flag == BATTERY_FLAG_UNKNOWN ? 0 : p.battery_flag) | BATTERY_FLAG_CHARGING);
  p.battery_life_percent =
      b.percent ? static_cast<std::uint8_t>(*b.percent) : BATTERY_PERCENTAGE_UNKNOWN;
  if (b.seconds_to_empty)
    p.battery_life_time = Saturate32(static_cast<std::uint64_t>(*b.seconds_to_empty));
  if (b.microvolts)
    p.battery_voltage =
        Saturate32(static_cast<std::uint64_t>(std::max<std::int64_t>(*b.microvolts, 0) / 1000));
  // The handheld counts a draw as negative; the kernel's sign varies by driver.
  if (b.microamps) {
    // The sign is taken from the status, not the driver: 1500000 or -1500000 µA while discharging
    // both become -1500 mA.
    const LONG milliamps = static_cast<LONG>(std::llabs(*b.microamps) / 1000);
    p.battery_current = b.status == "Discharging" ? -milliamps : milliamps;
  }
  // sysfs already counts in tenths of a degree, so 253 for 25.3 °C passes unchanged.
  if (b.tenth_celsius) p.battery_temperature = static_cast<LONG>(*b.tenth_celsius);
  p.battery_chemistry = Chemistry(b.technology);
}

}  // namespace

PowerDesc ReadHostPower(const std::filesystem::path& power_supply) {
  PowerDesc p;
  p.backup_battery_flag = BATTERY_FLAG_NO_BATTERY;
  p.backup_battery_life_percent = BATTERY_PERCENTAGE_UNKNOWN;
  // Empty means no supply said anything, which differs from false, where those that did are all
  // offline. One supply online is enough for true.
  std::optional<bool> online;
  std::optional<Battery> battery;
  auto names = HostFolderNames(power_supply);
  // Folder order is not fixed, and only the first battery counts; sorting makes BAT0 win over BAT1
  // on each read.
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    const auto dir = power_supply / name;
    const std::string type = ReadHostLine(dir / "type").value_or("");
    if (type == "Mains" || type == "USB") {
      if (auto on = Attribute(dir, "online")) online = online.value_or(false) || *on != 0;
    } else if (type == "Battery" && !battery) {
      // A mouse's or a headset's battery says scope "Device"; only the system's counts.
      if (ReadHostLine(dir / "scope").value_or("System") == "Device") continue;
      battery = ReadBattery(dir);
    }
  }
  if (online) p.ac_line_status = *online ? AC_LINE_ONLINE : AC_LINE_OFFLINE;
  if (!battery) {
    p.battery_flag = BATTERY_FLAG_NO_BATTERY;
    return p;
  }
  // Runs after the line state is set from the supplies; the status below only fills in when none
  // of them gave one.
  Describe(*battery, p);
  // A laptop without a mains supply folder still says whether it charges.
  if (!online && (battery->status == "Charging" || battery->status == "Full"))
    p.ac_line_status = AC_LINE_ONLINE;
  else if (!online && battery->status == "Discharging")
    p.ac_line_status = AC_LINE_OFFLINE;
  return p;
}

}  // namespace ce
