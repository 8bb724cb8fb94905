/*
 * Checks calendar conversion, time zone shifts and the text forms of dates and times. Zone
 * functions work on FILETIME ticks, so a test value goes from calendar fields to ticks, through
 * the shift, and back to fields for comparison. The functions under test return an optional that
 * is empty on refusal, and set the last error to ERROR_INVALID_PARAMETER. Formatting takes its
 * patterns and names from a LocaleInfo, unless the caller passes a picture of its own.
 */
#include "platform/locale.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Fills the fields without checking them, so impossible values such as month 13 can reach the code
// under test. The weekday stays 0, and tests that compare a converted time have to allow for that.
// With year 0 the same fields serve as a yearly transition rule.
ce::SYSTEMTIME St(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  ce::SYSTEMTIME st;
  st.wYear = static_cast<std::uint16_t>(y);
  st.wMonth = static_cast<std::uint16_t>(mo);
  st.wDay = static_cast<std::uint16_t>(d);
  st.wHour = static_cast<std::uint16_t>(h);
  st.wMinute = static_cast<std::uint16_t>(mi);
  st.wSecond = static_cast<std::uint16_t>(s);
  st.wMilliseconds = static_cast<std::uint16_t>(ms);
  return st;
}

// value() throws when the conversion was refused, so a mistyped test date fails its test at once
// instead of feeding a wrong time into the comparison.
ce::FILETIME Ft(const ce::SYSTEMTIME& st) { return ce::SystemTimeToFileTime(st).value(); }

ce::SYSTEMTIME Sys(const std::optional<ce::FILETIME>& ft) {
  return ce::FileTimeToSystemTime(ft.value()).value();
}

// The caller passes a result it has already computed, so the tested call has set the last error by
// the time it is read here.
void ExpectFailsWithInvalidParameter(bool failed, const char* what) {
  EXPECT_TRUE(failed) << what;
  EXPECT_EQ(ce::GetLastError(), static_cast<ce::DWORD>(ce::ERROR_INVALID_PARAMETER)) << what;
}

TEST(Locale, FileTimeAndSystemTimeAgree) {
  struct Case {
    std::uint64_t ticks;
    ce::SYSTEMTIME st;
    // Sunday is 0. The first tick falls on a Monday, 1601-01-01. A day has 864000000000 ticks of
    // 100 ns, so 116444736000000000 is 134774 days later, which is 3 past a whole number of weeks:
    // a Thursday, 4.
    int day_of_week;
  };
  const Case cases[] = {
      {0, St(1601, 1, 1), 1},
      {116444736000000000ULL, St(1970, 1, 1), 4},
      {125963012967890000ULL, St(2000, 2, 29, 12, 34, 56, 789), 2},
      {127490111999990000ULL, St(2004, 12, 31, 23, 59, 59, 999), 5},
  };
  for (const auto& c : cases) {
    auto st = ce::FileTimeToSystemTime(ce::FILETIME::FromValue(c.ticks));
    ASSERT_TRUE(st) << c.ticks;
    EXPECT_EQ(st->wDayOfWeek, c.day_of_week) << c.ticks;
    auto expected = c.st;
    // The table's times carry weekday 0, and the real one was checked just above, so it is copied
    // in to let the whole structures be compared.
    expected.wDayOfWeek = st->wDayOfWeek;
    EXPECT_EQ(*st, expected) << c.ticks;
    // The way back gives the right ticks although the weekday is still 0, so that field is not
    // consulted.
    EXPECT_EQ(ce::SystemTimeToFileTime(c.st)->Value(), c.ticks) << c.ticks;
  }
  // The largest value without the top bit is the last one accepted, and it falls in the year
  // 30828.
  auto last = ce::FileTimeToSystemTime(ce::FILETIME::FromValue(0x7FFFFFFFFFFFFFFFULL));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->wYear, 30828);
  ExpectFailsWithInvalidParameter(
      !ce::FileTimeToSystemTime(ce::FILETIME::FromValue(0x8000000000000000ULL)), "top bit");
}

TEST(Locale, InvalidSystemTimesAreRefused) {
  struct Case {
    const char* what;
    ce::SYSTEMTIME st;
  };
  // Most rows go one step past a limit. 1900 is divisible by 100 but not by 400 and so has no
  // February 29; 2000 has one, so its row uses the 30th. The year 30828 is refused in this
  // direction although the opposite conversion can produce it.
  const Case cases[] = {
      {"month 0", St(2003, 0, 1)},
      {"month 13", St(2003, 13, 1)},
      {"day 0", St(2003, 1, 0)},
      {"Feb 29 1900", St(1900, 2, 29)},
      {"Feb 30 2000", St(2000, 2, 30)},
      {"Apr 31", St(2003, 4, 31)},
      {"year 1600", St(1600, 12, 31)},
      {"year 30828", St(30828, 1, 1)},
      {"hour 24", St(2003, 1, 1, 24)},
      {"minute 60", St(2003, 1, 1, 0, 60)},
      {"second 60", St(2003, 1, 1, 0, 0, 60)},
      {"ms 1000", St(2003, 1, 1, 0, 0, 0, 1000)},
  };
  for (const auto& c : cases) {
    // Cleared each time, so that the error seen next was set by this row and not left over from
    // the one before.
    ce::SetLastError(0);
    ExpectFailsWithInvalidParameter(!ce::SystemTimeToFileTime(c.st), c.what);
  }
  EXPECT_TRUE(ce::SystemTimeToFileTime(St(2004, 2, 29)));
  // The last millisecond of 30827 is the upper end of what this direction accepts.
  EXPECT_TRUE(ce::SystemTimeToFileTime(St(30827, 12, 31, 23, 59, 59, 999)));
}

TEST(Locale, PacificTimeFollowsTheTransitionRule) {
  // A default TimeZoneInfo is the Pacific zone with its daylight rule.
  const ce::TimeZoneInfo pacific;
  struct Case {
    ce::SYSTEMTIME utc;
    ce::SYSTEMTIME local;
  };
  // Rule times are local. In March 2:00 standard time is 10:00 UTC, so 9:59:59 shows 1:59:59 and a
  // second later the clock reads 3:00. In November 2:00 daylight time is 9:00 UTC, where local
  // time falls back to 1:00. The last row checks that the eight hours carry over day, month and
  // year.
  const Case cases[] = {
      {St(2026, 1, 15, 12), St(2026, 1, 15, 4)},
      {St(2026, 7, 1, 12), St(2026, 7, 1, 5)},
      {St(2026, 3, 8, 9, 59, 59), St(2026, 3, 8, 1, 59, 59)},  // second Sunday of March
      {St(2026, 3, 8, 10), St(2026, 3, 8, 3)},
      {St(2026, 11, 1, 8, 59), St(2026, 11, 1, 1, 59)},  // first Sunday of November
      {St(2026, 11, 1, 9), St(2026, 11, 1, 1)},
      {St(2026, 1, 1, 3), St(2025, 12, 31, 19)},
  };
  for (const auto& c : cases) {
    auto local = Sys(ce::FileTimeToLocalFileTime(pacific, Ft(c.utc)));
    // Conversion fills in the real weekday, while the expected values from St hold 0.
    local.wDayOfWeek = 0;
    EXPECT_EQ(local, c.local) << c.utc.wMonth << "/" << c.utc.wDay << " " << c.utc.wHour;
  }
}

TEST(Locale, RuleFormsLastWeekSouthernAndNone) {
  // Week 5 is the last such weekday: the 2003 US rule ended DST on Oct 26.
  ce::TimeZoneInfo old_us;
  // Year 0 makes the rule recur every year, and the day field then counts weeks: the first Sunday
  // of April at 2:00. In 2003 that was April 6, and 2:00 at eight hours behind is 10:00 UTC.
  old_us.daylight_date = St(0, 4, 1, 2);
  // October 2003 had four Sundays, so week 5 must settle on the 26th and not run into November.
  // Daylight time ends at 2:00 local, seven hours behind, which is 9:00 UTC.
  old_us.standard_date = St(0, 10, 5, 2);
  EXPECT_TRUE(ce::IsDaylightTime(old_us, Ft(St(2003, 4, 6, 10))));
  EXPECT_FALSE(ce::IsDaylightTime(old_us, Ft(St(2003, 4, 6, 9, 59))));
  EXPECT_TRUE(ce::IsDaylightTime(old_us, Ft(St(2003, 10, 26, 8, 59))));
  EXPECT_FALSE(ce::IsDaylightTime(old_us, Ft(St(2003, 10, 26, 9))));

  // Daylight time spanning the new year (first Sunday of October to the
  // first Sunday of April, 3:00).
  ce::TimeZoneInfo sydney{-600, L"AUS Eastern Standard Time", St(0, 4, 1, 3),
                          0,    L"AUS Eastern Daylight Time", St(0, 10, 1, 2),
                          -60};
  // The bias is what must be added to local time to reach UTC, so -600 puts standard time ten
  // hours ahead. January lies in daylight time and gets one hour more, 11; July gets 10.
  EXPECT_EQ(Sys(ce::FileTimeToLocalFileTime(sydney, Ft(St(2026, 1, 10, 0)))).wHour, 11);
  EXPECT_EQ(Sys(ce::FileTimeToLocalFileTime(sydney, Ft(St(2026, 7, 10, 0)))).wHour, 10);
  // 20:00 UTC is already 7:00 on January 1 there, so the rule has to hold across the change of
  // year.
  EXPECT_TRUE(ce::IsDaylightTime(sydney, Ft(St(2026, 12, 31, 20))));

  // With both dates empty there is no daylight time, and the -60 daylight bias has no effect. The
  // zone is valid all the same: its id is UNKNOWN, where a malformed zone gives INVALID.
  ce::TimeZoneInfo tokyo{-540, L"Tokyo Standard Time", {}, 0, L"Tokyo Daylight Time", {}, -60};
  EXPECT_FALSE(ce::IsDaylightTime(tokyo, Ft(St(2026, 7, 1))));
  EXPECT_EQ(ce::TimeZoneId(tokyo, Ft(St(2026, 7, 1))), ce::TIME_ZONE_ID_UNKNOWN);
  EXPECT_EQ(ce::TimeZoneId(old_us, Ft(St(2003, 7, 1))), ce::TIME_ZONE_ID_DAYLIGHT);
  EXPECT_EQ(ce::TimeZoneId(old_us, Ft(St(2003, 1, 1))), ce::TIME_ZONE_ID_STANDARD);
  EXPECT_EQ(Sys(ce::FileTimeToLocalFileTime(tokyo, Ft(St(2026, 7, 1, 20)))).wDay, 2);

  ce::TimeZoneInfo absolute;
  // A year other than 0 turns the rule into a single date, with the day field as the day of the
  // month. Daylight time then covers May 2026, and 2027 has none.
  absolute.daylight_date = St(2026, 5, 1, 0);
  absolute.standard_date = St(2026, 6, 1, 0);
  EXPECT_TRUE(ce::IsDaylightTime(absolute, Ft(St(2026, 5, 15))));
  EXPECT_FALSE(ce::IsDaylightTime(absolute, Ft(St(2027, 5, 15))));
}

TEST(Locale, LocalToUtcHandlesRepeatedAndSkippedHours) {
  const ce::TimeZoneInfo pacific;
  struct Case {
    ce::SYSTEMTIME local;
    ce::SYSTEMTIME utc;
  };
  // On November 1 local 1:30 happens twice, at 8:30 and 9:30 UTC, and the earlier is chosen. From
  // 2:00 on only standard time fits, giving 10:00 UTC. On March 8 local 2:30 does not exist; read
  // as daylight time it is 9:30 UTC, which converts back to 1:30, so a round trip does not always
  // return the same local time.
  const Case cases[] = {
      {St(2026, 1, 15, 4), St(2026, 1, 15, 12)},
      {St(2026, 7, 1, 5), St(2026, 7, 1, 12)},
      {St(2026, 11, 1, 1, 30), St(2026, 11, 1, 8, 30)},  // repeated: the daylight one
      {St(2026, 11, 1, 1, 59, 59), St(2026, 11, 1, 8, 59, 59)},
      {St(2026, 11, 1, 2, 0), St(2026, 11, 1, 10, 0)},
      {St(2026, 3, 8, 2, 30), St(2026, 3, 8, 9, 30)},  // skipped: taken as daylight
  };
  for (const auto& c : cases) {
    auto utc = Sys(ce::LocalFileTimeToFileTime(pacific, Ft(c.local)));
    utc.wDayOfWeek = 0;
    EXPECT_EQ(utc, c.utc) << c.local.wMonth << "/" << c.local.wDay << " " << c.local.wHour;
  }
}

TEST(Locale, MalformedZonesAndOutOfRangeTimesFail) {
  ce::TimeZoneInfo week6;
  // In a yearly rule the day field is a week number, and 5 is the highest.
  week6.daylight_date.wDay = 6;
  ce::TimeZoneInfo half;
  // One date without the other is malformed. A zone needs both, or neither as Tokyo has.
  half.standard_date = {};
  ce::TimeZoneInfo hour25;
  hour25.standard_date.wHour = 25;
  for (const auto* tz : {&week6, &half, &hour25}) {
    EXPECT_FALSE(ce::IsValidTimeZone(*tz));
    EXPECT_EQ(ce::TimeZoneId(*tz, Ft(St(2026, 1, 1))), ce::TIME_ZONE_ID_INVALID);
    ExpectFailsWithInvalidParameter(!ce::FileTimeToLocalFileTime(*tz, Ft(St(2026, 1, 1))), "zone");
  }
  // The untouched default is valid, so each zone above fails because of the one field it changes.
  EXPECT_TRUE(ce::IsValidTimeZone({}));
  // An hour east of UTC, local midnight of 1601-01-01 is before the first UTC time.
  ExpectFailsWithInvalidParameter(
      !ce::LocalFileTimeToFileTime(ce::TimeZoneInfo{-60, L"", {}, 0, L"", {}, 0},
                                   ce::FILETIME::FromValue(0)),
      "before 1601");
}

TEST(Locale, DatePictures) {
  const ce::LocaleInfo us;
  auto st = St(2003, 12, 4, 99);  // time fields are not looked at
  st.wDayOfWeek = 0;              // nor is the stated weekday
  EXPECT_EQ(ce::GetDateFormat(us, ce::DATE_SHORTDATE, st), L"12/4/03");
  EXPECT_EQ(ce::GetDateFormat(us, 0, st), L"12/4/03");
  // December 4, 2003 was a Thursday, so the name is worked out from the date and not from the 0
  // stored above.
  EXPECT_EQ(ce::GetDateFormat(us, ce::DATE_LONGDATE, st), L"Thursday, December 04, 2003");
  struct Case {
    const wchar_t* picture;
    ce::SYSTEMTIME st;
    const wchar_t* expected;
  };
  // The length of a run of letters picks the form: two pad with a zero, three abbreviate, four
  // give the full name. A fifth d changes nothing, and yyy already gives the full year. A doubled
  // quote yields one quote inside or outside quoted text, and an unclosed quote runs to the end.
  // Letters with no meaning in a picture, such as D, Y and x, are copied.
  const Case cases[] = {
      {L"d dd ddd dddd ddddd", St(2003, 2, 9), L"9 09 Sun Sunday Sunday"},
      {L"M MM MMM MMMM", St(2003, 2, 9), L"2 02 Feb February"},
      {L"y yy yyy yyyy", St(2005, 1, 1), L"5 05 2005 2005"},
      {L"gg yyyy", St(2003, 1, 1), L"A.D. 2003"},
      {L"'Day' d 'of' MMMM", St(2003, 12, 4), L"Day 4 of December"},
      {L"dd''MM 'it''s' x", St(2003, 12, 4), L"04'12 it's x"},
      {L"d 'open", St(2003, 12, 4), L"4 open"},
      {L"D/Y", St(2003, 12, 4), L"D/Y"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ce::GetDateFormat(us, 0, c.st, c.picture), c.expected) << c.picture;

  ce::LocaleInfo de = us;
  de.short_date = L"dd.MM.yyyy";
  // Month names are indexed from 0, so 11 is December.
  de.month_names[11] = L"Dezember";
  EXPECT_EQ(ce::GetDateFormat(de, 0, st), L"04.12.2003");
  EXPECT_EQ(ce::GetDateFormat(de, 0, st, L"MMMM"), L"Dezember");
}

TEST(Locale, TimePicturesAndFlags) {
  const ce::LocaleInfo us;
  // Month 0 and day 0 would be refused in a date, yet they pass here.
  const auto afternoon = St(0, 0, 0, 13, 5, 9);  // date fields are not looked at
  struct Case {
    ce::DWORD flags;
    const wchar_t* picture;
    ce::SYSTEMTIME st;
    const wchar_t* expected;
  };
  // In twelve-hour form 0 and 12 both show as 12, and 13 as 1. Leaving out a part also removes the
  // text that ties it on: the colon before the seconds, the space beside the marker on either
  // side, and in the last row the quoted 's' between minutes and seconds. FORCE24HOURFORMAT
  // changes the hour alone, so PM stays unless the marker is dropped as well.
  const Case cases[] = {
      {0, nullptr, afternoon, L"1:05:09 PM"},
      {0, nullptr, St(0, 0, 0, 0, 5, 9), L"12:05:09 AM"},
      {0, nullptr, St(0, 0, 0, 12, 0, 0), L"12:00:00 PM"},
      {ce::TIME_NOSECONDS, nullptr, afternoon, L"1:05 PM"},
      {ce::TIME_NOMINUTESORSECONDS, nullptr, afternoon, L"1 PM"},
      {ce::TIME_NOTIMEMARKER, nullptr, afternoon, L"1:05:09"},
      {ce::TIME_FORCE24HOURFORMAT, nullptr, afternoon, L"13:05:09 PM"},
      {ce::TIME_FORCE24HOURFORMAT | ce::TIME_NOTIMEMARKER, nullptr, afternoon, L"13:05:09"},
      {0, L"HH:mm:ss", St(0, 0, 0, 9, 5, 0), L"09:05:00"},
      {0, L"hh 'h' m t", afternoon, L"01 h 5 P"},
      {ce::TIME_NOTIMEMARKER, L"tt h:mm", afternoon, L"1:05"},
      {ce::TIME_NOSECONDS, L"H'h'mm's'ss", afternoon, L"13h05"},
  };
  for (const auto& c : cases) {
    // A null picture becomes an empty optional, which selects the locale's own time pattern.
    auto picture = c.picture ? std::optional<std::wstring_view>(c.picture) : std::nullopt;
    EXPECT_EQ(ce::GetTimeFormat(us, c.flags, c.st, picture), c.expected)
        << (c.picture ? "picture" : "default") << " flags " << c.flags;
  }
}

TEST(Locale, DatabaseLastChangeText) {
  // Long date, one space, time without seconds.
  const ce::LocaleInfo us;
  const auto st = Sys(ce::SystemTimeToFileTime(St(2003, 12, 4, 13, 5, 9)));
  EXPECT_EQ(*ce::GetDateFormat(us, ce::DATE_LONGDATE, st) + L" " +
                *ce::GetTimeFormat(us, ce::TIME_NOSECONDS, st),
            L"Thursday, December 04, 2003 1:05 PM");
}

TEST(Locale, FormattingRefusesBadInput) {
  const ce::LocaleInfo us;
  const auto ok = St(2003, 12, 4, 13, 5, 9);
  struct Case {
    const char* what;
    bool failed;
  };
  // A date picture excludes the date flags, and the two date flags exclude each other. Times
  // differ: their flags may be combined with a picture, as the rows of the time test do.
  const Case cases[] = {
      {"bad date", !ce::GetDateFormat(us, 0, St(2003, 2, 30))},
      {"picture with flags", !ce::GetDateFormat(us, ce::DATE_SHORTDATE, ok, L"d")},
      {"both dates", !ce::GetDateFormat(us, ce::DATE_SHORTDATE | ce::DATE_LONGDATE, ok)},
      {"unknown date flag", !ce::GetDateFormat(us, 0x10, ok)},
      {"bad time", !ce::GetTimeFormat(us, 0, St(2003, 1, 1, 24))},
      {"bad ms", !ce::GetTimeFormat(us, 0, St(2003, 1, 1, 1, 0, 0, 1000))},
      {"unknown time flag", !ce::GetTimeFormat(us, 0x10, ok)},
      {"unknown item", !ce::GetLocaleInfo(us, 0x9999)},
  };
  for (const auto& c : cases) ExpectFailsWithInvalidParameter(c.failed, c.what);
}

TEST(Locale, LocaleItems) {
  ce::LocaleInfo us;
  struct Case {
    ce::LCTYPE item;
    const wchar_t* expected;
  };
  // Numeric items are returned as text: the language as four hexadecimal digits, code pages in
  // decimal. Day items start at Monday, so adding 6 reaches Sunday, unlike wDayOfWeek, where
  // Sunday is 0.
  const Case cases[] = {
      {ce::LOCALE_IDEFAULTLANGUAGE, L"0409"},
      {ce::LOCALE_ILANGUAGE, L"0409"},
      {ce::LOCALE_IDEFAULTCODEPAGE, L"437"},
      {ce::LOCALE_IDEFAULTANSICODEPAGE, L"1252"},
      {ce::LOCALE_SSHORTDATE, L"M/d/yy"},
      {ce::LOCALE_SLONGDATE, L"dddd, MMMM dd, yyyy"},
      {ce::LOCALE_STIMEFORMAT, L"h:mm:ss tt"},
      {ce::LOCALE_S1159, L"AM"},
      {ce::LOCALE_S2359, L"PM"},
      {ce::LOCALE_SDATE, L"/"},
      {ce::LOCALE_STIME, L":"},
      {ce::LOCALE_SDAYNAME1, L"Monday"},
      {ce::LOCALE_SDAYNAME1 + 6, L"Sunday"},
      {ce::LOCALE_SABBREVDAYNAME1 + 6, L"Sun"},
      {ce::LOCALE_SMONTHNAME1, L"January"},
      {ce::LOCALE_SABBREVMONTHNAME1 + 11, L"Dec"},
  };
  for (const auto& c : cases) EXPECT_EQ(ce::GetLocaleInfo(us, c.item), c.expected) << c.item;
  us.locale_id = 0x040C;
  // The id is formatted from locale_id at the time of the call, with the leading zero kept and
  // lower-case letters.
  EXPECT_EQ(ce::GetLocaleInfo(us, ce::LOCALE_IDEFAULTLANGUAGE), L"040c");
}

}  // namespace
