// Classification of one active driver from its registry keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace quorra {

// Values are read as the device program reads them: into 260-byte buffers,
// so a longer string counts as absent.
inline constexpr ce::DWORD kValueBufferBytes = 260;

inline constexpr int kGroupData = 999;
inline constexpr int kExternalModemData = 101;

struct DeviceClass {
  std::wstring label;                   // "FRIENDLY (NAME)"
  int image = 0;                        // index into the tree's image list
  std::wstring prefix;                  // driver key's "Prefix", empty without one
  std::optional<ce::DWORD> deviceType;  // driver key's "DeviceType"
};

// `driver` may be closed (no driver key).
DeviceClass ClassifyDevice(const ce::Registry& reg, const ce::RegKey& active,
                           const ce::RegKey& driver);

// A string value read through a 260-byte buffer; empty when absent.
std::wstring ReadText(const ce::Registry& reg, const ce::RegKey& key, std::wstring_view name);

// The device number of an active-driver subkey ("01" -> 1). Names that are
// not a plain two-or-more digit number (as "%02u" writes it) get
// kGroupData, so Properties refuses them rather than opening another
// device's key.
int DeviceNumberFromName(std::wstring_view name);

// One active driver with its keys open, as every view and the properties
// dialog read it.
struct ActiveDriver {
  std::wstring subkeyName;
  ce::RegKey active;
  ce::RegKey driver;     // closed when "Key" is absent or does not open
  std::wstring keyPath;  // the "Key" value
};

// Opens "Drivers\Active\<name>" and the driver key it names; false when the
// active key does not open.
bool OpenActiveDriver(const ce::Registry& reg, std::wstring_view subkeyName, ActiveDriver& out);

}  // namespace quorra
