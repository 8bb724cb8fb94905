/*
 * Turns the sections of a parsed JSON device description into description structs. The section
 * readers take the shared Reader, a JSON value and the path of that value, check the shape first
 * and return early when it is wrong, then copy the keys one by one. Problems go to the Reader
 * under the path of the offending key or element, and reading carries on where it can, so one pass
 * gathers several of them. Many readers therefore hand back a partly filled or inconsistent
 * result, and the Reader's error count has to be consulted along with it. Checks across keys or
 * elements, such as free against total or duplicate ids, run once the values they compare have
 * been read.
 */
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>
#include <set>

#include "platform/device_json_reader.h"
#include "platform/file_attributes.h"

namespace ce::json_read {

namespace {

constexpr std::size_t kMaxDatabaseName = 31;
constexpr std::size_t kMaxVolumeName = 255;
constexpr std::size_t kLibraryTextMax = 199;

}  // namespace

// Cuts after the last backslash, so "\Windows\a.exe" gives "a.exe". A path without a backslash
// comes back whole, and one that ends in a backslash gives an empty string.
std::wstring LastComponent(const std::wstring& path) {
  auto pos = path.find_last_of(L'\\');
  return pos == std::wstring::npos ? path : path.substr(pos + 1);
}

// Fills a struct the caller already owns. The reads are independent of each other, so a bad
// "level" does not stop "count" from being read.
void ReadProcessor(Reader& r, const JsonValue& j, const std::string& path, ProcessorDesc& out) {
  if (!r.Object(j, path, {"type", "level", "revision", "architecture", "count"})) return;
  r.Num(j, path, "type", out.type);
  r.Num(j, path, "level", out.level);
  r.Num(j, path, "revision", out.revision);
  r.Num(j, path, "architecture", out.architecture);
  r.Num(j, path, "count", out.count);
}

// Builds the version in a local and assigns it only when major, minor and build were all read, so
// out never receives half a version number. Trouble in "platform_id" or "csd" does not hold the
// assignment back.
void ReadOsVersion(Reader& r, const JsonValue& j, const std::string& path,
                   std::optional<OsVersionDesc>& out) {
  if (!r.Object(j, path, {"major", "minor", "build", "platform_id", "csd"})) return;
  OsVersionDesc v;
  bool ok = r.RequiredNum(j, path, "major", v.major);
  // The read stands to the left of && so that it runs even when ok is already false. Written the
  // other way round, a missing "major" would hide the message about a missing "minor".
  ok = r.RequiredNum(j, path, "minor", v.minor) && ok;
  ok = r.RequiredNum(j, path, "build", v.build) && ok;
  r.Num(j, path, "platform_id", v.platform_id);
  r.Text(j, path, "csd", v.csd, 127);
  if (ok) out = v;
}

void ReadDisplay(Reader& r, const JsonValue& j, const std::string& path, DisplayDesc& d) {
  if (!r.Object(j, path,
                {"driver_version", "width", "height", "bits_per_pixel", "planes", "palette_size",
                 "colors", "dpi_x", "dpi_y", "width_mm", "height_mm"})) {
    return;
  }
  r.Num(j, path, "driver_version", d.driver_version);
  r.Num(j, path, "width", d.width);
  r.Num(j, path, "height", d.height);
  r.Num(j, path, "bits_per_pixel", d.bits_per_pixel);
  r.Num(j, path, "planes", d.planes);
  r.Num(j, path, "palette_size", d.palette_size);
  r.Num(j, path, "colors", d.colors);
  r.Num(j, path, "dpi_x", d.dpi_x);
  r.Num(j, path, "dpi_y", d.dpi_y);
  r.Num(j, path, "width_mm", d.width_mm);
  r.Num(j, path, "height_mm", d.height_mm);
}

// Takes the list only when its length matches the target array; N is deduced from that array. With
// N = 7, six texts give one error and none of the names change. Once the length fits, an element
// that cannot be read leaves just its own slot as it was.
template <std::size_t N>
void ReadNames(Reader& r, const JsonValue& obj, const std::string& path, const char* key,
               std::array<std::wstring, N>& out) {
  if (!obj.Contains(key)) return;
  std::string p = Reader::Child(path, key);
  const JsonValue& j = obj[key];
  if (!r.Array(j, p)) return;
  if (j.Size() != N) {
    r.Error(p, "expected " + std::to_string(N) + " texts, found " + std::to_string(j.Size()));
    return;
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (auto t = r.TextValue(j[i], Reader::Index(p, i))) out[i] = *t;
  }
}

// Works in place on the caller's struct. The key list given to Object repeats the keys read below,
// so a new locale field has to be added in both places.
void ReadLocale(Reader& r, const JsonValue& j, const std::string& path, LocaleInfo& l) {
  if (!r.Object(
          j, path,
          {"locale_id", "short_date", "long_date", "time_format", "am", "pm", "date_separator",
           "time_separator", "day_names", "abbrev_day_names", "month_names", "abbrev_month_names",
           "era", "ansi_code_page", "oem_code_page", "language_name", "country_name"})) {
    return;
  }
  r.Num(j, path, "locale_id", l.locale_id);
  r.Text(j, path, "short_date", l.short_date);
  r.Text(j, path, "long_date", l.long_date);
  r.Text(j, path, "time_format", l.time_format);
  r.Text(j, path, "am", l.am);
  r.Text(j, path, "pm", l.pm);
  r.Text(j, path, "date_separator", l.date_separator);
  r.Text(j, path, "time_separator", l.time_separator);
  ReadNames(r, j, path, "day_names", l.day_names);
  ReadNames(r, j, path, "abbrev_day_names", l.abbrev_day_names);
  ReadNames(r, j, path, "month_names", l.month_names);
  ReadNames(r, j, path, "abbrev_month_names", l.abbrev_month_names);
  r.Text(j, path, "era", l.era);
  r.Num(j, path, "ansi_code_page", l.ansi_code_page);
  r.Num(j, path, "oem_code_page", l.oem_code_page);
  r.Text(j, path, "language_name", l.language_name);
  r.Text(j, path, "country_name", l.country_name);
}

// Looks the key up itself, so ReadTimeZone can call it without testing first; an absent date
// leaves st as it was.
void ReadZoneDate(Reader& r, const JsonValue& obj, const std::string& path, const char* key,
                  SYSTEMTIME& st) {
  if (!obj.Contains(key)) return;
  std::string p = Reader::Child(path, key);
  const JsonValue& j = obj[key];
  if (!r.Object(
          j, p,
          {"year", "month", "day_of_week", "day", "hour", "minute", "second", "milliseconds"})) {
    return;
  }
  // Clears the whole date once the object is accepted, so keys left out become 0 instead of
  // keeping parts of an earlier date. A missing "year" thus gives wYear 0, which in a Win32 time
  // zone marks a rule repeated yearly rather than one fixed date.
  st = SYSTEMTIME{};
  r.Num(j, p, "year", st.wYear);
  r.Num(j, p, "month", st.wMonth);
  r.Num(j, p, "day_of_week", st.wDayOfWeek);
  r.Num(j, p, "day", st.wDay);
  r.Num(j, p, "hour", st.wHour);
  r.Num(j, p, "minute", st.wMinute);
  r.Num(j, p, "second", st.wSecond);
  r.Num(j, p, "milliseconds", st.wMilliseconds);
}

void ReadTimeZone(Reader& r, const JsonValue& j, const std::string& path, TimeZoneInfo& tz) {
  if (!r.Object(j, path,
                {"bias", "standard_name", "standard_date", "standard_bias", "daylight_name",
                 "daylight_date", "daylight_bias"})) {
    return;
  }
  // Remembers the error count so that the consistency check at the end runs only if this section
  // read without trouble. Otherwise a field that failed to read would draw a second, misleading
  // message about the zone as a whole.
  std::size_t before = r.ErrorCount();
  r.Num(j, path, "bias", tz.bias);
  r.Text(j, path, "standard_name", tz.standard_name, 31);
  ReadZoneDate(r, j, path, "standard_date", tz.standard_date);
  r.Num(j, path, "standard_bias", tz.standard_bias);
  r.Text(j, path, "daylight_name", tz.daylight_name, 31);
  ReadZoneDate(r, j, path, "daylight_date", tz.daylight_date);
  r.Num(j, path, "daylight_bias", tz.daylight_bias);
  if (r.ErrorCount() == before && !IsValidTimeZone(tz)) {
    r.Error(path, "inconsistent time zone (transition dates out of range, or only one given)");
  }
}

// Passes the members of s straight to the nested section readers. Those readers are not called for
// absent sections, so a value s held beforehand survives.
void ReadSystem(Reader& r, const JsonValue& j, const std::string& path, SystemDesc& s) {
  if (!r.Object(j, path,
                {"processor", "page_size", "allocation_granularity", "os_version", "display",
                 "locale", "time_zone", "now", "clock_runs"})) {
    return;
  }
  if (j.Contains("processor"))
    ReadProcessor(r, j["processor"], Reader::Child(path, "processor"), s.processor);
  r.Num(j, path, "page_size", s.page_size);
  r.Num(j, path, "allocation_granularity", s.allocation_granularity);
  if (j.Contains("os_version")) {
    ReadOsVersion(r, j["os_version"], Reader::Child(path, "os_version"), s.os_version);
  }
  if (j.Contains("display"))
    ReadDisplay(r, j["display"], Reader::Child(path, "display"), s.display);
  if (j.Contains("locale")) ReadLocale(r, j["locale"], Reader::Child(path, "locale"), s.locale);
  if (j.Contains("time_zone")) {
    ReadTimeZone(r, j["time_zone"], Reader::Child(path, "time_zone"), s.time_zone);
  }
  if (j.Contains("now")) s.now = r.Time(j["now"], Reader::Child(path, "now"));
  r.Bool(j, path, "clock_runs", s.clock_runs);
  // Asks whether the key is there, not whether s.now was filled, so a "now" that is present but
  // unreadable is not also reported as missing. The test needs clock_runs and therefore follows
  // its read.
  if (s.clock_runs && !j.Contains("now")) {
    r.Error(Reader::Child(path, "clock_runs"), "needs a start time in \"now\"");
  }
}

// Reports on the path of the smaller quantity; equal values pass. It changes nothing and returns
// nothing, so callers keep the values even when they contradict each other.
void CheckNotAbove(Reader& r, const std::string& path, const char* small_key, DWORD small,
                   const char* big_key, DWORD big) {
  if (small > big) {
    r.Error(Reader::Child(path, small_key), std::string("exceeds ") + big_key);
  }
}

// Gives no result when the shape is wrong or one of the six size fields fails to read. An
// available amount above its total only adds an error, and the struct is still returned.
std::optional<MemoryDesc> ReadMemory(Reader& r, const JsonValue& j, const std::string& path) {
  if (!r.Object(j, path,
                {"memory_load", "total_phys", "avail_phys", "total_page_file", "avail_page_file",
                 "total_virtual", "avail_virtual"})) {
    return std::nullopt;
  }
  MemoryDesc m;
  // Counting errors also catches failures in the four optional sizes, whose Num calls give nothing
  // back here. It lets the comparisons below work on values that were really read or left at their
  // defaults.
  std::size_t before = r.ErrorCount();
  r.RequiredNum(j, path, "total_phys", m.total_phys);
  r.RequiredNum(j, path, "avail_phys", m.avail_phys);
  r.Num(j, path, "total_page_file", m.total_page_file);
  r.Num(j, path, "avail_page_file", m.avail_page_file);
  r.Num(j, path, "total_virtual", m.total_virtual);
  r.Num(j, path, "avail_virtual", m.avail_virtual);
  if (r.ErrorCount() != before) return std::nullopt;
  CheckNotAbove(r, path, "avail_phys", m.avail_phys, "total_phys", m.total_phys);
  CheckNotAbove(r, path, "avail_page_file", m.avail_page_file, "total_page_file",
                m.total_page_file);
  CheckNotAbove(r, path, "avail_virtual", m.avail_virtual, "total_virtual", m.total_virtual);
  // Both conditions protect the formula: a total of 0 would divide by zero, and an available
  // amount above the total would wrap round in the unsigned subtraction.
  if (m.total_phys > 0 && m.avail_phys <= m.total_phys) {
    // Widens before multiplying, because a used amount of 42,949,673 bytes or more times 100 no
    // longer fits in 32 bits. With 67,108,864 bytes in total and 16,777,216 available, 50,331,648
    // are in use and the load comes out as 75.
    m.memory_load = static_cast<DWORD>(
        (static_cast<std::uint64_t>(m.total_phys - m.avail_phys) * 100) / m.total_phys);
  }
  // A load given in the JSON replaces the computed one, which is why this comes after the formula.
  // The two are not compared, so the description may state a load that differs from its own sizes.
  if (j.Contains("memory_load")) {
    std::uint8_t load = 0;
    r.Num(j, path, "memory_load", load);
    if (load > 100) r.Error(Reader::Child(path, "memory_load"), "percentage above 100");
    m.memory_load = load;
  }
  return m;
}

// Both sizes are required, and both are tried before giving up, so two missing keys give two
// errors. A free size above the store size is reported, but the struct is still returned.
std::optional<StoreDesc> ReadStore(Reader& r, const JsonValue& j, const std::string& path) {
  if (!r.Object(j, path, {"store_size", "free_size"})) return std::nullopt;
  StoreDesc s;
  bool ok = r.RequiredNum(j, path, "store_size", s.store_size);
  ok = r.RequiredNum(j, path, "free_size", s.free_size) && ok;
  if (!ok) return std::nullopt;
  CheckNotAbove(r, path, "free_size", s.free_size, "store_size", s.store_size);
  return s;
}

std::optional<PowerDesc> ReadPower(Reader& r, const JsonValue& j, const std::string& path) {
  if (!r.Object(j, path,
                {"ac_line_status", "battery_flag", "battery_life_percent", "battery_life_time",
                 "battery_full_life_time", "backup_battery_flag", "backup_battery_life_percent",
                 "backup_battery_life_time", "backup_battery_full_life_time", "battery_voltage",
                 "battery_current", "battery_average_current", "battery_average_interval",
                 "battery_mah_consumed", "battery_temperature", "backup_battery_voltage",
                 "battery_chemistry"})) {
    return std::nullopt;
  }
  PowerDesc p;
  r.Num(j, path, "ac_line_status", p.ac_line_status);
  r.Num(j, path, "battery_flag", p.battery_flag);
  r.Num(j, path, "battery_life_percent", p.battery_life_percent);
  r.Num(j, path, "battery_life_time", p.battery_life_time);
  r.Num(j, path, "battery_full_life_time", p.battery_full_life_time);
  r.Num(j, path, "backup_battery_flag", p.backup_battery_flag);
  r.Num(j, path, "backup_battery_life_percent", p.backup_battery_life_percent);
  r.Num(j, path, "backup_battery_life_time", p.backup_battery_life_time);
  r.Num(j, path, "backup_battery_full_life_time", p.backup_battery_full_life_time);
  r.Num(j, path, "battery_voltage", p.battery_voltage);
  r.Num(j, path, "battery_current", p.battery_current);
  r.Num(j, path, "battery_average_current", p.battery_average_current);
  r.Num(j, path, "battery_average_interval", p.battery_average_interval);
  r.Num(j, path, "battery_mah_consumed", p.battery_mah_consumed);
  r.Num(j, path, "battery_temperature", p.battery_temperature);
  r.Num(j, path, "backup_battery_voltage", p.backup_battery_voltage);
  r.Num(j, path, "battery_chemistry", p.battery_chemistry);
  // Checks both percentages after the reads: 0 to 100 pass, 101 to 254 are errors, and 255 passes
  // as the mark for unknown.
  for (const char* key : {"battery_life_percent", "backup_battery_life_percent"}) {
    // The string_view makes this a comparison of the characters; == between two const char* would
    // compare addresses.
    std::uint8_t v = std::string_view(key) == "battery_life_percent"
                         ? p.battery_life_percent
                         : p.backup_battery_life_percent;
    if (v > 100 && v != 255)
      r.Error(Reader::Child(path, key), "percentage above 100 (255 = unknown)");
  }
  return p;
}

// Handed to ReadList as a function pointer, so its parameters have to keep matching the type
// declared there. The same holds for ReadWindow.
void ReadModule(Reader& r, const JsonValue& j, const ValuePath& path, ModuleDesc& m) {
  if (!r.Object(j, path, {"name", "path", "base", "size", "usage", "global_usage", "id"})) return;
  r.Text(j, path, "path", m.path, 259);
  r.Text(j, path, "name", m.name, 255);
  if (!j.Contains("name") && !j.Contains("path")) {
    r.Error(path, "needs a \"name\" or a \"path\"");
  }
  // Tests for an empty name rather than a missing key, so "name": "" also falls back to the path.
  // "\Windows\a.dll" yields "a.dll"; this relies on the path having been read above.
  if (m.name.empty()) m.name = LastComponent(m.path);
  r.Num(j, path, "base", m.base);
  r.Num(j, path, "size", m.size);
  r.Num(j, path, "usage", m.usage);
  // The module's own usage serves as the default for the global one and has to be copied before
  // the next read, which replaces it when "global_usage" is given.
  m.global_usage = m.usage;
  r.Num(j, path, "global_usage", m.global_usage);
  r.Num(j, path, "id", m.id);
}

void ReadWindow(Reader& r, const JsonValue& j, const ValuePath& path, WindowDesc& w) {
  if (!r.Object(j, path, {"title", "class", "visible", "closes_on_request", "ends_process"})) {
    return;
  }
  r.Text(j, path, "title", w.title);
  r.Text(j, path, "class", w.class_name);
  r.Bool(j, path, "visible", w.visible);
  r.Bool(j, path, "closes_on_request", w.closes_on_request);
  r.Bool(j, path, "ends_process", w.ends_process);
}

// The array `key` of `e`, each element read by `read` into its own slot.
template <typename Desc>
void ReadList(Reader& r, const JsonValue& e, const ValuePath& p, std::string_view key,
              std::vector<Desc>& out,
              void (*read)(Reader&, const JsonValue&, const ValuePath&, Desc&)) {
  // An absent key is not an error here: out simply stays as it is.
  const JsonValue* list = e.Find(key);
  if (!list) return;
  const ValuePath lp(p, key);
  if (!r.Array(*list, lp)) return;
  // Sizes the vector first so that slot k belongs to JSON element k. An element that its reader
  // rejects keeps a default-constructed slot instead of shifting the later ones.
  out.resize(list->Size());
  for (std::size_t k = 0; k < list->Size(); ++k) read(r, (*list)[k], ValuePath(lp, k), out[k]);
}

// Handles one array element per call. ids_ and have_self_ carry over between calls, so the
// elements of one list must go through the same instance for duplicates to be noticed. An element
// of the wrong shape adds nothing; one with other errors is still appended.
void ProcessListReader::Element(const JsonValue& e, const ValuePath& p) {
  Reader& r = reader_;
  if (!r.Object(e, p,
                {"id", "exe", "path", "threads", "usage", "module_id", "parent_id", "heap_id",
                 "base_priority", "protected", "can_open", "self", "modules", "windows"})) {
    return;
  }
  ProcessDesc d;
  // The id is checked only if it was read, so a missing one is not also reported as 0 or as a
  // duplicate. Id 0 never enters the set, so a second 0 gets the same message as the first.
  if (r.RequiredNum(e, p, "id", d.id)) {
    if (d.id == 0)
      r.Error(Reader::Child(p, "id"), "process id 0 is not a process");
    else if (!ids_.insert(d.id).second)
      r.Error(Reader::Child(p, "id"), "duplicate process id");
  }
  r.Text(e, p, "path", d.path, 259);
  r.Text(e, p, "exe", d.exe, 259);
  if (!e.Contains("exe") && !e.Contains("path")) r.Error(p, "needs an \"exe\" or a \"path\"");
  // Name and path stand in for each other. A path of "\Windows\a.exe" alone gives exe "a.exe"; an
  // exe of "a.exe" alone gives path "\Windows\a.exe". With neither, both stay empty, because the
  // next line wants a name to build on.
  if (d.exe.empty()) d.exe = LastComponent(d.path);
  if (d.path.empty() && !d.exe.empty()) d.path = L"\\Windows\\" + d.exe;
  r.Num(e, p, "threads", d.threads);
  r.Num(e, p, "usage", d.usage);
  r.Num(e, p, "module_id", d.module_id);
  r.Num(e, p, "parent_id", d.parent_id);
  r.Num(e, p, "heap_id", d.heap_id);
  r.Num(e, p, "base_priority", d.base_priority);
  r.Bool(e, p, "protected", d.is_protected);
  r.Bool(e, p, "can_open", d.can_open);
  r.Bool(e, p, "self", d.self);
  // The first process marked as self is accepted silently and sets the flag; each later one is
  // reported at its own "self" key.
  if (d.self) {
    if (have_self_) r.Error(Reader::Child(p, "self"), "more than one process is \"self\"");
    have_self_ = true;
  }
  ReadList(r, e, p, "modules", d.modules, ReadModule);
  ReadList(r, e, p, "windows", d.windows, ReadWindow);
  processes_.push_back(std::move(d));
}

// One ProcessListReader serves the whole array, which is what lets it spot repeated ids and a
// second self process. Only a value that is not an array gives no result.
std::optional<std::vector<ProcessDesc>> ReadProcesses(Reader& r, const JsonValue& j,
                                                      const std::string& path) {
  if (!r.Array(j, path)) return std::nullopt;
  ProcessListReader list(r);
  for (std::size_t i = 0; i < j.Size(); ++i) list.Element(j[i], ValuePath(path, i));
  return list.Take();
}

// Reads two-digit hex bytes joined by ':' or '-', which may be mixed: "00:1A-2b" gives 00, 1A, 2B.
// Empty text is a valid address of no bytes, distinct from the nullopt that marks bad text. More
// than 8 bytes are refused.
std::optional<std::vector<std::uint8_t>> ParseMac(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  if (text.empty()) return bytes;
  std::size_t i = 0;
  while (true) {
    // The length test comes first because it keeps both index accesses in range. It also refuses a
    // trailing separator: for "00:" i is 3 here, and 3 + 2 exceeds the size. The casts matter
    // since isxdigit is undefined for negative char values.
    if (i + 2 > text.size() || !std::isxdigit(static_cast<unsigned char>(text[i])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
      return std::nullopt;
    }
    std::uint8_t byte = 0;
    // The result needs no check: both characters are known to be hex digits, and two of them reach
    // at most FF, which fits the byte.
    std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
    bytes.push_back(byte);
    i += 2;
    if (i == text.size()) break;
    if (text[i] != ':' && text[i] != '-') return std::nullopt;
    ++i;
  }
  if (bytes.size() > 8) return std::nullopt;
  return bytes;
}

// A network object without "interfaces" gives an empty list, whereas a wrong shape gives no result
// at all. Elements that are not acceptable objects are skipped, so positions in the result can
// differ from those in the JSON.
std::optional<std::vector<InterfaceDesc>> ReadNetwork(Reader& r, const JsonValue& j,
                                                      const std::string& path) {
  if (!r.Object(j, path, {"interfaces"})) return std::nullopt;
  std::vector<InterfaceDesc> out;
  if (!j.Contains("interfaces")) return out;
  std::string ip = Reader::Child(path, "interfaces");
  if (!r.Array(j["interfaces"], ip)) return std::nullopt;
  std::set<DWORD> indexes;
  for (std::size_t i = 0; i < j["interfaces"].Size(); ++i) {
    std::string p = Reader::Index(ip, i);
    const JsonValue& e = j["interfaces"][i];
    if (!r.Object(
            e, p,
            {"name", "index", "type", "speed", "physical_address", "description", "mtu",
             "admin_status", "oper_status", "in_octets", "out_octets", "in_rate", "out_rate"})) {
      continue;
    }
    InterfaceDesc d;
    if (!e.Contains("name")) r.Error(Reader::Child(p, "name"), "required key is missing");
    r.Text(e, p, "name", d.name, 127);
    // The short circuit keeps an index that was not read out of the set; otherwise two interfaces
    // lacking the key would also count as duplicates through their default value.
    if (r.RequiredNum(e, p, "index", d.index) && !indexes.insert(d.index).second) {
      r.Error(Reader::Child(p, "index"), "duplicate interface index");
    }
    r.Num(e, p, "type", d.type);
    r.Num(e, p, "speed", d.speed);
    if (e.Contains("physical_address")) {
      std::string pp = Reader::Child(p, "physical_address");
      if (!e["physical_address"].IsString()) {
        r.Error(pp, "expected a text, found " + Reader::TypeName(e["physical_address"]));
      } else if (auto mac = ParseMac(e["physical_address"].Text())) {
        d.physical_address = *mac;
      } else {
        r.Error(pp, "expected up to 8 hex bytes joined by ':' or '-'");
      }
    }
    // The name is the default description. It is copied before the read so that a given
    // "description" can replace it.
    d.description = d.name;
    r.Text(e, p, "description", d.description, 255);
    r.Num(e, p, "mtu", d.mtu);
    r.Num(e, p, "admin_status", d.admin_status);
    r.Num(e, p, "oper_status", d.oper_status);
    r.Num(e, p, "in_octets", d.in_octets);
    r.Num(e, p, "out_octets", d.out_octets);
    r.Num(e, p, "in_rate", d.in_rate);
    r.Num(e, p, "out_rate", d.out_rate);
    out.push_back(std::move(d));
  }
  return out;
}

// Returns a plain list, so a value that is not an array looks like an empty one to the caller;
// only the recorded error tells them apart.
std::vector<StorageCardDesc> ReadCards(Reader& r, const JsonValue& j, const std::string& path) {
  std::vector<StorageCardDesc> out;
  if (!r.Array(j, path)) return out;
  std::set<std::wstring, NoCaseLess> folders;
  for (std::size_t i = 0; i < j.Size(); ++i) {
    std::string p = Reader::Index(path, i);
    const JsonValue& e = j[i];
    if (!r.Object(e, p, {"folder", "total", "free"})) continue;
    StorageCardDesc c;
    if (!e.Contains("folder")) r.Error(Reader::Child(p, "folder"), "required key is missing");
    r.Text(e, p, "folder", c.folder);
    // Looks at the folder only if the key holds a text, so a missing or mistyped folder does not
    // draw this second complaint.
    if (e.Contains("folder") && e["folder"].IsString()) {
      // A card folder must be a single name such as "Storage Card". The backslash test stands
      // beside the component count so that a lone name written with a leading backslash is refused
      // too.
      auto parts = SplitDevicePath(c.folder);
      if (c.folder.empty() || !parts || parts->size() != 1 ||
          c.folder.find(L'\\') != std::wstring::npos) {
        r.Error(Reader::Child(p, "folder"), "expected one folder name in the root");
      } else if (!folders.insert(c.folder).second) {
        r.Error(Reader::Child(p, "folder"), "duplicate card folder");
      }
    }
    bool ok = r.RequiredNum(e, p, "total", c.total);
    ok = r.RequiredNum(e, p, "free", c.free) && ok;
    // Compares only when both sizes were read; free equal to total is allowed. The card is kept
    // even if this fails.
    if (ok && c.free > c.total) r.Error(Reader::Child(p, "free"), "exceeds total");
    out.push_back(std::move(c));
  }
  return out;
}

// Fills a slot that ReadDatabases has already made. When the shape is wrong the slot stays as it
// was and still takes part in the id handling there.
void ReadDatabase(Reader& r, const JsonValue& e, const std::string& p, DatabaseDesc& d) {
  if (!r.Object(e, p, {"oid", "name", "type", "records", "size", "last_change", "sort_orders"})) {
    return;
  }
  r.Num(e, p, "oid", d.oid);
  // A written 0 has to be refused here, because ReadDatabases takes oid 0 to mean that none was
  // given and would quietly assign another.
  if (e.Contains("oid") && d.oid == 0) r.Error(Reader::Child(p, "oid"), "object id 0 is not valid");
  if (!e.Contains("name")) r.Error(Reader::Child(p, "name"), "required key is missing");
  r.Text(e, p, "name", d.name, kMaxDatabaseName);
  if (e.Contains("type")) {
    DWORD type = 0;
    r.Num(e, p, "type", type);
    d.type = type;
  }
  r.Num(e, p, "records", d.records);
  r.Num(e, p, "size", d.size);
  if (e.Contains("last_change")) {
    if (auto ft = r.Time(e["last_change"], Reader::Child(p, "last_change"))) d.last_change = *ft;
  }
  if (e.Contains("sort_orders")) {
    std::string sp = Reader::Child(p, "sort_orders");
    const JsonValue& s = e["sort_orders"];
    if (r.Array(s, sp)) {
      // Too many sort orders are reported once, and the elements are still read, so mistakes
      // inside them show up in the same pass.
      if (s.Size() > 4) r.Error(sp, "at most 4 sort orders");
      for (std::size_t k = 0; k < s.Size(); ++k) {
        std::string kp = Reader::Index(sp, k);
        if (!r.Object(s[k], kp, {"property", "flags"})) continue;
        SortOrderDesc o;
        r.RequiredNum(s[k], kp, "property", o.property);
        r.Num(s[k], kp, "flags", o.flags);
        d.sort_orders.push_back(o);
      }
    }
  }
}

// Works in two stages: first the databases of the store and of the volumes are read, then ids are
// checked and assigned over all of them together. Ids cannot be settled list by list, since they
// must be unique across the lists.
std::optional<DatabasesDesc> ReadDatabases(Reader& r, const JsonValue& j, const std::string& path) {
  if (!r.Object(j, path, {"object_store", "volumes"})) return std::nullopt;
  DatabasesDesc out;
  std::vector<std::pair<DatabaseDesc*, std::string>> all;
  auto read_list = [&](const JsonValue& list, const std::string& lp,
                       std::vector<DatabaseDesc>& dst) {
    if (!r.Array(list, lp)) return;
    dst.resize(list.Size());
    for (std::size_t i = 0; i < list.Size(); ++i)
      ReadDatabase(r, list[i], Reader::Index(lp, i), dst[i]);
  };
  if (j.Contains("object_store")) {
    read_list(j["object_store"], Reader::Child(path, "object_store"), out.object_store);
  }
  if (j.Contains("volumes")) {
    std::string vp = Reader::Child(path, "volumes");
    const JsonValue& v = j["volumes"];
    if (r.Array(v, vp)) {
      // As with the databases, sizing up front ties slot i to JSON element i; a volume of the
      // wrong shape leaves a default entry behind.
      out.volumes.resize(v.Size());
      for (std::size_t i = 0; i < v.Size(); ++i) {
        std::string p = Reader::Index(vp, i);
        if (!r.Object(v[i], p, {"name", "databases"})) continue;
        if (!v[i].Contains("name")) r.Error(Reader::Child(p, "name"), "required key is missing");
        r.Text(v[i], p, "name", out.volumes[i].name, kMaxVolumeName);
        if (v[i].Contains("databases")) {
          read_list(v[i]["databases"], Reader::Child(p, "databases"), out.volumes[i].databases);
        }
      }
    }
  }
  // Object ids are unique across the store and every volume; the ones the
  // image leaves out are handed out from 0x01000001 on.
  std::vector<DatabaseDesc*> dbs;
  // Pointers are collected only now that the vectors have their final size. Growing one of them
  // after this point would leave the pointers dangling.
  for (auto& d : out.object_store) dbs.push_back(&d);
  for (auto& v : out.volumes)
    for (auto& d : v.databases) dbs.push_back(&d);
  std::set<DWORD> used;
  // The given ids are all recorded before any is handed out, so an assigned id cannot clash with
  // one that appears further down. If the last volume uses 0x01000001, two databases without ids
  // get 0x01000002 and 0x01000003.
  for (auto* d : dbs) {
    if (d->oid != 0 && !used.insert(d->oid).second) {
      r.Error(
          path, "duplicate database object id 0x" + [&] {
            char buf[16];
            // %X writes no leading zeros, so 0x01000001 appears as 0x1000001. Eight digits and the
            // terminator fit easily in the buffer.
            std::snprintf(buf, sizeof buf, "%X", d->oid);
            return std::string(buf);
          }());
    }
  }
  DWORD next = 0x01000001;
  for (auto* d : dbs) {
    if (d->oid != 0) continue;
    while (used.count(next)) ++next;
    d->oid = next;
    used.insert(next);
  }
  return out;
}

// Looks each name up in the known functions, whose mapped value says whether the function yields a
// text or a number; that decides how the JSON value is read. Unknown names are reported and left
// out.
std::optional<LibraryFunctionMap> ReadLibrary(Reader& r, const JsonValue& j,
                                              const std::string& path) {
  if (!r.Object(j, path, {"functions"})) return std::nullopt;
  LibraryFunctionMap out;
  if (!j.Contains("functions")) return out;
  std::string fp = Reader::Child(path, "functions");
  const JsonValue& f = j["functions"];
  if (!f.IsObject()) {
    r.Error(fp, "expected an object, found " + Reader::TypeName(f));
    return out;
  }
  const auto& known = KnownLibraryFunctions();
  for (const auto& [name, value] : f.Members()) {
    std::string p = Reader::Child(fp, name);
    auto it = known.find(std::string(name));
    if (it == known.end()) {
      r.Error(p, "not a function of the maker's library");
      continue;
    }
    LibraryFunctionDesc d;
    d.is_text = it->second;
    // null is tested before the kind because it means failure for text and number functions alike.
    if (value.IsNull()) {
      d.fails = true;
    } else if (d.is_text) {
      if (auto t = r.TextValue(value, p, kLibraryTextMax)) d.text = *t;
    } else if (auto n = r.Integer(value, p, 0, 0xFFFFFFFFu)) {
      // Loses nothing, as Integer was given the bounds 0 to 0xFFFFFFFF.
      d.number = static_cast<DWORD>(*n);
    }
    // The entry is stored even when its value could not be read; it then holds the defaults, and
    // the Reader has the error.
    out[std::string(name)] = d;
  }
  return out;
}

// Accepts either the raw number or an array of names that are combined with OR: ["readonly",
// "hidden"] gives 1 | 2 = 3. An empty array gives 0, which is a result, unlike the nullopt for bad
// input.
std::optional<DWORD> ReadAttributes(Reader& r, const JsonValue& j, const ValuePath& path) {
  if (!j.IsArray()) {
    auto v = r.Integer(j, path, 0, 0xFFFFFFFFu);
    if (v) return static_cast<DWORD>(*v);
    return std::nullopt;
  }
  // Built once and kept, since this runs for many files. std::less<> lets find compare with other
  // string types without first making a std::string.
  static const std::map<std::string, DWORD, std::less<>> names = {
      {"readonly", FILE_ATTRIBUTE_READONLY},   {"hidden", FILE_ATTRIBUTE_HIDDEN},
      {"system", FILE_ATTRIBUTE_SYSTEM},       {"archive", FILE_ATTRIBUTE_ARCHIVE},
      {"inrom", FILE_ATTRIBUTE_INROM},         {"rommodule", FILE_ATTRIBUTE_ROMMODULE},
      {"temporary", FILE_ATTRIBUTE_TEMPORARY}, {"compressed", FILE_ATTRIBUTE_COMPRESSED},
      {"normal", FILE_ATTRIBUTE_NORMAL},
  };
  DWORD attrs = 0;
  // One bad element voids the whole set, so no partial mask gets out, but the loop goes on so that
  // each bad name is reported.
  bool ok = true;
  for (std::size_t i = 0; i < j.Size(); ++i) {
    const ValuePath p(path, i);
    if (!j[i].IsString()) {
      r.Error(p, "expected an attribute name, found " + Reader::TypeName(j[i]));
      ok = false;
      continue;
    }
    auto it = names.find(j[i].Text());
    if (it == names.end()) {
      r.Error(p, "unknown attribute \"" + Excerpt(j[i].Text()) + "\"");
      ok = false;
      continue;
    }
    attrs |= it->second;
  }
  if (!ok) return std::nullopt;
  return attrs;
}

// Builds the table keyed by the path that CheckedDevicePath returns, not by the JSON key, so two
// spellings that lead to the same result count as one file.
FileOverrideTable ReadFiles(Reader& r, const JsonValue& j, const std::string& path) {
  FileOverrideTable out;
  if (!j.IsObject()) {
    r.Error(path, "expected an object, found " + Reader::TypeName(j));
    return out;
  }
  // Paths are spelled only for an error: a file table has many entries.
  const ValuePath files(path);
  for (const auto& [key, value] : j.Members()) {
    const ValuePath p(files, ValuePath::QuotedKey{key});
    std::optional<std::wstring> device_path = CheckedDevicePath(WideText(key));
    if (!device_path) {
      r.Error(p, "not a valid device path");
      continue;
    }
    if (!r.Object(value, p, {"attributes", "created"})) continue;
    // Attributes that fail to read leave this field empty, yet the entry is still stored along
    // with any creation time.
    FileOverride o;
    if (value.Contains("attributes")) {
      o.attributes = ReadAttributes(r, value["attributes"], ValuePath(p, "attributes"));
    }
    if (value.Contains("created")) o.creation = r.Time(value["created"], ValuePath(p, "created"));
    // emplace keeps the first entry for a path, and a later one is only reported. device_path may
    // have been moved from here, so it must not be used afterwards; the message relies on p
    // instead.
    if (!out.emplace(std::move(*device_path), o).second) {
      r.Error(p, "the same path is listed twice");
    }
  }
  return out;
}

// An absent "special_folders" gives an empty table without an error. Bad entries are skipped one
// at a time, so the valid ones around them still count.
SpecialFolderTable ReadShell(Reader& r, const JsonValue& j, const std::string& path) {
  SpecialFolderTable out;
  if (!r.Object(j, path, {"special_folders"})) return out;
  if (!j.Contains("special_folders")) return out;
  std::string sp = Reader::Child(path, "special_folders");
  const JsonValue& f = j["special_folders"];
  if (!f.IsObject()) {
    r.Error(sp, "expected an object, found " + Reader::TypeName(f));
    return out;
  }
  for (const auto& [key, value] : f.Members()) {
    std::string p = Reader::Child(sp, key);
    auto csidl = CsidlFromName(Utf8ToWide(key));
    if (!csidl) {
      r.Error(p, "unknown special folder");
      continue;
    }
    auto folder = r.TextValue(value, p, 259);
    if (!folder) continue;
    // An empty text is let through without the path check and is stored as an empty folder.
    if (!folder->empty() && !SplitDevicePath(*folder)) {
      r.Error(p, "not a valid device path");
      continue;
    }
    // Plain assignment: if two keys lead to the same folder id, the later one wins without an
    // error.
    out[*csidl] = *folder;
  }
  return out;
}

// Each entry may be a bare number, which is just the error code, or an object with "error" and an
// optional "after". A bare 5 and {"error": 5} give the same fault, with "after" at its default.
FaultMap ReadFaults(Reader& r, const JsonValue& j, const std::string& path) {
  FaultMap out;
  if (!j.IsObject()) {
    r.Error(path, "expected an object, found " + Reader::TypeName(j));
    return out;
  }
  const auto& known = KnownFaultQueries();
  for (const auto& [key, value] : j.Members()) {
    std::string p = Reader::Child(path, key);
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      r.Error(p, "not a query that can be made to fail");
      continue;
    }
    FaultDesc f;
    if (value.IsObject()) {
      if (!r.Object(value, p, {"error", "after"})) continue;
      if (!r.RequiredNum(value, p, "error", f.error)) continue;
      r.Num(value, p, "after", f.after);
    } else if (auto v = r.Integer(value, p, 0, 0xFFFFFFFFu)) {
      f.error = static_cast<DWORD>(*v);
    } else {
      continue;
    }
    // Placed after both forms so that it covers each of them. Code 0 means success in Win32, so
    // such an entry would not describe a failure and is left out.
    if (f.error == 0) {
      r.Error(p, "error 0 would be a success");
      continue;
    }
    out[std::string(key)] = f;
  }
  return out;
}

}  // namespace ce::json_read
