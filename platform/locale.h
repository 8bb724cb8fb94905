// Locale facts and date/time services of the device: conversions between
// FILETIME, SYSTEMTIME and local time, and date/time formatting with the
// locale's pictures. Failures return nullopt/false and set the thread's last
// error (ERROR_INVALID_PARAMETER), as the device's functions do.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/time_types.h"

namespace ce {

using LCID = DWORD;
using LCTYPE = DWORD;

inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

// The device's regional settings. Defaults are a US English Pocket PC 2003;
// the image's device.json may override any field.
struct LocaleInfo {
  LCID locale_id = 0x0409;
  std::wstring short_date = L"M/d/yy";
  std::wstring long_date = L"dddd, MMMM dd, yyyy";
  std::wstring time_format = L"h:mm:ss tt";
  std::wstring am = L"AM";
  std::wstring pm = L"PM";
  std::wstring date_separator = L"/";
  std::wstring time_separator = L":";
  std::array<std::wstring, 7> day_names{L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                        L"Thursday", L"Friday", L"Saturday"};  // Sunday first
  std::array<std::wstring, 7> abbrev_day_names{L"Sun", L"Mon", L"Tue", L"Wed",
                                               L"Thu", L"Fri", L"Sat"};
  std::array<std::wstring, 12> month_names{L"January",   L"February", L"March",    L"April",
                                           L"May",       L"June",     L"July",     L"August",
                                           L"September", L"October",  L"November", L"December"};
  std::array<std::wstring, 12> abbrev_month_names{L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                                  L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
  std::wstring era = L"A.D.";  // "g"/"gg" in date pictures
  DWORD ansi_code_page = 1252;
  DWORD oem_code_page = 437;
  std::wstring language_name = L"English";
  std::wstring country_name = L"United States";
};

// ---- Locale items (GetLocaleInfoW) ----
inline constexpr LCTYPE LOCALE_ILANGUAGE = 0x0001;             // "0409"
inline constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x1001;          // "English"
inline constexpr LCTYPE LOCALE_SENGCOUNTRY = 0x1002;           // "United States"
inline constexpr LCTYPE LOCALE_IDEFAULTLANGUAGE = 0x0009;      // "0409"
inline constexpr LCTYPE LOCALE_IDEFAULTCODEPAGE = 0x000B;      // OEM code page, "437"
inline constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004;  // "1252"
inline constexpr LCTYPE LOCALE_SDATE = 0x001D;
inline constexpr LCTYPE LOCALE_STIME = 0x001E;
inline constexpr LCTYPE LOCALE_SSHORTDATE = 0x001F;
inline constexpr LCTYPE LOCALE_SLONGDATE = 0x0020;
inline constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;
inline constexpr LCTYPE LOCALE_S1159 = 0x0028;  // AM designator
inline constexpr LCTYPE LOCALE_S2359 = 0x0029;  // PM designator
// Day names run Monday (…NAME1) to Sunday (…NAME7), as the device numbers them.
inline constexpr LCTYPE LOCALE_SDAYNAME1 = 0x002A;
inline constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x0031;
inline constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x0038;
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x0044;

// The text of one locale item; nullopt (ERROR_INVALID_PARAMETER) for an item
// not listed above. Numbers are decimal, identifiers four hex digits.
std::optional<std::wstring> GetLocaleInfo(const LocaleInfo& locale, LCTYPE item);

// ---- Time conversions ----

// Valid SYSTEMTIMEs have year 1601..30827, month 1..12, a day that exists in
// that month, hour < 24, minute < 60, second < 60, milliseconds < 1000.
// wDayOfWeek is ignored on input and computed on output.
bool IsValidSystemTime(const SYSTEMTIME& st);
// Fails for file times at or above 0x8000000000000000, as on the device.
std::optional<SYSTEMTIME> FileTimeToSystemTime(const FILETIME& ft);
std::optional<FILETIME> SystemTimeToFileTime(const SYSTEMTIME& st);

// TIME_ZONE_INFORMATION. UTC = local + bias (+ standard_bias or
// daylight_bias), all in minutes. The transition dates use the device's
// rule form when wYear is 0: wMonth, wDay = week of the month (1..4, 5 =
// last), wDayOfWeek (0 = Sunday), wHour/wMinute of local time then in force;
// with wYear set they are one absolute date. wMonth 0 in daylight_date means
// the zone has no daylight time.
struct TimeZoneInfo {
  LONG bias = 480;
  std::wstring standard_name = L"Pacific Standard Time";
  SYSTEMTIME standard_date{0, 11, 0, 1, 2, 0, 0, 0};  // first Sunday of November, 2:00
  LONG standard_bias = 0;
  std::wstring daylight_name = L"Pacific Daylight Time";
  SYSTEMTIME daylight_date{0, 3, 0, 2, 2, 0, 0, 0};  // second Sunday of March, 2:00
  LONG daylight_bias = -60;
};

// Transition dates in range (month 1..12, week 1..5, weekday 0..6, a valid
// time, or a valid absolute date), both or neither given. A zone that fails
// this makes the conversions below fail with ERROR_INVALID_PARAMETER.
bool IsValidTimeZone(const TimeZoneInfo& tz);
// Whether the UTC instant falls in the zone's daylight time.
bool IsDaylightTime(const TimeZoneInfo& tz, const FILETIME& utc);

// What GetTimeZoneInformation returns beside the record.
inline constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;  // the zone has no daylight time
inline constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
inline constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
inline constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFF;  // malformed zone or time
DWORD TimeZoneId(const TimeZoneInfo& tz, const FILETIME& utc);
// Uses the bias in force at that instant (not today's), so a file written in
// winter shows its winter time.
std::optional<FILETIME> FileTimeToLocalFileTime(const TimeZoneInfo& tz, const FILETIME& utc);
// A local time in the hour repeated when daylight time ends is taken as the
// earlier (daylight) one; one in the hour skipped when it begins is taken as
// daylight time, i.e. moved back an hour.
std::optional<FILETIME> LocalFileTimeToFileTime(const TimeZoneInfo& tz, const FILETIME& local);

// ---- Formatting ----

inline constexpr DWORD DATE_SHORTDATE = 0x1;
inline constexpr DWORD DATE_LONGDATE = 0x2;
inline constexpr DWORD TIME_NOMINUTESORSECONDS = 0x1;
inline constexpr DWORD TIME_NOSECONDS = 0x2;
inline constexpr DWORD TIME_NOTIMEMARKER = 0x4;
inline constexpr DWORD TIME_FORCE24HOURFORMAT = 0x8;

// Date pictures: d dd ddd dddd, M MM MMM MMMM, y yy yyyy, g gg, text in
// '...' ('' is a quote); anything else is copied. With a picture the flags
// must be 0; without one DATE_LONGDATE picks the long picture, otherwise the
// short one. Only the date fields of `st` are checked; the day name comes
// from the date itself.
std::optional<std::wstring> GetDateFormat(const LocaleInfo& locale, DWORD flags,
                                          const SYSTEMTIME& st,
                                          std::optional<std::wstring_view> picture = std::nullopt);

// Time pictures: h hh (12-hour), H HH (24-hour), m mm, s ss, t tt (AM/PM
// designator, first letter or whole), quoted text as above. The TIME_* flags
// apply to the locale's picture and to a given one; an element left out takes
// the text before it (its separator) with it. TIME_FORCE24HOURFORMAT keeps
// the designator unless TIME_NOTIMEMARKER is also set, as on the device.
// Only the time fields of `st` are checked.
std::optional<std::wstring> GetTimeFormat(const LocaleInfo& locale, DWORD flags,
                                          const SYSTEMTIME& st,
                                          std::optional<std::wstring_view> picture = std::nullopt);

}  // namespace ce
