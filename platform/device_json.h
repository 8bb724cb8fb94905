// device.json: what a device image says beyond its registry and files.
// The parser checks every key and type and reports problems with their JSON
// path; the layout is documented in docs/device-image.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/locale.h"
#include "platform/parse_error.h"
#include "platform/shell.h"
#include "platform/time_types.h"

namespace ce {

struct ProcessorDesc {
  DWORD type = 2577;  // StrongARM
  std::uint16_t level = 4;
  std::uint16_t revision = 0;
  std::uint16_t architecture = 5;  // ARM
  DWORD count = 1;
};

struct OsVersionDesc {
  DWORD major = 0;
  DWORD minor = 0;
  DWORD build = 0;
  DWORD platform_id = 3;
  std::wstring csd;
};

struct DisplayDesc {
  LONG driver_version = 1;
  LONG width = 240;
  LONG height = 320;
  LONG bits_per_pixel = 16;
  LONG planes = 1;
  LONG palette_size = 0;
  LONG colors = -1;
  LONG dpi_x = 96;
  LONG dpi_y = 96;
  LONG width_mm = 58;
  LONG height_mm = 77;
};

struct SystemDesc {
  ProcessorDesc processor;
  DWORD page_size = 4096;
  DWORD allocation_granularity = 65536;
  std::optional<OsVersionDesc> os_version;  // nullopt: GetVersionEx fails
  DisplayDesc display;
  LocaleInfo locale;
  TimeZoneInfo time_zone;
  std::optional<FILETIME> now;  // fixed clock
  bool clock_runs = false;
};

struct MemoryDesc {
  DWORD memory_load = 0;
  DWORD total_phys = 0;
  DWORD avail_phys = 0;
  DWORD total_page_file = 0;
  DWORD avail_page_file = 0;
  DWORD total_virtual = 33554432;
  DWORD avail_virtual = 33554432;
};

struct StoreDesc {
  DWORD store_size = 0;
  DWORD free_size = 0;
};

struct PowerDesc {
  std::uint8_t ac_line_status = 255;
  std::uint8_t battery_flag = 255;
  std::uint8_t battery_life_percent = 255;
  DWORD battery_life_time = 0xFFFFFFFF;
  DWORD battery_full_life_time = 0xFFFFFFFF;
  std::uint8_t backup_battery_flag = 255;
  std::uint8_t backup_battery_life_percent = 255;
  DWORD backup_battery_life_time = 0xFFFFFFFF;
  DWORD backup_battery_full_life_time = 0xFFFFFFFF;
  DWORD battery_voltage = 0;
  LONG battery_current = 0;
  LONG battery_average_current = 0;
  DWORD battery_average_interval = 0;
  LONG battery_mah_consumed = 0;
  LONG battery_temperature = 0;
  DWORD backup_battery_voltage = 0;
  std::uint8_t battery_chemistry = 255;
};

struct ModuleDesc {
  std::wstring name;
  std::wstring path;
  DWORD base = 0;
  DWORD size = 0;
  DWORD usage = 1;
  DWORD global_usage = 1;
  DWORD id = 0;
};

struct WindowDesc {
  std::wstring title;
  std::wstring class_name;
  bool visible = true;
  bool closes_on_request = false;
  bool ends_process = true;
};

struct ProcessDesc {
  DWORD id = 0;
  std::wstring exe;
  std::wstring path;
  DWORD threads = 1;
  DWORD usage = 0;
  DWORD module_id = 0;
  DWORD parent_id = 0;
  DWORD heap_id = 0;
  LONG base_priority = 251;
  bool is_protected = false;
  bool can_open = true;
  bool self = false;
  std::vector<ModuleDesc> modules;
  std::vector<WindowDesc> windows;
};

struct InterfaceDesc {
  std::wstring name;
  DWORD index = 0;
  DWORD type = 6;
  DWORD speed = 0;
  std::vector<std::uint8_t> physical_address;
  std::wstring description;
  DWORD mtu = 1500;
  DWORD admin_status = 1;
  DWORD oper_status = 1;
  DWORD in_octets = 0;
  DWORD out_octets = 0;
  DWORD in_rate = 0;
  DWORD out_rate = 0;
};

struct StorageCardDesc {
  std::wstring folder;
  std::uint64_t total = 0;
  std::uint64_t free = 0;
};

struct SortOrderDesc {
  DWORD property = 0;  // number << 16 | value type
  DWORD flags = 0;
};

struct DatabaseDesc {
  DWORD oid = 0;
  std::wstring name;
  std::optional<DWORD> type;  // nullopt: the type is not marked valid
  std::uint16_t records = 0;
  DWORD size = 0;
  FILETIME last_change;
  std::vector<SortOrderDesc> sort_orders;
};

struct DbVolumeDesc {
  std::wstring name;
  std::vector<DatabaseDesc> databases;
};

struct DatabasesDesc {
  std::vector<DatabaseDesc> object_store;
  std::vector<DbVolumeDesc> volumes;
};

// One function of the maker's library: absent from the map = not exported;
// `fails` = exported but returns 0.
struct LibraryFunctionDesc {
  bool is_text = false;
  bool fails = false;
  DWORD number = 0;
  std::wstring text;
};
using LibraryFunctionMap = std::map<std::string, LibraryFunctionDesc>;

struct FaultDesc {
  DWORD error = 0;
  DWORD after = 0;
};
using FaultMap = std::map<std::string, FaultDesc>;

// The whole of device.json. Sections that the file leaves out stay nullopt.
struct DeviceDescription {
  SystemDesc system;
  std::optional<MemoryDesc> memory;
  std::optional<StoreDesc> store;
  std::optional<PowerDesc> power;
  std::optional<std::vector<ProcessDesc>> processes;
  std::optional<std::vector<InterfaceDesc>> network;
  std::vector<StorageCardDesc> storage_cards;
  std::optional<DatabasesDesc> databases;
  std::optional<LibraryFunctionMap> device_library;  // nullopt: not installed
  SpecialFolderTable special_folders;
  FileOverrideTable files;
  FaultMap faults;
};

// The functions of the maker's library that the image may describe, and
// whether each fills a text (true) or a number (false).
const std::map<std::string, bool>& KnownLibraryFunctions();
// The query names `faults` may name.
const std::vector<std::string>& KnownFaultQueries();

// Deepest nesting of objects and arrays device.json may have; the sample
// image nests eight levels.
inline constexpr std::size_t kMaxJsonDepth = 64;

// Parses device.json text. `file` names the file in the errors. Every
// problem found is appended to *errors (at least the first); on any error
// the result is nullopt.
std::optional<DeviceDescription> ParseDeviceJson(std::string_view text, const std::string& file,
                                                 std::vector<ParseError>* errors);
// Reads and parses a file; a file that cannot be read is one error. The
// file must be a regular file inside its folder (see ReadImageFile).
std::optional<DeviceDescription> LoadDeviceJson(const std::filesystem::path& file,
                                                std::vector<ParseError>* errors);

// FILETIME <-> "YYYY-MM-DDTHH:MM:SS[.mmm]Z".
std::optional<FILETIME> ParseUtcTime(std::string_view text);

// The image's `faults`, counted across the session. Thread-safe.
class FaultTable {
 public:
  FaultTable() = default;
  explicit FaultTable(FaultMap faults);
  void Replace(FaultMap faults);
  // A call of `query`: the error to fail it with, or nullopt. Counts the call.
  std::optional<DWORD> Check(std::string_view query);
  // The step of an enumeration after `yielded` items: fails from the item
  // after `after` on. Does not count.
  std::optional<DWORD> CheckStep(std::string_view query, std::size_t yielded) const;

 private:
  mutable std::mutex mutex_;
  FaultMap faults_;
  std::map<std::string, DWORD, std::less<>> calls_;
};

}  // namespace ce
