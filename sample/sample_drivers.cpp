/*
 * Turns a table of drivers into registry keys, all written through the caller's SampleContext.
 * Each row gives a numbered entry under Drivers\Active and, where the row allows it, a driver key
 * filled with the row's values. WriteDrivers first writes the rows under their own numbers, then
 * writes the usable rows again for every scale step above 1, with fresh numbers and suffixed key
 * paths. The external modem keys come last and do not depend on the scale.
 */
#include "sample/sample_drivers.h"

#include <cstdio>
#include <initializer_list>

namespace kvgen::sample {
namespace {

using ce::RootKey;

// One value of a driver key.
struct Value {
  // The kind decides which payload field WriteValue reads: text for kSz and kMulti, number for
  // kDword and kBinary. The other field is ignored.
  enum Kind { kSz, kDword, kMulti, kBinary } kind;
  const wchar_t* name;
  const wchar_t* text = nullptr;  // kSz; kMulti items separated by '|'
  std::uint32_t number = 0;       // kDword; kBinary: byte count of a counting pattern
};
// These helpers fill Value by position, so its fields must keep the order kind, name, text,
// number. Swapping name and text would still compile, yet write the data as the value name.
Value Sz(const wchar_t* name, const wchar_t* text) { return {Value::kSz, name, text, 0}; }
Value Dw(const wchar_t* name, std::uint32_t n) { return {Value::kDword, name, nullptr, n}; }
Value Multi(const wchar_t* name, const wchar_t* items) { return {Value::kMulti, name, items, 0}; }
// Carries only a length; WriteValue makes up the bytes. Bin(L"DevConfig", 20) therefore stores 20
// in number and leaves text null.
Value Bin(const wchar_t* name, std::uint32_t bytes) {
  return {Value::kBinary, name, nullptr, bytes};
}

const wchar_t* const kStreamClass = L"{A32942B7-920C-486b-B0E6-92A702A99B35}";
// Shared by rows 14 and 15 so that both disks carry the same IClass text. The disks in rows 37 and
// 40 have no IClass value.
const wchar_t* const kBlockClass = L"{A4E7EDDA-E575-4252-9D6B-4195D48BB865}";
const wchar_t* const kNdisClass = L"{B7E9A8E0-4D4B-4f9f-9C7A-C1F8D3E2A045}";

struct Driver {
  // Also feeds the "Hnd" value. Numbers must be unique, or two rows would write into the same
  // active key.
  int number;             // the subkey name under Drivers\Active, "%02d"
  // A row with nullptr here gets neither a driver key nor any scaled copies, whatever driver_key
  // says.
  const wchar_t* key;     // value "Key"; nullptr: the active key has none
  const wchar_t* name;    // value "Name"; nullptr: none
  const wchar_t* pnp_id;  // value "PnpId"; nullptr: none
  // Zero counts as a real socket and is written; only negative numbers leave the value out.
  int socket;             // value "Sckt"; -1: none
  // With false the active entry still gets its "Key" text, but WriteDriver does not create that
  // key and the values are not used.
  bool driver_key;        // false: "Key" names a key that does not exist
  // An initializer_list does not own its elements. In kDrivers the arrays behind the lists live as
  // long as the table, because each list is initialised in place. A Driver made in a function and
  // returned by value would refer to an array that is gone.
  std::initializer_list<Value> values;
};

// The rows must end with the highest number, since WriteDrivers continues counting from the last
// row. The helper functions are not constexpr, so the table may be filled at program start; do not
// call WriteDrivers from a static initialiser in another source file.
const Driver kDrivers[] = {
    {1,
     L"Drivers\\BuiltIn\\Serial",
     L"COM1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"serial.dll"), Sz(L"Prefix", L"COM"), Dw(L"Index", 1), Dw(L"DeviceType", 0),
      Sz(L"FriendlyName", L"Serial Cable"), Dw(L"Order", 0), Dw(L"IRQ", 22), Dw(L"SysIntr", 27),
      Dw(L"IoBase", 0x40100000), Dw(L"IoLen", 0x24), Dw(L"DeviceArrayIndex", 0),
      Dw(L"Priority256", 100), Multi(L"IClass", kStreamClass)}},
    {2,
     L"Drivers\\BuiltIn\\IrDA",
     L"COM2:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"serial.dll"), Sz(L"Prefix", L"COM"), Dw(L"Index", 2), Dw(L"DeviceType", 6),
      Dw(L"Order", 1), Dw(L"IRQ", 21), Dw(L"SysIntr", 26), Dw(L"IoBase", 0x40700000),
      Dw(L"IoLen", 0x24), Dw(L"DeviceArrayIndex", 2)}},
    {3,
     L"Drivers\\BuiltIn\\IrCOMM",
     L"COM3:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"ircomm.dll"), Sz(L"Prefix", L"COM"), Dw(L"Index", 3), Dw(L"Order", 2),
      Sz(L"FriendlyName", L"Infrared Port")}},
    {4,
     L"Drivers\\BuiltIn\\Modem",
     L"COM5:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"serial.dll"), Sz(L"Prefix", L"COM"), Dw(L"Index", 5), Dw(L"DeviceType", 3),
      Sz(L"Tsp", L"unimodem.dll"), Dw(L"Order", 3), Bin(L"DevConfig", 20)}},
    {5,
     L"Drivers\\BuiltIn\\WaveDev",
     L"WAV1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"wavedev.dll"), Sz(L"Prefix", L"WAV"), Dw(L"Index", 1), Dw(L"Order", 5),
      Dw(L"IRQ", 14), Dw(L"SysIntr", 19), Dw(L"IoBase", 0x40400000), Dw(L"IoLen", 0x100),
      Multi(L"IClass", L"{37168569-61C4-45fd-BD54-9442C7DBA46F}")}},
    {6,
     L"Drivers\\BuiltIn\\WAPIMAN",
     L"WAM1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"waveapi.dll"), Sz(L"Prefix", L"WAM"), Dw(L"Index", 1), Dw(L"Order", 6)}},
    {7,
     L"Drivers\\BuiltIn\\ACM\\GSM610",
     L"ACM1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"gsm610.dll"), Sz(L"Prefix", L"ACM"), Dw(L"Index", 1), Dw(L"Order", 7)}},
    {8,
     L"Drivers\\BuiltIn\\ACM\\IMAADPCM",
     L"ACM2:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"imaadpcm.dll"), Sz(L"Prefix", L"ACM"), Dw(L"Index", 2),
      Sz(L"FriendlyName", L"IMA ADPCM Codec"), Dw(L"Order", 7)}},
    {9,
     L"Drivers\\BuiltIn\\SIP",
     L"SIP1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"sipdrv.dll"), Sz(L"Prefix", L"SIP"), Dw(L"Index", 1), Dw(L"Order", 8)}},
    {10,
     L"Drivers\\BuiltIn\\NDIS",
     L"NDS0:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"ndis.dll"), Sz(L"Prefix", L"NDS"), Dw(L"Index", 0), Dw(L"Order", 9),
      Multi(L"IClass", kNdisClass)}},
    {11,
     L"Drivers\\BuiltIn\\ACX100",
     L"NDS1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"acx100.dll"), Sz(L"Prefix", L"NDS"), Dw(L"Index", 1),
      Sz(L"FriendlyName", L"802.11b Wireless LAN Adapter"), Sz(L"Miniport", L"TIACXWLN"),
      Dw(L"IRQ", 9), Dw(L"SysIntr", 29), Dw(L"MemBase", 0x0C000000), Dw(L"MemLen", 0x20000)}},
    {12,
     L"Drivers\\PCMCIA\\NE2000",
     L"NDS2:",
     L"Fabrikam-EtherCF-10BaseT-6C1A",
     1,
     true,
     {Sz(L"Dll", L"ne2000.dll"), Sz(L"Prefix", L"NDS"), Dw(L"Index", 2), Dw(L"IRQ", 35),
      Dw(L"IoBaseAddress", 0x300), Dw(L"IoLen", 0x20), Dw(L"Transceiver", 3)}},
    {13,
     L"Drivers\\USB\\ClientDrivers\\ATMELWLAN",
     L"ATL1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"atmelwlan.dll"), Sz(L"Prefix", L"ATL"), Dw(L"Index", 1)}},
    {14,
     L"Drivers\\SDCARD\\ClientDrivers\\Class\\SDMemory_Class",
     L"DSK1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"sdmemory.dll"), Sz(L"Prefix", L"DSK"), Sz(L"FSD", L"fatfsd.dll"),
      Sz(L"FriendlyName", L"SD Memory Card"), Dw(L"Index", 1), Sz(L"Profile", L"SDMemory"),
      Multi(L"IClass", kBlockClass)}},
    {15,
     L"Drivers\\BuiltIn\\PSMDisk",
     L"DSK2:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"psm.dll"), Sz(L"Prefix", L"DSK"), Dw(L"Index", 2),
      Sz(L"Profile", L"iPAQFileStore"), Multi(L"IClass", kBlockClass)}},
    {16,
     L"Drivers\\BuiltIn\\PSM",
     L"PSM1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"psm.dll"), Sz(L"Prefix", L"PSM"), Dw(L"Index", 1), Dw(L"Order", 10)}},
    {17,
     L"Drivers\\BuiltIn\\Backlight",
     L"BKL1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"backlight.dll"), Sz(L"Prefix", L"BKL"), Dw(L"Index", 1),
      Dw(L"BrightnessLevels", 5)}},
    {18,
     L"Drivers\\BuiltIn\\Battery",
     L"BAT1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"battdrvr.dll"), Sz(L"Prefix", L"BAT"), Dw(L"Index", 1),
      Dw(L"Priority256", 248)}},
    {19,
     L"Drivers\\BuiltIn\\OHCI",
     L"HCD1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"ohci2.dll"), Sz(L"Prefix", L"HCD"), Dw(L"Index", 1), Dw(L"IRQ", 3),
      Dw(L"SysIntr", 11), Dw(L"MemBase", 0x4C000000), Dw(L"MemLen", 0x1000)}},
    {20,
     L"Drivers\\BuiltIn\\SDBusDriver",
     L"SDC1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"sdbus.dll"), Sz(L"Prefix", L"SDC"), Dw(L"Index", 1), Dw(L"IRQ", 23),
      Dw(L"ThreadPriority", 100)}},
    {21,
     L"Drivers\\BuiltIn\\NDISUIO",
     L"UIO1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"ndisuio.dll"), Sz(L"Prefix", L"UIO"), Dw(L"Index", 1)}},
    {22,
     L"Drivers\\BuiltIn\\ZeroConfig",
     L"ZCF1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"zcfgsvc.dll"), Sz(L"Prefix", L"ZCF"), Dw(L"Index", 1), Dw(L"Order", 12)}},
    {23,
     L"Drivers\\BuiltIn\\Ethman",
     L"ETM1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"ethman.dll"), Sz(L"Prefix", L"ETM"), Dw(L"Index", 1)}},
    // Filed by their DLL: no prefix, and the first without a device name.
    {24,
     L"Drivers\\BuiltIn\\PCMCIA",
     nullptr,
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"pcmcia.dll"), Dw(L"Order", 1), Dw(L"IRQ", 40), Dw(L"PollInterval", 1000)}},
    {25,
     L"Drivers\\BuiltIn",
     nullptr,
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"RegEnum.dll"), Dw(L"Order", 0)}},
    {26,
     L"Drivers\\BuiltIn\\TAPI",
     L"TAP0:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"tapi.dll"), Dw(L"Order", 4)}},
    {27,
     L"Drivers\\BuiltIn\\BTCSR",
     L"BTC1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"btcsr.dll"), Sz(L"Prefix", L"BTC"), Dw(L"Index", 1),
      Sz(L"FriendlyName", L"Bluetooth HCI Transport"), Dw(L"BaudRate", 921600),
      Sz(L"ComPort", L"COM4:")}},
    {28,
     L"Drivers\\BuiltIn\\BTPAN",
     L"BTP1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"btpan.dll"), Sz(L"Prefix", L"BTP"), Dw(L"Index", 1)}},
    // A serial port whose prefix is written in lower case.
    {29,
     L"Drivers\\BuiltIn\\BtVirtualCOM",
     L"COM8:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"btcomm.dll"), Sz(L"Prefix", L"com"), Dw(L"Index", 8),
      Sz(L"FriendlyName", L"Bluetooth Serial Port")}},
    // Drivers no class table knows.
    {30,
     L"Drivers\\BuiltIn\\GPIO",
     L"GIO1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"hpgpio.dll"), Sz(L"Prefix", L"GIO"), Dw(L"Index", 1),
      Dw(L"IoBase", 0x40E00000)}},
    {31,
     L"Drivers\\BuiltIn\\Keypad",
     L"KPD1:",
     nullptr,
     -1,
     true,
     {Sz(L"FriendlyName", L"Navigation Keypad"), Dw(L"IRQ", 1), Dw(L"RepeatDelay", 500)}},
    // Its key was removed by an uninstaller while the driver stayed loaded.
    {32, L"Drivers\\BuiltIn\\CameraSleeve", L"CAM1:", nullptr, -1, false, {}},
    // An active entry without a "Key" value.
    {33, nullptr, L"XXX1:", nullptr, -1, false, {}},
    {34,
     L"Drivers\\USB\\ClientDrivers\\Modem",
     L"COM6:",
     L"USB\\VID_0BDB&PID_1900",
     -1,
     true,
     {Sz(L"Dll", L"serial.dll"), Sz(L"Prefix", L"COM"), Dw(L"Index", 6), Dw(L"DeviceType", 3),
      Sz(L"Tsp", L"unimodem.dll")}},
    {35,
     L"Drivers\\BuiltIn\\IrSIR",
     L"INF1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"irdastk.dll"), Sz(L"Prefix", L"INF"), Dw(L"Index", 1),
      Sz(L"FriendlyName", L"Serial Infrared Transceiver"), Dw(L"Port", 2)}},
    {36,
     L"Drivers\\BuiltIn\\BTModem",
     L"MOD1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"btcomm.dll"), Sz(L"Prefix", L"MOD"), Dw(L"Index", 1),
      Sz(L"FriendlyName", L"Bluetooth Dial-up Modem"), Sz(L"Tsp", L"unimodem.dll")}},
    // A microdrive in the disk class the stand-alone viewer calls "ADP".
    {37,
     L"Drivers\\BuiltIn\\MicroDrive",
     L"DSK3:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"atadisk.dll"), Sz(L"Prefix", L"ADP"), Sz(L"FSD", L"fatfsd.dll"), Dw(L"Index", 3),
      Dw(L"IRQ", 12)}},
    // A second wave device whose name sorts before the codec subclass.
    {38,
     L"Drivers\\BuiltIn\\AC97",
     L"WAV2:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"wavedev.dll"), Sz(L"Prefix", L"WAV"), Dw(L"Index", 2),
      Sz(L"FriendlyName", L"AC'97 Audio & Touch Codec"), Dw(L"IRQ", 24), Dw(L"Order", 5)}},
    {39,
     L"Drivers\\BuiltIn\\BTStack",
     L"BTS1:",
     nullptr,
     -1,
     true,
     {Sz(L"Dll", L"btcsr.dll"), Sz(L"Prefix", L"BTS"), Dw(L"Index", 1), Dw(L"Order", 20)}},
    // A disk with a file system and no driver library of its own.
    {40,
     L"Drivers\\BuiltIn\\RAMDisk",
     L"DSK4:",
     nullptr,
     -1,
     true,
     {Sz(L"Prefix", L"DSK"), Sz(L"FSD", L"fatfsd.dll"), Sz(L"FriendlyName", L"RAM Disk"),
      Dw(L"Index", 4), Dw(L"Size", 0x00100000)}},
    // Neither a device name nor a class anybody knows.
    {41,
     L"Drivers\\BuiltIn\\TouchCal",
     nullptr,
     nullptr,
     -1,
     true,
     {Sz(L"Prefix", L"TCH"), Dw(L"Order", 30), Bin(L"Calibration", 12)}},
};

// Pads to at least two digits and does not cut longer numbers: 7 gives "07" and 123 gives "123".
// Serves both the active key names and the suffix of copied driver keys.
std::wstring Number(int n) {
  wchar_t buf[16];
  std::swprintf(buf, 16, L"%02d", n);
  return buf;
}

void WriteValue(SampleContext& ctx, const ce::RegKey& key, const Value& v) {
  switch (v.kind) {
    case Value::kSz:
      ctx.Sz(key, v.name, v.text);
      break;
    case Value::kDword:
      ctx.Dword(key, v.name, v.number);
      break;
    case Value::kMulti: {
      // Starts with one empty item, so n separators give n + 1 items: "A|B" becomes "A" and "B",
      // while a text without a separator stays whole. An empty text gives one empty item, and so
      // does a trailing separator. The text must not be null, as the loop reads it at once.
      std::vector<std::wstring> items(1);
      for (const wchar_t* p = v.text; *p; ++p) {
        if (*p == L'|') {
          items.emplace_back();
        } else {
          items.back() += *p;
        }
      }
      ctx.Multi(key, v.name, items);
      break;
    }
    case Value::kBinary: {
      // The bytes depend only on their position, so repeated runs produce the same data. They
      // begin 0x10, 0x17, 0x1E; a 20-byte value ends with 0x10 + 19 * 7 = 0x95. From index 35 on
      // the sum passes 255 and the cast keeps its low eight bits.
      std::vector<std::uint8_t> bytes(v.number);
      for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(0x10 + i * 7);
      ctx.Binary(key, v.name, bytes);
      break;
    }
  }
}

// `number` is the active entry; `key_path` the driver key it names.
void WriteDriver(SampleContext& ctx, const Driver& d, int number, const std::wstring& key_path) {
  // Uses the number passed in, not d.number, because a scaled copy reuses the row under a new
  // number. Number 7 opens Drivers\Active\07.
  const ce::RegKey active = ctx.Key(RootKey::LocalMachine, L"Drivers\\Active\\" + Number(number));
  // Here d.key only tells whether the value exists. The text comes from key_path, so a copy names
  // its own driver key and not the original's.
  if (d.key) ctx.Sz(active, L"Key", key_path);
  // Copies keep the row's name, so at a scale of 2 two active entries are called "COM1:".
  if (d.name) ctx.Sz(active, L"Name", d.name);
  // The step of 0x1A0 gives each entry its own handle: number 1 gets 0x000901A0 and number 41 gets
  // 0x000942A0.
  ctx.Dword(active, L"Hnd", 0x00090000u + static_cast<std::uint32_t>(number) * 0x1A0u);
  ctx.Dword(active, L"ClientInfo", 0);
  if (d.pnp_id) ctx.Sz(active, L"PnpId", d.pnp_id);
  if (d.socket >= 0) ctx.Dword(active, L"Sckt", static_cast<std::uint32_t>(d.socket));
  // Rows 32 and 33 stop here with a finished active entry. The test also keeps the empty key_path
  // of a row without a key from being opened as a driver key.
  if (!d.key || !d.driver_key) return;
  const ce::RegKey driver = ctx.Key(RootKey::LocalMachine, key_path);
  for (const Value& v : d.values) WriteValue(ctx, driver, v);
}

void WriteExtModems(SampleContext& ctx) {
  // The ports tie these modems to rows of the table: COM1: is the name of row 1 and COM3: that of
  // row 3.
  const ce::RegKey hayes = ctx.Key(RootKey::LocalMachine, L"ExtModems\\Hayes_Compatible");
  ctx.Sz(hayes, L"FriendlyName", L"Hayes Compatible on COM1:");
  ctx.Sz(hayes, L"Port", L"COM1:");
  ctx.Dword(hayes, L"DeviceType", 1);
  ctx.Sz(hayes, L"Tsp", L"unimodem.dll");
  // Made by a dialler that never named it.
  const ce::RegKey infrared = ctx.Key(RootKey::LocalMachine, L"ExtModems\\IrDialUp");
  ctx.Sz(infrared, L"Port", L"COM3:");
  ctx.Dword(infrared, L"DeviceType", 2);
}

}  // namespace

void WriteDrivers(SampleContext& ctx) {
  int last = 0;
  for (const Driver& d : kDrivers) {
    // The empty string stands in for a null key because a std::wstring must not be built from a
    // null pointer. WriteDriver does not use it, as it tests d.key itself.
    WriteDriver(ctx, d, d.number, d.key ? d.key : L"");
    // Keeps the number of the latest row, not the largest one seen. With the table ending at 41,
    // copies start at 42.
    last = d.number;
  }
  // Further instances for benchmarks, each with a driver key of its own.
  int next = last + 1;
  // Counts from 2 because the first pass is copy 1; a scale of 1 adds nothing. Each round adds 39
  // entries, the 41 rows less rows 32 and 33, so a scale of 3 uses numbers 42 to 80 and then 81 to
  // 119.
  for (int copy = 2; copy <= ctx.Scale(); ++copy) {
    for (const Driver& d : kDrivers) {
      // Skipping before next++ runs keeps the numbers of the copies free of gaps.
      if (!d.key || !d.driver_key) continue;
      // The suffix makes a sibling of the original key: copy 2 of row 1 goes to
      // Drivers\BuiltIn\Serial_02. Without it each copy would write into the original's driver
      // key.
      WriteDriver(ctx, d, next++, std::wstring(d.key) + L"_" + Number(copy));
    }
  }
  WriteExtModems(ctx);
}

}  // namespace kvgen::sample
