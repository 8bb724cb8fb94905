/*
 * Works out what a device is from its active key and the driver key that one points to.
 * OpenActiveDriver opens the pair, and ClassifyDevice takes the driver's prefix, and for serial
 * devices its type number, to choose an image and a label. A missing driver key is an ordinary
 * case throughout: its texts read as empty and the device falls into the "other" class.
 */
#include "devviewer/device_classify.h"

#include "devviewer/icon_order.h"
#include "devviewer/quorra_strings.h"

namespace quorra {

namespace {

struct NameAndImage {
  int nameId;  // 0: the label uses the driver's "Dll" value instead
  int image;
};

// The device type matters for COM alone. A COM driver without one is an unknown serial device, not
// type 0, which is why the value stays optional.
NameAndImage DefaultNameAndImage(const std::wstring& prefix, std::optional<ce::DWORD> deviceType) {
  if (prefix == L"SIP") return {ids::kStandardInputPanel, img::kInputPanel};
  if (prefix == L"COM") {
    if (!deviceType) return {ids::kUnknownSerialDevice, img::kOtherDevice};
    switch (*deviceType) {
      case 0:
        return {ids::kSerialPort, img::kSerialPort};
      case 3:
        return {ids::kStandardModem, img::kModem};
      case 6:
        return {ids::kStandardInfrared, img::kInfrared};
      default:
        return {ids::kUnknownSerialDevice, img::kOtherDevice};
    }
  }
  if (prefix == L"WAV") return {ids::kWaveAudioDevice, img::kWaveAudio};
  if (prefix == L"ACM") return {0, img::kAudioCodec};
  if (prefix == L"WAM") return {ids::kWaveApiManager, img::kWaveApiManager};
  if (prefix == L"DSK") return {ids::kStandardDiskDrive, img::kDisk};
  if (prefix == L"ADP") return {ids::kScsiDiskDrive, img::kDisk};
  if (prefix == L"NDS") return {ids::kNetworkAdapter, img::kNetworkAdapter};
  return {ids::kOtherDevice, img::kOtherDevice};
}

}  // namespace

std::wstring ReadText(const ce::Registry& reg, const ce::RegKey& key, std::wstring_view name) {
  if (!key) return {};
  return reg.QueryString(key, name, kValueBufferBytes).value_or(std::wstring());
}

DeviceClass ClassifyDevice(const ce::Registry& reg, const ce::RegKey& active,
                           const ce::RegKey& driver) {
  DeviceClass out;
  out.prefix = ReadText(reg, driver, L"Prefix");
  if (driver) out.deviceType = reg.QueryDword(driver, L"DeviceType");
  NameAndImage kind = DefaultNameAndImage(out.prefix, out.deviceType);
  out.image = kind.image;

  std::wstring first;
  if (kind.nameId == 0) {
    first = ReadText(reg, driver, L"Dll");
  } else {
    // The driver's own FriendlyName comes before the class's stock text. A FriendlyName "Foo" with
    // the active name "COM1:" gives "Foo (COM1:)".
    auto friendly =
        driver ? reg.QueryString(driver, L"FriendlyName", kValueBufferBytes) : std::nullopt;
    first = friendly ? *friendly : LoadQuorraString(kind.nameId);
  }
  out.label = first + L" (" + ReadText(reg, active, L"Name") + L")";
  return out;
}

int DeviceNumberFromName(std::wstring_view name) {
  // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below cannot
  // overflow. "05" gives 5 and "123" gives 123.
  if (name.size() < 2 || name.size() > 9) return kGroupData;
  int value = 0;
  for (wchar_t ch : name) {
    if (ch < L'0' || ch > L'9') return kGroupData;
    value = value * 10 + (ch - L'0');
  }
  // "5" or "007" would not be the key "%02u" names for the number.
  if (name.size() > 2 && name.front() == L'0') return kGroupData;
  return value;
}

bool OpenActiveDriver(const ce::Registry& reg, std::wstring_view subkeyName, ActiveDriver& out) {
  // Cleared first, so an `out` used before carries no old keys or path into a false return.
  out = ActiveDriver{};
  out.subkeyName = subkeyName;
  std::wstring path = L"Drivers\\Active\\";
  path += subkeyName;
  if (reg.OpenKey(ce::RootKey::LocalMachine, path, out.active) != ce::ERROR_SUCCESS) return false;
  out.keyPath = ReadText(reg, out.active, L"Key");
  // A driver key that does not open still counts as success: `driver` ends up closed while
  // `keyPath` keeps its text. Callers must test `driver` themselves.
  if (!out.keyPath.empty() &&
      reg.OpenKey(ce::RootKey::LocalMachine, out.keyPath, out.driver) != ce::ERROR_SUCCESS) {
    out.driver.Close();
  }
  return true;
}

}  // namespace quorra
