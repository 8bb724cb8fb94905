/*
 * Describes the host as a device: processor, system version, time zone, maker's texts and an entry
 * for this process. HostDescription parses cpuinfo once and shares the result between SystemFacts
 * and MakerFacts. HostTimeZone samples local time through a year and turns the changes it meets
 * into month, week and weekday rules. Facts that cannot be read get a default or are left out.
 */
#include "platform/host/host_system.h"

#include <sys/utsname.h>
#include <unistd.h>

#include "platform/host/host_read.h"
#include "platform/text.h"

namespace ce {
namespace {

// The processor architectures of SYSTEM_INFO.
constexpr std::uint16_t kArchIntel = 0;
constexpr std::uint16_t kArchArm = 5;
constexpr std::uint16_t kArchAmd64 = 9;
constexpr std::uint16_t kArchArm64 = 12;
constexpr std::uint16_t kArchUnknown = 0xFFFF;
constexpr DWORD kProcessorTypeAmd64 = 8664;
constexpr DWORD kProcessorTypePentium = 586;
constexpr DWORD kPlatformLinux = 0xFFFF;  // no Windows platform: GetVersionEx names none

// Takes uname's machine name: "armv7l" counts as ARM, and "i386" to "i686" match by their shape.
std::uint16_t Architecture(std::string_view machine) {
  if (machine == "x86_64") return kArchAmd64;
  if (machine == "aarch64") return kArchArm64;
  if (machine.starts_with("arm")) return kArchArm;
  if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86") return kArchIntel;
  return kArchUnknown;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

void AddText(LibraryFunctionMap& library, const char* function, const std::string& text) {
  // No text, no entry: the function stays out of the map instead of answering with an empty
  // string.
  if (text.empty()) return;
  LibraryFunctionDesc desc;
  desc.is_text = true;
  desc.text = Utf8ToWide(text);
  library[function] = std::move(desc);
}

LibraryFunctionMap MakerFacts(const HostOptions& options, const HostCpu& cpu) {
  const auto dmi = options.sys / "class" / "dmi" / "id";
  // A machine without DMI has none of these files; each then reads as "" and AddText drops it.
  const auto read = [&](const char* name) { return ReadHostLine(dmi / name).value_or(""); };
  LibraryFunctionMap library;
  AddText(library, "iPAQGetManufacturer", read("sys_vendor"));
  AddText(library, "iPAQGetModelID", read("product_name"));
  AddText(library, "iPAQGetProcessorType", cpu.model);
  // Without a family the whole revision is left out; otherwise it reads like "family 6 model 158
  // stepping 10".
  if (!cpu.family.empty())
    AddText(library, "iPAQGetProcessorRevision",
            "family " + cpu.family + " model " + cpu.model_number + " stepping " + cpu.stepping);
  AddText(library, "iPAQGetRomVersion", read("bios_version"));
  AddText(library, "iPAQGetRomDate", read("bios_date"));
  AddText(library, "iPAQGetProductRevision", read("product_version"));
  return library;
}

SystemDesc SystemFacts(const HostOptions& options, const HostCpu& cpu) {
  SystemDesc s;
  utsname names{};
  const bool have_names = ::uname(&names) == 0;
  s.processor.architecture = have_names ? Architecture(names.machine) : kArchUnknown;
  s.processor.type = s.processor.architecture == kArchAmd64   ? kProcessorTypeAmd64
                     : s.processor.architecture == kArchIntel ? kProcessorTypePentium
                                                              : 0;
  s.processor.level = static_cast<std::uint16_t>(ParseDecimal(cpu.family).value_or(0));
  // The model goes in the high byte and the stepping in the low one: model 158, stepping 10 gives
  // 0x9E0A.
  s.processor.revision = static_cast<std::uint16_t>(
      (ParseDecimal(cpu.model_number).value_or(0) << 8) | ParseDecimal(cpu.stepping).value_or(0));
  // Unreadable cpuinfo counts no processors, yet one must be running this.
  s.processor.count = cpu.count > 0 ? cpu.count : 1;
  const long page = ::sysconf(_SC_PAGESIZE);
  s.page_size = page > 0 ? static_cast<DWORD>(page) : 0;
  s.allocation_granularity = s.page_size;
  // The file in etc wins; the one in usr/lib beside it serves when that cannot be read.
  const auto os_release =
      ReadHostText(options.etc / "os-release", 65536)
          .value_or(ReadHostText(options.etc.parent_path() / "usr" / "lib" / "os-release", 65536)
                        .value_or(""));
  const std::string distribution = KeyValue(os_release, "PRETTY_NAME").value_or("Linux");
  if (have_names) s.os_version = ParseKernelRelease(names.release, Utf8ToWide(distribution));
  s.time_zone = HostTimeZone(std::time(nullptr));
  // The display's size is not known without the X server; it stays unknown (0).
  s.display = DisplayDesc{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  return s;
}

// What the C library says of local time at one moment.
struct LocalState {
  long offset = 0;  // seconds east of UTC
  bool daylight = false;
  std::string name;
};

LocalState StateAt(std::time_t t) {
  std::tm local{};
  ::localtime_r(&t, &local);
  // A negative tm_isdst means unknown and counts as no daylight time. The zone name is copied, as
  // its storage belongs to the library.
  return LocalState{local.tm_gmtoff, local.tm_isdst > 0, local.tm_zone ? local.tm_zone : ""};
}

// The first second of the change that lies in (before, after].
std::time_t ChangeBetween(std::time_t before, std::time_t after) {
  // Halves the span while `before` keeps the old state and `after` the new one, until they are a
  // second apart; a day takes about 17 rounds. The two ends must differ, with a single change
  // between them.
  const bool daylight = StateAt(before).daylight;
  while (after - before > 1) {
    const std::time_t middle = before + (after - before) / 2;
    (StateAt(middle).daylight == daylight ? before : after) = middle;
  }
  return after;
}

// A change as the handheld's rule: month, weekday, its week (5 = last) and
// the wall-clock time just before it, in the offset that ends there.
SYSTEMTIME RuleOf(std::time_t change, long offset_before) {
  // Adding the offset and reading the sum as UTC gives the wall clock: a change at 01:00 UTC in a
  // zone 3600 seconds east is 02:00.
  const std::time_t wall = change + offset_before;
  std::tm t{};
  ::gmtime_r(&wall, &t);
  // timegm carries a day past the month's end into the next month. If a week later is another
  // month, this was the last such weekday: 25 October plus 7 is 1 November.
  std::tm next_week = t;
  next_week.tm_mday += 7;
  const std::time_t later = ::timegm(&next_week);
  std::tm later_tm{};
  ::gmtime_r(&later, &later_tm);
  const bool last = later_tm.tm_mon != t.tm_mon;
  SYSTEMTIME rule;
  rule.wMonth = static_cast<std::uint16_t>(t.tm_mon + 1);
  rule.wDayOfWeek = static_cast<std::uint16_t>(t.tm_wday);
  // Days 1 to 7 are week 1 and 8 to 14 week 2; the 25th of October would count as 4 but is the
  // last, so 5.
  rule.wDay = static_cast<std::uint16_t>(last ? 5 : (t.tm_mday - 1) / 7 + 1);
  rule.wHour = static_cast<std::uint16_t>(t.tm_hour);
  rule.wMinute = static_cast<std::uint16_t>(t.tm_min);
  return rule;
}

}  // namespace

TimeZoneInfo HostTimeZone(std::time_t now) {
  ::tzset();
  // From the first day of the year of `now`, a day at a time.
  std::tm year{};
  ::gmtime_r(&now, &year);
  // The month stays 0, January, so timegm gives midnight UTC on the first.
  std::tm start_tm{};
  start_tm.tm_year = year.tm_year;
  start_tm.tm_mday = 1;
  const std::time_t start = ::timegm(&start_tm);
  constexpr std::time_t kDay = 86400;
  TimeZoneInfo tz;
  tz.daylight_date = SYSTEMTIME{};
  tz.standard_date = SYSTEMTIME{};
  tz.daylight_bias = 0;
  tz.standard_bias = 0;
  // Only a starting value: `now` may lie in daylight time, and the scan replaces it with the
  // standard state it meets.
  LocalState standard = StateAt(now);
  LocalState daylight;
  bool have_daylight = false;
  LocalState previous = StateAt(start);
  // 366 steps cover a leap year; in other years the last ones fall in the next January.
  for (std::time_t day = start + kDay; day <= start + 366 * kDay; day += kDay) {
    const LocalState state = StateAt(day);
    if (state.daylight != previous.daylight) {
      // The two samples are a day apart and differ, as ChangeBetween needs. The rule takes the
      // offset before the change, since its time is read on the clock that ends there.
      const std::time_t change = ChangeBetween(day - kDay, day);
      (state.daylight ? tz.daylight_date : tz.standard_date) = RuleOf(change, previous.offset);
      (state.daylight ? daylight : standard) = state;
      if (state.daylight) have_daylight = true;
    } else if (!state.daylight) {
      // The latest standard state is kept, so a zone that moves its base offset during the year
      // ends with the new one.
      standard = state;
    }
    previous = state;
  }
  // The bias is what is added to local time to get UTC, so its sign is opposite to the offset's:
  // 3600 seconds east gives -60.
  tz.bias = static_cast<LONG>(-standard.offset / 60);
  tz.standard_name = Utf8ToWide(standard.name);
  // A rule needs both changes; a month of 0 means that no return to standard time was found.
  if (have_daylight && tz.standard_date.wMonth != 0) {
    tz.daylight_name = Utf8ToWide(daylight.name);
    // Counted on top of the bias: offsets of 3600 and 7200 give -60.
    tz.daylight_bias = static_cast<LONG>(-(daylight.offset - standard.offset) / 60);
  } else {
    // No daylight time this year (or only half a rule): a zone without it.
    tz.daylight_date = SYSTEMTIME{};
    tz.standard_date = SYSTEMTIME{};
    // The system's own zones without daylight time name it as the standard time.
    tz.daylight_name = tz.standard_name;
  }
  return tz;
}

// Reads up to three numbers joined by dots and stops at the first other character:
// "6.8.0-45-generic" gives 6, 8 and 0. Parts not reached keep their defaults.
OsVersionDesc ParseKernelRelease(std::string_view release, std::wstring distribution) {
  OsVersionDesc v;
  v.platform_id = kPlatformLinux;
  v.csd = std::move(distribution);
  DWORD* parts[] = {&v.major, &v.minor, &v.build};
  std::size_t pos = 0;
  for (DWORD* part : parts) {
    std::size_t end = pos;
    while (end < release.size() && release[end] >= '0' && release[end] <= '9') ++end;
    if (end == pos) break;
    *part = static_cast<DWORD>(ParseDecimal(release.substr(pos, end - pos)).value_or(0));
    if (end >= release.size() || release[end] != '.') break;
    pos = end + 1;
  }
  return v;
}

HostCpu ParseCpuinfo(std::string_view text) {
  HostCpu cpu;
  for (const std::string_view line : Lines(text)) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, colon));
    const std::string value(Trim(line.substr(colon + 1)));
    // Counting goes on for every processor, even though the fields below are taken from the first.
    if (key == "processor") ++cpu.count;
    if (cpu.count > 1) continue;  // the first processor stands for all
    // The first of these keys to appear wins. Capital "Processor" is a model line and is not
    // counted, unlike "processor" above.
    if ((key == "model name" || key == "cpu model" || key == "Processor") && cpu.model.empty())
      cpu.model = value;
    else if (key == "cpu family")
      cpu.family = value;
    else if (key == "model")
      cpu.model_number = value;
    else if (key == "stepping")
      cpu.stepping = value;
  }
  return cpu;
}

DeviceDescription HostDescription(const HostOptions& options) {
  // Unreadable cpuinfo parses as empty text, so the facts below still get a HostCpu with its
  // defaults.
  const HostCpu cpu = ParseCpuinfo(ReadHostText(options.proc / "cpuinfo").value_or(""));
  DeviceDescription desc;
  desc.system = SystemFacts(options, cpu);
  desc.device_library = MakerFacts(options, cpu);
  ProcessDesc self;
  self.id = static_cast<DWORD>(::getpid());
  self.self = true;
  // The list holds a single entry, the calling process.
  desc.processes = std::vector<ProcessDesc>{self};
  return desc;
}

}  // namespace ce
