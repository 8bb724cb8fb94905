// What the parts of the sample generator share while they write one image:
// the registry being built, the fs/ folder, the device.json document and
// the attribute table. Every time written is fixed, so two runs give the
// same bytes and the same file times.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/filesystem.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/time_types.h"

namespace kvgen::sample {

using Json = nlohmann::ordered_json;

// A fixed UTC instant.
struct Stamp {
  int year = 2003, month = 9, day = 11, hour = 12, minute = 0, second = 0;
};
ce::FILETIME ToFileTime(const Stamp& s);
std::string ToJsonTime(const Stamp& s);  // "YYYY-MM-DDTHH:MM:SSZ"
// The same instant moved by whole minutes (for spreading times over a table).
Stamp AddMinutes(Stamp s, long minutes);

// Attribute sets the image gives its files through the `files` table.
enum class Storage {
  kRam,        // installed or written by the user: the file system's default (archive)
  kRom,        // in ROM: read-only, hidden, system, in ROM
  kRomModule,  // executed in place: the ROM bits and the ROM-module bit
};

class SampleContext {
 public:
  SampleContext(std::filesystem::path image_dir, int scale);

  int Scale() const { return scale_; }
  ce::Registry& Reg() { return registry_; }
  Json& Device() { return device_; }
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  void Fail(std::string message);

  // Files under fs/, by device path ("\Windows\x.dll"). Folders on the way
  // are made. The last-write time is `modified`; `created` goes into the
  // attribute table when it differs.
  void WriteFile(std::wstring_view device_path, const std::vector<std::uint8_t>& bytes,
                 const Stamp& modified, Storage storage = Storage::kRam);
  void WriteFile(std::wstring_view device_path, const std::vector<std::uint8_t>& bytes,
                 const Stamp& modified, Storage storage, const Stamp& created);
  void WriteText(std::wstring_view device_path, std::string_view text, const Stamp& modified,
                 Storage storage = Storage::kRam);
  void MakeFolder(std::wstring_view device_path);
  // Attribute names for the table (e.g. {"system"}), replacing any set before.
  void SetAttributes(std::wstring_view device_path, const std::vector<std::string>& names);
  bool Exists(std::wstring_view device_path) const;
  // Size of a file written so far, 0 when none.
  std::uint32_t SizeOf(std::wstring_view device_path) const;

  // Registry shorthands on HKLM/HKCU/HKCR paths; a failure is recorded.
  ce::RegKey Key(ce::RootKey root, std::wstring_view path);
  void Sz(const ce::RegKey& key, std::wstring_view name, std::wstring_view text);
  void ExpandSz(const ce::RegKey& key, std::wstring_view name, std::wstring_view text);
  void Dword(const ce::RegKey& key, std::wstring_view name, std::uint32_t value);
  void Multi(const ce::RegKey& key, std::wstring_view name, const std::vector<std::wstring>& items);
  void Binary(const ce::RegKey& key, std::wstring_view name, const std::vector<std::uint8_t>& data);

  // Writes registry.reg and device.json, then fixes every folder's time.
  void Finish();

 private:
  std::filesystem::path HostPathOf(std::wstring_view device_path) const;
  void Check(long result, std::wstring_view what);

  std::filesystem::path dir_;
  int scale_;
  ce::Registry registry_;
  Json device_;
  Json files_ = Json::object();
  std::map<std::wstring, std::uint32_t, ce::NoCaseLess> sizes_;
  std::string error_;
};

}  // namespace kvgen::sample
