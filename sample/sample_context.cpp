/*
 * Carries the state of one image while it is being built: host files below fs, a registry and a
 * JSON document in memory, and tables of file sizes and attributes. Files reach the disk as soon
 * as they are written, whereas the registry and the document are saved by Finish, which must
 * therefore come last. The first failure is kept, and from then on WriteFile and Finish do
 * nothing, so callers can write a long series and look at Ok() once. The date helpers turn a Stamp
 * into seconds since 1970 and back without the host's time zone.
 */
#include "sample/sample_context.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace kvgen::sample {
namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
long DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, so a leap day falls at the end of a year and January and
  // February belong to the year before.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  // Day within the March-based year. For 28 May the month index is 2, (153 * 2 + 2) / 5 gives the
  // 61 days of March and April, and 27 more make 88.
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
  // 2004-05-28 this is 5 * 146097 + 1549 - 719468 = 12566.
  return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil: 12566 comes back as 2004-05-28.
void CivilFromDays(long z, int& y, int& m, int& d) {
  z += 719468;
  // The shift for negative values makes the division round down instead of toward zero.
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  // The corrections take out leap days before dividing by 365. Day 1460, a 29 February, gives 1459
  // / 365 = 3 and stays in year 3, where a plain division would say 4.
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// The LL factors keep the product in 64 bits where long has only 32. The fields are not
// range-checked.
long long UnixSeconds(const Stamp& s) {
  return DaysFromCivil(s.year, s.month, s.day) * 86400LL + s.hour * 3600LL + s.minute * 60LL +
         s.second;
}

// Every folder gets this time once the files are in, so the listing of a
// folder does not depend on when the generator happened to write it.
const Stamp kFolderTime{2004, 5, 28, 9, 15, 0};

// Sets access and modification time alike. A symbolic link is changed itself, not its target.
bool SetHostTime(const std::filesystem::path& path, const Stamp& s) {
  timespec times[2];
  times[0].tv_sec = UnixSeconds(s);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

// A FILETIME counts 100-nanosecond steps from 1601, hence the added offset and the factor of ten
// million. For a date before 1970 the unsigned cast wraps, and adding the offset wraps it back.
ce::FILETIME ToFileTime(const Stamp& s) {
  const std::uint64_t seconds =
      static_cast<std::uint64_t>(UnixSeconds(s)) + ce::kFileTimeUnixEpochSeconds;
  return ce::FILETIME::FromValue(seconds * 10000000ULL);
}

std::string ToJsonTime(const Stamp& s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", s.year, s.month, s.day, s.hour,
                s.minute, s.second);
  return buf;
}

// Goes through seconds, so day, month and year carry over: 2003-09-11 12:00 plus 750 minutes is
// 2003-09-12 00:30.
Stamp AddMinutes(Stamp s, long minutes) {
  long long t = UnixSeconds(s) + minutes * 60LL;
  const long days = static_cast<long>(t / 86400);
  long rest = static_cast<long>(t % 86400);
  Stamp out;
  CivilFromDays(days, out.year, out.month, out.day);
  out.hour = static_cast<int>(rest / 3600);
  out.minute = static_cast<int>(rest / 60 % 60);
  out.second = static_cast<int>(rest % 60);
  return out;
}

// A scale below 1 counts as 1. The format number is set first because the ordered document keeps
// insertion order, which puts it at the top of device.json.
SampleContext::SampleContext(std::filesystem::path image_dir, int scale)
    : dir_(std::move(image_dir)), scale_(std::max(1, scale)) {
  device_["format"] = 1;
}

// Later messages are dropped, since they are often consequences of the first. An empty message
// would leave Ok() true.
void SampleContext::Fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
}

// Splits at backslashes and drops empty parts, so a leading, doubled or trailing backslash makes
// no difference: "\Windows\x.dll" becomes fs/Windows/x.dll. A refused component throws instead of
// going through Fail.
std::filesystem::path SampleContext::HostPathOf(std::wstring_view device_path) const {
  std::filesystem::path host = dir_ / "fs";
  std::wstring part;
  auto add = [&] {
    // The tables name no such component; refusing it keeps every write
    // inside the image whatever a later table holds.
    if (part == L"." || part == L"..") {
      throw std::invalid_argument("device path with a . or .. component: " +
                                  ce::WideToUtf8(device_path));
    }
    if (!part.empty()) host /= ce::WideToUtf8(part);
    part.clear();
  };
  for (wchar_t c : device_path) {
    if (c == L'\\') {
      add();
    } else {
      part += c;
    }
  }
  // The last component has no backslash behind it to trigger add().
  add();
  return host;
}

// A folder that already exists is no error. Folders made here do not count for Exists().
void SampleContext::MakeFolder(std::wstring_view device_path) {
  std::error_code ec;
  std::filesystem::create_directories(HostPathOf(device_path), ec);
  if (ec) Fail("cannot create " + HostPathOf(device_path).string() + ": " + ec.message());
}

void SampleContext::WriteFile(std::wstring_view device_path, const std::vector<std::uint8_t>& bytes,
                              const Stamp& modified, Storage storage) {
  // Equal times make the other overload leave "created" out of the table.
  WriteFile(device_path, bytes, modified, storage, modified);
}

void SampleContext::WriteFile(std::wstring_view device_path, const std::vector<std::uint8_t>& bytes,
                              const Stamp& modified, Storage storage, const Stamp& created) {
  if (!Ok()) return;
  const std::filesystem::path host = HostPathOf(device_path);
  std::error_code ec;
  std::filesystem::create_directories(host.parent_path(), ec);
  if (ec) return Fail("cannot create " + host.parent_path().string() + ": " + ec.message());
  {
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing before the test brings errors of the final flush into the stream state. The file
    // time is set only after this, because a later flush would change it again.
    out.close();
    if (!out) return Fail("cannot write " + host.string());
  }
  if (!SetHostTime(host, modified)) return Fail("cannot set the time of " + host.string());
  // The path is stored as given, not split as in HostPathOf, so lookups must use the same
  // backslashes.
  sizes_[std::wstring(device_path)] = static_cast<std::uint32_t>(bytes.size());

  Json entry = Json::object();
  switch (storage) {
    case Storage::kRam:
      break;
    case Storage::kRom:
      entry["attributes"] = {"readonly", "hidden", "system", "inrom"};
      break;
    case Storage::kRomModule:
      entry["attributes"] = {"readonly", "hidden", "system", "inrom", "rommodule"};
      break;
  }
  if (UnixSeconds(created) != UnixSeconds(modified)) entry["created"] = ToJsonTime(created);
  const std::string key = ce::WideToUtf8(device_path);
  if (!entry.empty()) {
    // Replaces the whole entry, and the erase below drops an old one, so rewriting a file also
    // discards what SetAttributes put there.
    files_[key] = entry;
  } else {
    files_.erase(key);
  }
}

void SampleContext::WriteText(std::wstring_view device_path, std::string_view text,
                              const Stamp& modified, Storage storage) {
  WriteFile(device_path, std::vector<std::uint8_t>(text.begin(), text.end()), modified, storage);
}

void SampleContext::SetAttributes(std::wstring_view device_path,
                                  const std::vector<std::string>& names) {
  // Creates the entry if there is none and leaves its "created" alone. Call it after WriteFile,
  // which would overwrite the names.
  files_[ce::WideToUtf8(device_path)]["attributes"] = names;
}

bool SampleContext::Exists(std::wstring_view device_path) const {
  return sizes_.count(std::wstring(device_path)) != 0;
}

// An empty file gives 0 as well; Exists() tells the two apart.
std::uint32_t SampleContext::SizeOf(std::wstring_view device_path) const {
  const auto it = sizes_.find(std::wstring(device_path));
  return it == sizes_.end() ? 0 : it->second;
}

// For a value, `what` is the value name without its key, so a failed default value shows an empty
// name in the message.
void SampleContext::Check(long result, std::wstring_view what) {
  if (result != ce::ERROR_SUCCESS) {
    Fail("registry: cannot write " + ce::WideToUtf8(what) + " (error " + std::to_string(result) +
         ")");
  }
}

ce::RegKey SampleContext::Key(ce::RootKey root, std::wstring_view path) {
  ce::RegKey key;
  Check(registry_.CreateKey(root, path, key), path);
  return key;
}

void SampleContext::Sz(const ce::RegKey& key, std::wstring_view name, std::wstring_view text) {
  Check(registry_.SetString(key, name, text), name);
}

void SampleContext::ExpandSz(const ce::RegKey& key, std::wstring_view name,
                             std::wstring_view text) {
  Check(registry_.SetString(key, name, text, ce::REG_EXPAND_SZ), name);
}

void SampleContext::Dword(const ce::RegKey& key, std::wstring_view name, std::uint32_t value) {
  Check(registry_.SetDword(key, name, value), name);
}

void SampleContext::Multi(const ce::RegKey& key, std::wstring_view name,
                          const std::vector<std::wstring>& items) {
  std::vector<std::uint8_t> data;
  for (const std::wstring& item : items) {
    const auto bytes = ce::WideToUtf16Le(item, true);
    data.insert(data.end(), bytes.begin(), bytes.end());
  }
  // These two bytes are the UTF-16 NUL that ends the list after its strings. An empty list
  // consists of them alone, and an empty item would look like the end to a reader.
  data.push_back(0);
  data.push_back(0);
  Check(registry_.SetValue(key, name, ce::REG_MULTI_SZ, data.data(),
                           static_cast<ce::DWORD>(data.size())),
        name);
}

void SampleContext::Binary(const ce::RegKey& key, std::wstring_view name,
                           const std::vector<std::uint8_t>& data) {
  Check(registry_.SetBinary(key, name, data), name);
}

void SampleContext::Finish() {
  if (!Ok()) return;
  // The table is copied in only now, so entries changed after Finish do not reach device.json.
  device_["files"] = files_;
  {
    const std::filesystem::path json_path = dir_ / "device.json";
    std::ofstream out(json_path, std::ios::binary | std::ios::trunc);
    out << device_.dump(2) << "\n";
    out.close();
    if (!out) return Fail("cannot write " + json_path.string());
  }
  Check(registry_.SaveAs(dir_ / "registry.reg"), L"registry.reg");
  if (!Ok()) return;

  // Deepest folders first, so setting a folder's time is not undone by
  // touching its children.
  std::vector<std::filesystem::path> folders;
  std::error_code ec;
  // The iterator does not return its own starting folder, so fs is added by hand. If nothing ever
  // created it, the listing fails below.
  folders.push_back(dir_ / "fs");
  for (auto it = std::filesystem::recursive_directory_iterator(dir_ / "fs", ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory() && !it->is_symlink()) folders.push_back(it->path());
  }
  if (ec) return Fail("cannot list " + (dir_ / "fs").string() + ": " + ec.message());
  // All paths share the prefix up to fs, so comparing the number of components compares depth.
  std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
    return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
  });
  for (const auto& folder : folders) {
    if (!SetHostTime(folder, kFolderTime)) return Fail("cannot set the time of " + folder.string());
  }
  for (const char* name : {"registry.reg", "device.json"}) SetHostTime(dir_ / name, kFolderTime);
}

}  // namespace kvgen::sample
