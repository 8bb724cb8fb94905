// The device's time structures.
#pragma once

#include <cstdint>

namespace ce {

// 100-nanosecond intervals since 1601-01-01 00:00 UTC.
struct FILETIME {
  std::uint32_t dwLowDateTime = 0;
  std::uint32_t dwHighDateTime = 0;

  // Gives one number that can be compared or subtracted. The high half is widened first, because
  // shifting a 32-bit value by 32 is undefined.
  std::uint64_t Value() const { return (std::uint64_t{dwHighDateTime} << 32) | dwLowDateTime; }
  // Inverse of Value(): 0x100000002 splits into high 1 and low 2.
  static FILETIME FromValue(std::uint64_t v) {
    return {static_cast<std::uint32_t>(v & 0xFFFFFFFFu), static_cast<std::uint32_t>(v >> 32)};
  }
  friend bool operator==(const FILETIME&, const FILETIME&) = default;
};

struct SYSTEMTIME {
  std::uint16_t wYear = 0;
  std::uint16_t wMonth = 0;      // 1..12
  std::uint16_t wDayOfWeek = 0;  // 0 = Sunday
  std::uint16_t wDay = 0;
  std::uint16_t wHour = 0;
  std::uint16_t wMinute = 0;
  std::uint16_t wSecond = 0;
  std::uint16_t wMilliseconds = 0;
  // Compares every field, so values that differ only in wDayOfWeek are unequal.
  friend bool operator==(const SYSTEMTIME&, const SYSTEMTIME&) = default;
};

// Seconds between 1601-01-01 and 1970-01-01.
inline constexpr std::uint64_t kFileTimeUnixEpochSeconds = 11644473600ULL;

}  // namespace ce
