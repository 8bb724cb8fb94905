/*
 * Turns the kernel's text under a proc folder into process, module and memory records. The Parse
 * functions work on text alone; the Read functions fetch a capped amount of a file through
 * ReadHostText and hand it on. Lines and Fields cut that text into views that point into it, so
 * the text has to outlive them. A required value that is missing or malformed gives nullopt or
 * drops the entry, so a caller does not get a half-filled record.
 */
#include "platform/host/host_proc.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>

#include "platform/host/host_read.h"

namespace ce {
namespace {

// A comm of exactly this length may have been cut; a shorter one is whole.
constexpr std::size_t kKernelNameBytes = 15;

// The whole text must be digits of the base: "", "-1", "12a" and values past 64 bits give nullopt.
// The scan of the proc folder relies on this to tell process folders from other names.
std::optional<std::uint64_t> Unsigned(std::string_view text, int base = 10) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Judges the file name alone, by what follows its first ".so": "libm.so" and "libc.so.6" pass,
// "x.sock" does not, nor does a bare ".so".
bool IsSharedObject(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto so = name.find(".so");
  if (so == std::string_view::npos || so == 0) return false;
  const std::string_view rest = name.substr(so + 3);
  return rest.empty() || rest.front() == '.';
}

// "Key:   123 kB" of meminfo in bytes.
std::optional<std::uint64_t> MeminfoBytes(std::string_view text, std::string_view key) {
  for (const std::string_view line : Lines(text)) {
    // The size test comes first so that line[key.size()] is in range; the colon keeps a key from
    // matching a longer one that begins with it.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':')
      continue;
    const auto fields = Fields(line.substr(key.size() + 1));
    if (fields.empty()) return std::nullopt;
    auto value = Unsigned(fields[0]);
    if (!value) return std::nullopt;
    // A number without the unit is taken as it stands.
    if (fields.size() < 2 || fields[1] != "kB") return *value;
    // Keeps the multiplication from wrapping; "123 kB" gives 125952.
    if (*value > std::numeric_limits<std::uint64_t>::max() / 1024) return std::nullopt;
    return *value * 1024;
  }
  return std::nullopt;
}

}  // namespace

std::optional<HostProcess> ParseProcStat(std::string_view text) {
  // The name is in parentheses and may hold any byte, ')' and spaces too.
  const auto open = text.find('(');
  // The last ')' ends the name, since what follows is a state letter and numbers: "7 (a) b) S 1"
  // names "a) b".
  const auto close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return std::nullopt;
  HostProcess p;
  const auto head = Fields(text.substr(0, open));
  auto pid = head.empty() ? std::nullopt : Unsigned(head[0]);
  if (!pid) return std::nullopt;
  p.pid = static_cast<DWORD>(*pid);
  p.comm = std::string(text.substr(open + 1, close - open - 1));
  // Fields from the state on: state is field 3, ppid 4, nice 19, threads 20, start time 22.
  const auto rest = Fields(text.substr(close + 1));
  // Field n is rest[n - 3], so the start time, field 22, is rest[19] and needs 20 entries.
  if (rest.size() < 20) return std::nullopt;
  auto ppid = Unsigned(rest[1]);
  // Nice runs below zero, which Unsigned turns down, so it goes through the signed parser.
  auto nice = ParseDecimal(rest[16]);
  auto threads = Unsigned(rest[17]);
  auto start = Unsigned(rest[19]);
  if (!ppid || !nice || !threads || !start) return std::nullopt;
  p.parent = static_cast<DWORD>(*ppid);
  p.nice = static_cast<int>(*nice);
  p.threads = static_cast<DWORD>(*threads);
  p.start_ticks = *start;
  return p;
}

std::optional<HostProcess> ReadHostProcess(const std::filesystem::path& proc, DWORD pid) {
  auto text = ReadHostText(proc / std::to_string(pid) / "stat", 4096);
  return text ? ParseProcStat(*text) : std::nullopt;
}

std::vector<HostProcess> ReadHostProcesses(const std::filesystem::path& proc) {
  std::vector<HostProcess> out;
  DIR* d = ::opendir(proc.c_str());
  if (!d) return out;
  std::string file;
  while (const dirent* e = ::readdir(d)) {
    // Names such as "self", "meminfo" and ".." fail here; a folder named by a number is a process.
    auto pid = Unsigned(e->d_name);
    if (!pid) continue;
    file = proc.string();
    file += '/';
    file += e->d_name;
    file += "/stat";
    if (auto text = ReadHostText(file, 4096))
      if (auto p = ParseProcStat(*text)) out.push_back(std::move(*p));
  }
  ::closedir(d);
  // readdir promises no order, so the id order is made here.
  std::sort(out.begin(), out.end(),
            [](const HostProcess& a, const HostProcess& b) { return a.pid < b.pid; });
  return out;
}

std::string ProcessExeName(const std::filesystem::path& proc, const HostProcess& process) {
  if (process.comm.size() < kKernelNameBytes) return process.comm;
  std::error_code ec;
  // The error_code form keeps an unreadable link, such as that of another user's process, from
  // throwing; the name is then empty and comm is returned.
  const auto exe = std::filesystem::read_symlink(proc / std::to_string(process.pid) / "exe", ec);
  std::string name = ec ? std::string() : exe.filename().string();
  // A replaced executable reads "name (deleted)"; its name is still the first part.
  if (auto deleted = name.find(" (deleted)"); deleted != std::string::npos) name.resize(deleted);
  // The link counts only when it begins with the 15 bytes of comm: "gnome-terminal-server" fits
  // "gnome-terminal-". A script's link names its interpreter, which normally does not fit, so comm
  // stays.
  return name.compare(0, kKernelNameBytes, process.comm) == 0 ? name : process.comm;
}

std::optional<std::uint32_t> ProcessUid(const std::filesystem::path& proc, DWORD pid) {
  auto text = ReadHostText(proc / std::to_string(pid) / "status", 16384);
  if (!text) return std::nullopt;
  // The newline pins the key to the start of a line. The real id is the first number after it,
  // well within the 64 bytes looked at.
  const auto at = text->find("\nUid:");
  if (at == std::string::npos) return std::nullopt;
  const auto fields = Fields(std::string_view(*text).substr(at + 5, 64));
  if (fields.empty()) return std::nullopt;
  auto uid = Unsigned(fields[0]);
  if (!uid) return std::nullopt;
  return static_cast<std::uint32_t>(*uid);
}

std::vector<HostModule> ParseProcMaps(std::string_view text) {
  std::map<std::string, HostModule, std::less<>> by_path;
  for (const std::string_view line : Lines(text)) {
    // "start-end perms offset dev inode path"; the path may hold spaces.
    const auto fields = Fields(line);
    // Anonymous mappings have no path and so only five fields.
    if (fields.size() < 6) continue;
    // fields[5] points into `line`, so the difference is the path's offset; taking the rest of the
    // line keeps the spaces Fields would split at.
    const std::string_view path =
        line.substr(static_cast<std::size_t>(fields[5].data() - line.data()));
    if (path.front() != '/' || !IsSharedObject(path)) continue;
    const auto dash = fields[0].find('-');
    if (dash == std::string_view::npos) continue;
    auto start = Unsigned(fields[0].substr(0, dash), 16);
    auto stop = Unsigned(fields[0].substr(dash + 1), 16);
    auto inode = Unsigned(fields[4]);
    if (!start || !stop || !inode || *stop < *start) continue;
    auto it = by_path.find(path);
    if (it == by_path.end()) {
      // Starts with size 0, so the merge below serves the first mapping as well as later ones.
      it = by_path.emplace(std::string(path), HostModule{std::string(path), *start, 0, *inode})
               .first;
    }
    HostModule& m = it->second;
    // The top is taken before base moves, as it depends on the old base. A module at 0x1000-0x3000
    // that also maps 0x5000-0x6000 gets base 0x1000 and size 0x5000, gap included.
    const std::uint64_t top = std::max(m.base + m.size, *stop);
    m.base = std::min(m.base, *start);
    m.size = top - m.base;
  }
  std::vector<HostModule> out;
  out.reserve(by_path.size());
  for (auto& [path, module] : by_path) out.push_back(std::move(module));
  // The map holds the modules by path; callers are promised address order.
  std::sort(out.begin(), out.end(),
            [](const HostModule& a, const HostModule& b) { return a.base < b.base; });
  return out;
}

std::optional<HostMemory> ParseMeminfo(std::string_view text) {
  auto total = MeminfoBytes(text, "MemTotal");
  auto avail = MeminfoBytes(text, "MemAvailable");
  if (!total) return std::nullopt;
  if (!avail) {
    // Kernels before 3.14 have no estimate; free memory is the closest figure.
    avail = MeminfoBytes(text, "MemFree");
    if (!avail) return std::nullopt;
  }
  HostMemory m;
  m.total_phys = *total;
  // Available never exceeds total, so subtracting the two cannot wrap.
  m.avail_phys = std::min(*avail, *total);
  // A missing swap line counts as no swap, not as a failure.
  m.total_swap = MeminfoBytes(text, "SwapTotal").value_or(0);
  m.free_swap = std::min(MeminfoBytes(text, "SwapFree").value_or(0), m.total_swap);
  return m;
}

std::optional<HostMemory> ReadHostMemory(const std::filesystem::path& proc) {
  auto text = ReadHostText(proc / "meminfo", 65536);
  return text ? ParseMeminfo(*text) : std::nullopt;
}

std::optional<HostAddressSpace> ReadOwnAddressSpace(const std::filesystem::path& proc) {
  auto text = ReadHostText(proc / "self" / "status", 16384);
  if (!text) return std::nullopt;
  auto used = MeminfoBytes(*text, "VmSize");
  if (!used) return std::nullopt;
  HostAddressSpace space;
  space.used = *used;
  // The limit the process may grow to; without one, the user half of a
  // 64-bit address space (47 bits), as the common kernels give it.
  rlimit limit{};
  // The soft limit is the one the kernel enforces.
  const bool limited = ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  space.total = limited ? static_cast<std::uint64_t>(limit.rlim_cur) : (std::uint64_t{1} << 47);
  // A limit can be set below what is already mapped; raising the total keeps used within it.
  if (space.total < space.used) space.total = space.used;
  return space;
}

}  // namespace ce
