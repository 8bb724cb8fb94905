// Version resources (RT_VERSION) of PE images: the platform's
// GetFileVersionInfoSize / GetFileVersionInfo / VerQueryValue, and a typed
// reading of the VS_VERSIONINFO block. The walk steps by each block's
// wLength with 32-bit alignment and never leaves its parent block.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/pe_image.h"

namespace ce {

inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
inline constexpr std::size_t kFixedFileInfoSize = 52;

struct VsFixedFileInfo {
  DWORD signature = 0;
  DWORD struc_version = 0;
  DWORD file_version_ms = 0;
  DWORD file_version_ls = 0;
  DWORD product_version_ms = 0;
  DWORD product_version_ls = 0;
  DWORD file_flags_mask = 0;
  DWORD file_flags = 0;
  DWORD file_os = 0;
  DWORD file_type = 0;
  DWORD file_subtype = 0;
  DWORD file_date_ms = 0;
  DWORD file_date_ls = 0;

  // "a.b.c.d"
  std::wstring FileVersionText() const;
  std::wstring ProductVersionText() const;
  bool operator==(const VsFixedFileInfo&) const = default;
};

struct VersionStringTable {
  std::wstring key;                                            // as stored, e.g. "040904B0"
  std::vector<std::pair<std::wstring, std::wstring>> strings;  // in file order
  bool operator==(const VersionStringTable&) const = default;
};

struct VersionData {
  std::optional<VsFixedFileInfo> fixed;  // absent when the block has none
  bool has_string_file_info = false;
  std::vector<VersionStringTable> string_tables;
  bool has_var_file_info = false;
  std::vector<DWORD> translations;  // LOWORD language, HIWORD code page
  bool operator==(const VersionData&) const = default;
};

// Reads one VS_VERSIONINFO block. Nothing when it is not one (too short,
// wrong key); a malformed child ends its level of the walk, keeping what was
// read before it.
std::optional<VersionData> ParseVersionBlock(std::span<const std::uint8_t> block);

// Every RT_VERSION resource of the image, in resource-directory order;
// resources that are not version blocks are skipped.
std::vector<VersionData> ReadVersionResources(const PeImage& image);

// The block GetFileVersionInfo returns for an image: resource id 1 when
// present, otherwise the first RT_VERSION resource. Nothing, and the last
// error set, when the bytes are not a PE image (ERROR_BAD_EXE_FORMAT) or
// carry no version resource (ERROR_RESOURCE_TYPE_NOT_FOUND or
// ERROR_RESOURCE_DATA_NOT_FOUND).
std::optional<std::vector<std::uint8_t>> VersionBlockOfImage(std::span<const std::uint8_t> file);
// The same block read from a file opened for reading, through as few of
// its bytes from the start as give the answer the whole file gives (the
// headers and resources, not the code or data after them). Nothing, and
// the reader's last error, when a read fails.
std::optional<std::vector<std::uint8_t>> VersionBlockOfFile(FileReader& file);
// ReadVersionResources of a file opened for reading, read through as few of
// its bytes from the start as give the list the whole file gives (empty
// when they are not a PE image). Nothing, and the reader's last error, when
// a read fails.
std::optional<std::vector<VersionData>> VersionResourcesOfFile(FileReader& file);

// What VerQueryValue points at: the value bytes within the block and its
// length (characters including the NUL for text, bytes for binary data).
struct VerQueryResult {
  std::span<const std::uint8_t> data;
  DWORD length = 0;
  bool is_text = false;
};

// "\" gives the VS_FIXEDFILEINFO, "\VarFileInfo\Translation" the language /
// code-page pairs, "\StringFileInfo\040904B0\CompanyName" a string. Keys
// match without regard to case. Nothing (last error ERROR_RESOURCE_TYPE_NOT_FOUND)
// when the path names nothing.
std::optional<VerQueryResult> VerQueryValue(std::span<const std::uint8_t> block,
                                            std::wstring_view sub_block);
std::optional<std::wstring> VerQueryString(std::span<const std::uint8_t> block,
                                           std::wstring_view sub_block);
std::optional<VsFixedFileInfo> VerQueryFixed(std::span<const std::uint8_t> block);

// How the path-taking functions get a file's bytes. By default a path is a
// device path, read through the current device's file system (so it never
// reaches the host outside the image); with no current device the read
// fails with ERROR_PATH_NOT_FOUND. Tests may install their own reader; on
// failure it returns nothing and sets `error`. An empty reader restores
// the default.
using VersionFileReader =
    std::function<std::optional<std::vector<std::uint8_t>>(const std::wstring& path, DWORD* error)>;
void SetVersionFileReader(VersionFileReader reader);

// Files above this size are not read for their version (ERROR_NOT_ENOUGH_MEMORY).
inline constexpr std::uint64_t kMaxVersionFileSize = std::uint64_t{64} << 20;

// The platform's functions over device paths. Size 0 / false set the last error.
DWORD GetFileVersionInfoSize(const std::wstring& path);
bool GetFileVersionInfo(const std::wstring& path, DWORD length, void* data);
std::optional<std::vector<std::uint8_t>> GetFileVersionInfo(const std::wstring& path);

// The block of a host file (command-line tools); the last error as above,
// or the error of reading the file.
std::optional<std::vector<std::uint8_t>> GetHostFileVersionInfo(const std::string& host_path);

// The same over bytes already read.
DWORD GetFileVersionInfoSize(std::span<const std::uint8_t> file);
std::optional<std::vector<std::uint8_t>> GetFileVersionInfo(std::span<const std::uint8_t> file);

}  // namespace ce
