// The machine's fixed facts in the shape of a device description: the
// processor and page size, the OS version (the kernel's release, the
// distribution's name as the service-pack text), and the maker's facts
// (/sys/class/dmi/id and /proc/cpuinfo) through the maker-library table
// the System Information page reads them from.
#pragma once

#include <ctime>

#include "platform/device_json.h"
#include "platform/host/host_options.h"

namespace ce {

// "6.1.0-18-amd64" -> 6, 1, 0; missing parts stay 0.
OsVersionDesc ParseKernelRelease(std::string_view release, std::wstring distribution);
// The first processor's "model name" (or "Processor"/"cpu model") and the
// number of "processor" entries in /proc/cpuinfo text.
struct HostCpu {
  std::string model;
  std::string family;
  std::string model_number;
  std::string stepping;
  DWORD count = 0;
};
HostCpu ParseCpuinfo(std::string_view text);

// The machine's local time zone (TZ, else /etc/localtime) for the year of
// `now`: its offsets and names, and, where it keeps daylight time, the two
// changes as the handheld's rules ("last Sunday of March, 2:00").
TimeZoneInfo HostTimeZone(std::time_t now);

// The description the host kernel starts from: system facts, the maker's
// facts, and the calling process as the one process the base kernel keeps
// (so the suite's own windows have an owner).
DeviceDescription HostDescription(const HostOptions& options);

}  // namespace ce
