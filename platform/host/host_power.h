// The machine's power supplies (/sys/class/power_supply) as the handheld's
// power status: the main battery is the system's own battery (or all of
// them together), the AC line any mains or USB supply; there is no backup
// battery.
#pragma once

#include <filesystem>

#include "platform/device_json.h"

namespace ce {

inline constexpr std::uint8_t BATTERY_FLAG_HIGH = 0x01;
inline constexpr std::uint8_t BATTERY_FLAG_LOW = 0x02;
inline constexpr std::uint8_t BATTERY_FLAG_CRITICAL = 0x04;
inline constexpr std::uint8_t BATTERY_FLAG_CHARGING = 0x08;
inline constexpr std::uint8_t BATTERY_FLAG_NO_BATTERY = 0x80;
inline constexpr std::uint8_t BATTERY_FLAG_UNKNOWN = 0xFF;

// `power_supply` is the class folder (normally /sys/class/power_supply).
// What no supply says stays unknown.
PowerDesc ReadHostPower(const std::filesystem::path& power_supply);

}  // namespace ce
