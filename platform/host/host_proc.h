// What /proc says about the machine's processes and memory, read the way
// `ps` and `free` read it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace ce {

struct HostProcess {
  DWORD pid = 0;
  DWORD parent = 0;
  DWORD threads = 0;
  int nice = 0;
  std::string comm;               // the kernel's name, at most 15 bytes
  std::uint64_t start_ticks = 0;  // clock ticks after boot: tells a reused id apart
};

// One line of /proc/PID/stat; nullopt for text that is not one.
std::optional<HostProcess> ParseProcStat(std::string_view text);
std::optional<HostProcess> ReadHostProcess(const std::filesystem::path& proc, DWORD pid);
// Every process /proc lists, in id order; one that ends while it is read is left out.
std::vector<HostProcess> ReadHostProcesses(const std::filesystem::path& proc);
// The executable's name: the kernel's name, or the executable's own file
// name when the kernel cut it at 15 bytes and the link can be read.
std::string ProcessExeName(const std::filesystem::path& proc, const HostProcess& process);
// The real user id from /proc/PID/status.
std::optional<std::uint32_t> ProcessUid(const std::filesystem::path& proc, DWORD pid);

// A shared object mapped into a process, from /proc/PID/maps: the lowest
// address of its mappings and the span up to the highest.
struct HostModule {
  std::string path;
  std::uint64_t base = 0;
  std::uint64_t size = 0;
  std::uint64_t inode = 0;
};
// The shared objects ("*.so", "*.so.N") of maps text, in address order.
std::vector<HostModule> ParseProcMaps(std::string_view text);

// /proc/meminfo in bytes.
struct HostMemory {
  std::uint64_t total_phys = 0;
  std::uint64_t avail_phys = 0;
  std::uint64_t total_swap = 0;
  std::uint64_t free_swap = 0;
};
std::optional<HostMemory> ParseMeminfo(std::string_view text);
std::optional<HostMemory> ReadHostMemory(const std::filesystem::path& proc);

// The calling process's address space: what it may use and what it has
// mapped (VmSize), in bytes.
struct HostAddressSpace {
  std::uint64_t total = 0;
  std::uint64_t used = 0;
};
std::optional<HostAddressSpace> ReadOwnAddressSpace(const std::filesystem::path& proc);

}  // namespace ce
