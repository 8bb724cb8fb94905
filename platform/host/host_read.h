// Small reads of the machine's own text files (/proc, /sys, /etc, /run):
// whole files of a few kilobytes, read with one descriptor and no stream.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace ce {

// The file's text, at most max_bytes of it; nullopt when it cannot be read.
// FIFOs and devices are never waited on (O_NONBLOCK).
std::optional<std::string> ReadHostText(const std::filesystem::path& file,
                                        std::size_t max_bytes = 1 << 20);
// The first line of a sysfs attribute without its newline.
std::optional<std::string> ReadHostLine(const std::filesystem::path& file);
// A sysfs attribute read as a decimal number.
std::optional<std::int64_t> ReadHostNumber(const std::filesystem::path& file);
std::optional<std::int64_t> ParseDecimal(std::string_view text);

// The lines of `text` without their '\n'.
std::vector<std::string_view> Lines(std::string_view text);
// The fields of `text` between spaces, tabs and newlines.
std::vector<std::string_view> Fields(std::string_view text);

// "KEY=value" lines (os-release, lease files); quotes around a value go.
std::optional<std::string> KeyValue(std::string_view text, std::string_view key);
// A field of /proc/mounts or mountinfo with its octal escapes ("\040") undone.
std::string UnescapeMountField(std::string_view field);
// The names of the folder's entries (no "." or ".."); empty when unreadable.
std::vector<std::string> HostFolderNames(const std::filesystem::path& dir);

// A 64-bit amount in a 32-bit field: the largest value marks one that does
// not fit, as the platform's own status calls mark an overflow.
DWORD Saturate32(std::uint64_t value);

// The device path of a host path under `root` ("/usr/lib/x.so" -> L"\usr\lib\x.so");
// nullopt for a path outside it.
std::optional<std::wstring> DevicePathOf(const std::filesystem::path& root,
                                         const std::filesystem::path& host_path);

}  // namespace ce
