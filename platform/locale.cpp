/*
 * Converts between tick counts, calendar fields and local time, and renders dates, times and
 * locale items as text. Calendar work passes through day numbers counted from 1601-01-01: one pair
 * of helpers maps dates to days and back, and the conversions add or strip the time of day. Zone
 * conversions first find the year's two transitions, then pick the bias in force and shift the
 * ticks by it. Formatting splits a picture into tokens and renders them one by one. The helpers
 * trust their input, so the public functions check dates, times and zones before calling them.
 */
#include "platform/locale.h"

#include <cstdio>
#include <vector>

namespace ce {
namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;
constexpr std::int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
constexpr std::int64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFF;

// T only selects the return type, so a public function can record the error and return its empty
// result in one statement.
template <typename T>
std::optional<T> Fail() {
  SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  return std::nullopt;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Needs m in 1..12, since it indexes the table directly. IsValidDate tests the month before
// calling this, and its short-circuit order keeps a bad month away from the table.
int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Days since 1601-01-01 (a Monday) of a proleptic Gregorian date; shifting
// the year to start in March keeps the leap day at the end.
std::int64_t DaysFromCivil(int y, int m, int d) {
  // January and February count as months 11 and 12 of the previous year, so a leap day is the last
  // day of its shifted year and moves no later month.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // The day within the March-based year. The fraction (153 * n + 2) / 5 yields the 31/30 pattern
  // of month lengths: n = 0 gives 0 for March, n = 1 gives 31 for April, n = 2 gives 61 for May.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  constexpr std::int64_t kDays1601From0000 = 584'694;  // 0000-03-01 based
  // An era is 400 years, or 146,097 days. For 1601-01-01 the shifted year is 1600, so era = 4, yoe
  // = 0 and doe = 306, and 584,388 + 306 - 584,694 = 0.
  return era * 146'097 + doe - kDays1601From0000;
}

// The inverse of DaysFromCivil: it takes out the 400-year era, then the year, then the March-based
// month, and finally moves January and February back into the following calendar year.
void CivilFromDays(std::int64_t days, int& y, int& m, int& d) {
  const std::int64_t z = days + 584'694;
  const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  const std::int64_t doe = z - era * 146'097;
  // Takes the leap days out before dividing by 365, so the last day of a leap year does not spill
  // into the next one. For the last day of an era, doe = 146,096 gives (146,096 - 100 + 4 - 1) /
  // 365 = 399, not 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Returns 0 for Sunday to 6 for Saturday. Day 0 is a Monday, hence the + 1. The count must not be
// negative, or the remainder could be negative too.
int DayOfWeek(std::int64_t days_since_1601) { return static_cast<int>((days_since_1601 + 1) % 7); }

bool IsValidDate(const SYSTEMTIME& st) {
  // The upper year keeps Ticks within a signed 64-bit value: kMaxFileTime falls in the year 30828,
  // so all of 30827 fits.
  return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 &&
         st.wDay >= 1 && st.wDay <= DaysInMonth(st.wYear, st.wMonth);
}

bool IsValidTime(const SYSTEMTIME& st) {
  return st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 && st.wMilliseconds < 1000;
}

// Does no checking of its own; the fields must already be valid. The tick constants are 64-bit,
// which keeps the products from being computed in int.
std::int64_t Ticks(int y, int m, int d, int hour, int minute, int second, int ms) {
  return DaysFromCivil(y, m, d) * kTicksPerDay + hour * (3600 * kTicksPerSecond) +
         minute * kTicksPerMinute + second * kTicksPerSecond + ms * 10'000LL;
}

int YearOf(std::int64_t ticks) {
  int y = 0, m = 0, d = 0;
  CivilFromDays(ticks / kTicksPerDay, y, m, d);
  return y;
}

// ---- Time zones ----

bool IsValidRule(const SYSTEMTIME& r) {
  // A non-zero year makes this an absolute date, where wDay is a day of the month. With year 0,
  // wDay is a week number, so its limit is 5.
  if (r.wYear != 0) return IsValidDate(r) && IsValidTime(r);
  return r.wMonth >= 1 && r.wMonth <= 12 && r.wDay >= 1 && r.wDay <= 5 && r.wDayOfWeek <= 6 &&
         IsValidTime(r);
}

bool HasDaylight(const TimeZoneInfo& tz) { return tz.daylight_date.wMonth != 0; }

// The local wall-clock time (in ticks) at which a transition happens in
// `year`, or nullopt when an absolute date names another year.
std::optional<std::int64_t> TransitionLocal(const SYSTEMTIME& r, int year) {
  int day = r.wDay;
  if (r.wYear != 0) {
    if (r.wYear != year) return std::nullopt;
  } else {
    const int first = DayOfWeek(DaysFromCivil(year, r.wMonth, 1));
    // Steps from the 1st to the first matching weekday, then adds whole weeks. For the second
    // Sunday of March 2024, the 1st is a Friday (5), so day = 1 + (0 - 5 + 7) % 7 + 7 = 10. Week 5
    // can overshoot: the last Sunday of October 2024 first comes out as 34, and the loop brings it
    // back to 27.
    day = 1 + (r.wDayOfWeek - first + 7) % 7 + (r.wDay - 1) * 7;
    while (day > DaysInMonth(year, r.wMonth)) day -= 7;  // week 5 = the last one
  }
  return Ticks(year, r.wMonth, day, r.wHour, r.wMinute, r.wSecond, r.wMilliseconds);
}

// Whether `t` lies in daylight time, given both transitions on one clock.
bool InDaylight(std::int64_t t, std::optional<std::int64_t> begin,
                std::optional<std::int64_t> end) {
  // An absolute transition date from another year leaves a gap here, and the whole year then
  // counts as standard time.
  if (!begin || !end) return false;
  // When daylight time begins later in the year than it ends, as in the southern hemisphere, it
  // spans the new year, so either side of the gap matches. The begin instant is included and the
  // end instant is not.
  return *begin < *end ? (t >= *begin && t < *end) : (t >= *begin || t < *end);
}

std::optional<std::int64_t> Shift(std::int64_t ticks, std::int64_t delta) {
  const std::int64_t r = ticks + delta;  // both far from the int64 limits
  if (r < 0 || r > kMaxFileTime) return std::nullopt;
  return r;
}

std::int64_t Minutes(LONG m) { return static_cast<std::int64_t>(m) * kTicksPerMinute; }

// Expects a zone that passed IsValidTimeZone, because only the daylight date is tested here while
// both rules are used.
bool DaylightAtUtc(const TimeZoneInfo& tz, std::int64_t utc) {
  if (!HasDaylight(tz)) return false;
  // The rules name local dates, so the year is taken from the zone's standard clock; near New Year
  // it can differ from the UTC year.
  const int year = YearOf(utc - Minutes(tz.bias + tz.standard_bias));
  auto begin = TransitionLocal(tz.daylight_date, year);
  auto end = TransitionLocal(tz.standard_date, year);
  // Daylight time begins on the standard clock and ends on the daylight one.
  if (begin) *begin += Minutes(tz.bias + tz.standard_bias);
  // With the default zone in 2024, daylight time begins on 10 March at 2:00 + 480 minutes = 10:00
  // UTC and ends on 3 November at 2:00 + 420 minutes = 9:00 UTC.
  if (end) *end += Minutes(tz.bias + tz.daylight_bias);
  return InDaylight(utc, begin, end);
}

// Compares wall-clock readings without applying a bias, which settles the ambiguous hours. In the
// default zone, 1:30 on 3 November 2024 is before the 2:00 end and so is daylight time; 2:30 on 10
// March is past the 2:00 begin, so it is daylight time as well.
bool DaylightAtLocal(const TimeZoneInfo& tz, std::int64_t local) {
  if (!HasDaylight(tz)) return false;
  const int year = YearOf(local);
  return InDaylight(local, TransitionLocal(tz.daylight_date, year),
                    TransitionLocal(tz.standard_date, year));
}

// ---- Pictures ----

struct Token {
  // Selects which members count: text for a literal, letter and count for a field.
  bool literal = true;
  wchar_t letter = 0;
  int count = 0;
  std::wstring text;
};

// Splits a picture into runs of the given field letters and literal text
// (quoted or not); adjacent literals are merged so that each field has at
// most one literal on either side.
std::vector<Token> Tokenize(std::wstring_view picture, std::wstring_view letters) {
  std::vector<Token> tokens;
  auto literal = [&tokens](wchar_t c) {
    // Extends the previous literal if there is one, so two literal tokens are never adjacent.
    // DropOmitted relies on this to remove a whole separator by dropping one neighbour.
    if (tokens.empty() || !tokens.back().literal) tokens.push_back({});
    tokens.back().text += c;
  };
  for (std::size_t i = 0; i < picture.size();) {
    const wchar_t c = picture[i];
    if (c == L'\'') {
      // A doubled quote outside quoted text stands for one quote character and opens nothing.
      if (i + 1 < picture.size() && picture[i + 1] == L'\'') {
        literal(L'\'');
        i += 2;
        continue;
      }
      // Inside quotes, field letters are plain text and a doubled quote is one quote. The picture
      // h 'o''clock' becomes the field h and the single literal " o'clock".
      for (++i; i < picture.size(); ++i) {
        if (picture[i] != L'\'') {
          literal(picture[i]);
        } else if (i + 1 < picture.size() && picture[i + 1] == L'\'') {
          literal(L'\'');
          ++i;
        } else {
          break;
        }
      }
      ++i;  // the closing quote; an unclosed quote runs to the end
    } else if (letters.find(c) != std::wstring_view::npos) {
      std::size_t j = i;
      while (j < picture.size() && picture[j] == c) ++j;
      // Only repeats of the same letter join a run, and the match is case-sensitive, so hH makes
      // two fields.
      tokens.push_back({false, c, static_cast<int>(j - i), {}});
      i = j;
    } else {
      literal(c);
      ++i;
    }
  }
  return tokens;
}

// min_digits pads with zeros but never truncates: 7 with 2 gives "07", and the year 30827 with 4
// keeps its five digits.
std::wstring Number(int value, int min_digits) {
  wchar_t buf[16];
  std::swprintf(buf, 16, L"%0*d", min_digits, value);
  return buf;
}

// Needs a validated date, because wMonth - 1 and dow index the name arrays. Runs of four or more
// letters give the full name, and three or more y's give the whole year; in 2003, y gives "3" and
// yy gives "03".
std::wstring DateField(const LocaleInfo& loc, const SYSTEMTIME& st, int dow, const Token& t) {
  switch (t.letter) {
    case L'd':
      if (t.count <= 2) return Number(st.wDay, t.count);
      return t.count == 3 ? loc.abbrev_day_names[dow] : loc.day_names[dow];
    case L'M':
      if (t.count <= 2) return Number(st.wMonth, t.count);
      return t.count == 3 ? loc.abbrev_month_names[st.wMonth - 1] : loc.month_names[st.wMonth - 1];
    case L'y':
      if (t.count <= 2) return Number(st.wYear % 100, t.count);
      return Number(st.wYear, 4);
    default:  // g
      return loc.era;
  }
}

bool IsOmitted(const Token& t, DWORD flags) {
  if (t.literal) return false;
  switch (t.letter) {
    case L'm':
      // Leaving out minutes also leaves out seconds, as the next case tests this flag too.
      return flags & TIME_NOMINUTESORSECONDS;
    case L's':
      return flags & (TIME_NOMINUTESORSECONDS | TIME_NOSECONDS);
    case L't':
      return flags & TIME_NOTIMEMARKER;
    default:
      return false;
  }
}

// Drops omitted fields together with their separator: the literal before
// them, or the one after when nothing is before.
std::vector<Token> DropOmitted(std::vector<Token> tokens, DWORD flags) {
  std::vector<bool> drop(tokens.size(), false);
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (!IsOmitted(tokens[k], flags)) continue;
    drop[k] = true;
    // With "h:mm:ss tt", TIME_NOSECONDS drops ss and the colon before it, leaving "h:mm tt". With
    // "tt h:mm", TIME_NOTIMEMARKER has nothing before tt, so the space after it goes instead.
    if (k > 0 && tokens[k - 1].literal) {
      drop[k - 1] = true;
    } else if (k + 1 < tokens.size() && tokens[k + 1].literal) {
      drop[k + 1] = true;
    }
  }
  std::vector<Token> kept;
  for (std::size_t k = 0; k < tokens.size(); ++k)
    if (!drop[k]) kept.push_back(std::move(tokens[k]));
  return kept;
}

std::wstring TimeField(const LocaleInfo& loc, const SYSTEMTIME& st, DWORD flags, const Token& t) {
  const int digits = t.count >= 2 ? 2 : 1;
  switch (t.letter) {
    case L'h':
      // Hours 0 and 12 both show as 12, and 13 shows as 1. With the 24-hour flag, h falls through
      // to H and keeps its own digit count.
      if (!(flags & TIME_FORCE24HOURFORMAT))
        return Number(st.wHour % 12 == 0 ? 12 : st.wHour % 12, digits);
      [[fallthrough]];
    case L'H':
      return Number(st.wHour, digits);
    case L'm':
      return Number(st.wMinute, digits);
    case L's':
      return Number(st.wSecond, digits);
    default: {  // t
      const std::wstring& marker = st.wHour < 12 ? loc.am : loc.pm;
      return t.count == 1 ? marker.substr(0, 1) : marker;
    }
  }
}

std::wstring Hex4(DWORD v) {
  wchar_t buf[16];
  std::swprintf(buf, 16, L"%04x", static_cast<unsigned>(v & 0xFFFF));
  return buf;
}

}  // namespace

// ---- Public: locale items ----

std::optional<std::wstring> GetLocaleInfo(const LocaleInfo& loc, LCTYPE item) {
  // The items start at Monday but the array starts at Sunday, so the index is turned by one: the
  // first item reads entry 1 and the seventh (6 + 1) % 7 = 0.
  if (item >= LOCALE_SDAYNAME1 && item < LOCALE_SDAYNAME1 + 7)
    return loc.day_names[(item - LOCALE_SDAYNAME1 + 1) % 7];
  if (item >= LOCALE_SABBREVDAYNAME1 && item < LOCALE_SABBREVDAYNAME1 + 7)
    return loc.abbrev_day_names[(item - LOCALE_SABBREVDAYNAME1 + 1) % 7];
  if (item >= LOCALE_SMONTHNAME1 && item < LOCALE_SMONTHNAME1 + 12)
    return loc.month_names[item - LOCALE_SMONTHNAME1];
  if (item >= LOCALE_SABBREVMONTHNAME1 && item < LOCALE_SABBREVMONTHNAME1 + 12)
    return loc.abbrev_month_names[item - LOCALE_SABBREVMONTHNAME1];
  switch (item) {
    case LOCALE_ILANGUAGE:
    case LOCALE_IDEFAULTLANGUAGE:
      return Hex4(loc.locale_id);
    case LOCALE_SENGLANGUAGE:
      return loc.language_name;
    case LOCALE_SENGCOUNTRY:
      return loc.country_name;
    case LOCALE_IDEFAULTCODEPAGE:
      return std::to_wstring(loc.oem_code_page);
    case LOCALE_IDEFAULTANSICODEPAGE:
      return std::to_wstring(loc.ansi_code_page);
    // The formatters below never read the two separator fields. Their pictures carry separators as
    // literal text, so changing a separator alone does not alter formatted output.
    case LOCALE_SDATE:
      return loc.date_separator;
    case LOCALE_STIME:
      return loc.time_separator;
    case LOCALE_SSHORTDATE:
      return loc.short_date;
    case LOCALE_SLONGDATE:
      return loc.long_date;
    case LOCALE_STIMEFORMAT:
      return loc.time_format;
    case LOCALE_S1159:
      return loc.am;
    case LOCALE_S2359:
      return loc.pm;
    default:
      return Fail<std::wstring>();
  }
}

// ---- Public: time conversions ----

bool IsValidSystemTime(const SYSTEMTIME& st) { return IsValidDate(st) && IsValidTime(st); }

std::optional<SYSTEMTIME> FileTimeToSystemTime(const FILETIME& ft) {
  const std::uint64_t v = ft.Value();
  // Checked while still unsigned, so a value with the top bit set is refused before the cast could
  // make it negative.
  if (v > static_cast<std::uint64_t>(kMaxFileTime)) return Fail<SYSTEMTIME>();
  const auto days = static_cast<std::int64_t>(v / kTicksPerDay);
  std::int64_t rest = static_cast<std::int64_t>(v % kTicksPerDay);
  int y = 0, m = 0, d = 0;
  CivilFromDays(days, y, m, d);
  SYSTEMTIME st;
  st.wYear = static_cast<std::uint16_t>(y);
  st.wMonth = static_cast<std::uint16_t>(m);
  st.wDay = static_cast<std::uint16_t>(d);
  st.wDayOfWeek = static_cast<std::uint16_t>(DayOfWeek(days));
  st.wHour = static_cast<std::uint16_t>(rest / (3600 * kTicksPerSecond));
  rest %= 3600 * kTicksPerSecond;
  st.wMinute = static_cast<std::uint16_t>(rest / kTicksPerMinute);
  rest %= kTicksPerMinute;
  st.wSecond = static_cast<std::uint16_t>(rest / kTicksPerSecond);
  // Ticks below a millisecond are cut off, not rounded, so converting back can give a slightly
  // earlier file time.
  st.wMilliseconds = static_cast<std::uint16_t>(rest % kTicksPerSecond / 10'000);
  return st;
}

std::optional<FILETIME> SystemTimeToFileTime(const SYSTEMTIME& st) {
  if (!IsValidSystemTime(st)) return Fail<FILETIME>();
  return FILETIME::FromValue(static_cast<std::uint64_t>(
      Ticks(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds)));
}

// A zone with neither transition is valid and has no daylight time; the remaining fields of its
// two dates are then not examined.
bool IsValidTimeZone(const TimeZoneInfo& tz) {
  const bool daylight = tz.daylight_date.wMonth != 0;
  const bool standard = tz.standard_date.wMonth != 0;
  if (daylight != standard) return false;
  return !daylight || (IsValidRule(tz.daylight_date) && IsValidRule(tz.standard_date));
}

// False also covers a malformed zone or an out-of-range time; TimeZoneId tells these cases apart.
bool IsDaylightTime(const TimeZoneInfo& tz, const FILETIME& utc) {
  if (!IsValidTimeZone(tz) || utc.Value() > static_cast<std::uint64_t>(kMaxFileTime)) return false;
  return DaylightAtUtc(tz, static_cast<std::int64_t>(utc.Value()));
}

DWORD TimeZoneId(const TimeZoneInfo& tz, const FILETIME& utc) {
  if (!IsValidTimeZone(tz) || utc.Value() > static_cast<std::uint64_t>(kMaxFileTime))
    return TIME_ZONE_ID_INVALID;
  if (!HasDaylight(tz)) return TIME_ZONE_ID_UNKNOWN;
  return DaylightAtUtc(tz, static_cast<std::int64_t>(utc.Value())) ? TIME_ZONE_ID_DAYLIGHT
                                                                   : TIME_ZONE_ID_STANDARD;
}

std::optional<FILETIME> FileTimeToLocalFileTime(const TimeZoneInfo& tz, const FILETIME& utc) {
  if (!IsValidTimeZone(tz) || utc.Value() > static_cast<std::uint64_t>(kMaxFileTime))
    return Fail<FILETIME>();
  const auto t = static_cast<std::int64_t>(utc.Value());
  // The bias is what must be added to local time to reach UTC, so it is subtracted here. In the
  // default zone in July it is 480 - 60 = 420, and 19:00 UTC becomes 12:00.
  const LONG bias = tz.bias + (DaylightAtUtc(tz, t) ? tz.daylight_bias : tz.standard_bias);
  const auto local = Shift(t, -Minutes(bias));
  if (!local) return Fail<FILETIME>();
  return FILETIME::FromValue(static_cast<std::uint64_t>(*local));
}

std::optional<FILETIME> LocalFileTimeToFileTime(const TimeZoneInfo& tz, const FILETIME& local) {
  if (!IsValidTimeZone(tz) || local.Value() > static_cast<std::uint64_t>(kMaxFileTime))
    return Fail<FILETIME>();
  const auto t = static_cast<std::int64_t>(local.Value());
  const LONG bias = tz.bias + (DaylightAtLocal(tz, t) ? tz.daylight_bias : tz.standard_bias);
  const auto utc = Shift(t, Minutes(bias));
  if (!utc) return Fail<FILETIME>();
  return FILETIME::FromValue(static_cast<std::uint64_t>(*utc));
}

// ---- Public: formatting ----

std::optional<std::wstring> GetDateFormat(const LocaleInfo& loc, DWORD flags, const SYSTEMTIME& st,
                                          std::optional<std::wstring_view> picture) {
  constexpr DWORD kKnown = DATE_SHORTDATE | DATE_LONGDATE;
  // The two picture flags exclude each other, and neither may accompany an explicit picture.
  if ((flags & ~kKnown) || flags == kKnown || (picture && flags != 0) || !IsValidDate(st))
    return Fail<std::wstring>();
  const std::wstring_view pic = picture                   ? *picture
                                : (flags & DATE_LONGDATE) ? std::wstring_view(loc.long_date)
                                                          : std::wstring_view(loc.short_date);
  // Must follow the date check above. It ignores wDayOfWeek, so a stale weekday in the input
  // cannot reach the text.
  const int dow = DayOfWeek(DaysFromCivil(st.wYear, st.wMonth, st.wDay));
  std::wstring out;
  for (const Token& t : Tokenize(pic, L"dMyg"))
    out += t.literal ? t.text : DateField(loc, st, dow, t);
  return out;
}

std::optional<std::wstring> GetTimeFormat(const LocaleInfo& loc, DWORD flags, const SYSTEMTIME& st,
                                          std::optional<std::wstring_view> picture) {
  constexpr DWORD kKnown =
      TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT;
  if ((flags & ~kKnown) || !IsValidTime(st)) return Fail<std::wstring>();
  // Only an absent picture selects the locale's own; a given but empty one produces an empty
  // string.
  const std::wstring_view pic = picture ? *picture : std::wstring_view(loc.time_format);
  std::wstring out;
  // Fields are dropped while still tokens, since separators could not be told from field text once
  // rendered.
  for (const Token& t : DropOmitted(Tokenize(pic, L"hHmst"), flags))
    out += t.literal ? t.text : TimeField(loc, st, flags, t);
  return out;
}

}  // namespace ce
