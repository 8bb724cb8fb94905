/*
 * Fills the device document of the SampleContext with what the sample device reports about itself:
 * hardware and system figures, running processes with their modules and windows, and storage cards
 * and databases. The figures are mostly literals; the process list is computed from a table, with
 * module sizes taken from the files written so far. WriteProcesses therefore has to run after the
 * program files are in, or their modules get size 0. The public functions set separate top-level
 * members, whose order in the document follows the order of the calls, and the context's Finish
 * saves them.
 */
#include "sample/sample_device_json.h"

#include <cctype>
#include <cstdio>
#include <map>

#include "sample/sample_programs.h"

namespace kvgen::sample {
namespace {

// Ids and addresses go into the document as text with eight digits, so 0x00060010 keeps its
// leading zeros. JSON numbers could not keep the base or the padding.
std::string Hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// A window of a process. ProcessJson writes the two flags only where they differ from a visible
// window that does not close on request.
struct Window {
  const char* title;
  const char* window_class;
  bool visible;
  // Becomes "closes_on_request". It is independent of `visible`: bttray.exe has a visible window
  // with this flag off.
  bool closes;
};

// One row of the process table, filled by position, so the field order is part of the table. The
// last three fields have defaults and most rows stop before them; a row that needs module_id must
// spell out can_open and self as well, as shell32.exe does with true, false, 0x0A3E0021.
struct Process {
  std::uint32_t id;
  const char* exe;  // as the snapshot names it
  const wchar_t* path;
  std::uint32_t threads;
  std::int32_t priority;
  // Id of another row, or 0 for NK.EXE at the top of the tree.
  std::uint32_t parent;
  // Set for the names in IsKernelProcess and also for services.exe, so it cannot replace that
  // test: services.exe is protected yet still copied at higher scales.
  bool is_protected;
  std::vector<const wchar_t*> modules;  // device paths; a bare name comes without a folder
  std::vector<Window> windows;
  bool can_open = true;
  // Marks korvane.exe alone. WriteProcesses makes no copies of it, so the list has one such entry
  // at any scale.
  bool self = false;
  // 0 means the member is left out of the document.
  std::uint32_t module_id = 0;
};

// These ids have names because other rows give them as their parent. Changing one here keeps the
// tree whole, while a literal in a row would leave its children pointing at nothing.
constexpr std::uint32_t kNk = 0x0FFFD002;
constexpr std::uint32_t kDevice = 0x2FFD8A02;
constexpr std::uint32_t kShell = 0x4FFA3E62;

// Row order is significant: heap ids are handed out in this order, libraries get their addresses
// at first mention, and the row number enters the ids of the copies. Inserting a row shifts these
// values for the rows after it.
std::vector<Process> Processes() {
  // Listed first in each row that has modules, so it is the first library to receive an address.
  const wchar_t* kCore = L"\\Windows\\coredll.dll";
  return {
      {kNk, "NK.EXE", L"\\Windows\\nk.exe", 7, 3, 0, true, {}, {}},
      {0x0FFA4002,
       "filesys.exe",
       L"\\Windows\\filesys.exe",
       9,
       1,
       kNk,
       true,
       {kCore, L"\\Windows\\fatfsd.dll"},
       {}},
      {kDevice,
       "device.exe",
       L"\\Windows\\device.exe",
       28,
       251,
       kNk,
       true,
       {kCore,
        L"\\Windows\\regenum.dll",
        L"\\Windows\\pcmcia.dll",
        L"\\Windows\\serial.dll",
        L"\\Windows\\ircomm.dll",
        L"\\Windows\\irdastk.dll",
        L"\\Windows\\wavedev.dll",
        L"\\Windows\\waveapi.dll",
        L"\\Windows\\gsm610.dll",
        L"\\Windows\\imaadpcm.dll",
        L"\\Windows\\sipdrv.dll",
        L"\\Windows\\ndis.dll",
        L"\\Windows\\acx100.dll",
        L"\\Windows\\ne2000.dll",
        L"\\Windows\\ndisuio.dll",
        L"\\Windows\\ethman.dll",
        L"\\Windows\\zcfgsvc.dll",
        L"\\Windows\\sdbus.dll",
        L"\\Windows\\sdmemory.dll",
        L"\\Windows\\ohci2.dll",
        L"\\Windows\\backlight.dll",
        L"\\Windows\\battdrvr.dll",
        L"\\Windows\\psm.dll",
        L"\\Windows\\hpgpio.dll",
        L"\\Windows\\btcsr.dll",
        L"\\Windows\\btpan.dll",
        L"\\Windows\\btcomm.dll",
        L"\\Windows\\tapi.dll",
        L"\\Windows\\unimodem.dll",
        L"\\Windows\\atadisk.dll"},
       {}},
      {0x2FF5B6E2,
       "gwes.exe",
       L"\\Windows\\gwes.exe",
       12,
       249,
       kNk,
       true,
       {kCore, L"\\Windows\\sipdrv.dll"},
       {{"", "GWES_Hidden", false, false}}},
      // Not critical by name, but the system refuses to end it.
      {0x6FF1F29A,
       "services.exe",
       L"\\Windows\\services.exe",
       6,
       251,
       kDevice,
       true,
       {kCore, L"\\Windows\\ws2.dll", L"\\Windows\\winsock.dll"},
       {}},
      {kShell,
       "shell32.exe",
       L"\\Windows\\shell32.exe",
       9,
       251,
       kNk,
       false,
       {kCore, L"\\Windows\\aygshell.dll", L"\\Windows\\commctrl.dll", L"\\Windows\\ceshell.dll",
        L"\\Windows\\ole32.dll", L"\\Windows\\oleaut32.dll", L"\\Windows\\note_prj.dll"},
       {{"Desktop", "DesktopExplorerWindow", true, false}},
       true,
       false,
       0x0A3E0021},
      {0x8FEA2E2A,
       "connmgr.exe",
       L"\\Windows\\connmgr.exe",
       5,
       251,
       kShell,
       false,
       {kCore, L"\\Windows\\ws2.dll", L"\\Windows\\iphlpapi.dll"},
       {{"Connection Manager", "ConnMgr", false, false}}},
      {0x8FE3B5F6,
       "repllog.exe",
       L"\\Windows\\repllog.exe",
       3,
       251,
       kShell,
       false,
       {kCore, L"\\Windows\\ws2.dll", L"\\Windows\\aygshell.dll"},
       {{"ActiveSync", "repllog", false, false}}},
      {0x8FDF1C12,
       "rapiclnt.exe",
       L"\\Windows\\rapiclnt.exe",
       2,
       251,
       kShell,
       false,
       {kCore, L"\\Windows\\ws2.dll"},
       {}},
      // A module the snapshot gives without a path.
      {0xAFD6E01A,
       "srvtrust.exe",
       L"\\Windows\\srvtrust.exe",
       2,
       251,
       kShell,
       false,
       {kCore, L"toolhelp.dll"},
       {}},
      {0xAFD2C7F2,
       "udp2tcp.exe",
       L"\\Windows\\udp2tcp.exe",
       1,
       251,
       kShell,
       false,
       {kCore},
       {},
       false},
      {0xCFCE8A56,
       "poutlook.exe",
       L"\\Windows\\poutlook.exe",
       4,
       251,
       kShell,
       false,
       {kCore, L"\\Windows\\aygshell.dll", L"\\Windows\\pimstore.dll", L"\\Windows\\cemapi.dll"},
       {{"Pocket Outlook", "POutlookMain", false, false}}},
      {0xCFC9F04E,
       "tmail.exe",
       L"\\Windows\\tmail.exe",
       3,
       251,
       kShell,
       false,
       {kCore, L"\\Windows\\aygshell.dll", L"\\Windows\\cemapi.dll", L"\\Windows\\htmlview.dll"},
       {{"Inbox", "Inbox.MainWnd", true, true}}},
      {0xCFC4B2D6,
       "calendar.exe",
       L"\\Windows\\calendar.exe",
       2,
       251,
       kShell,
       false,
       {kCore, L"\\Windows\\aygshell.dll", L"\\Windows\\pimstore.dll"},
       {{"Calendar", "Calendar", true, true}}},
      {0xEFBF0B8A,
       "iexplore.exe",
       L"\\Windows\\iexplore.exe",
       5,
       251,
       kShell,
       false,
       {kCore, L"\\Windows\\aygshell.dll", L"\\Windows\\htmlview.dll", L"\\Windows\\mshtml.dll",
        L"\\Windows\\jscript.dll", L"\\Windows\\urlmon.dll", L"\\Windows\\wininet.dll"},
       {{"Internet Explorer", "IExplore", true, true}}},
      // Two visible windows: the document and the program's own.
      {0xEFBA6D22,
       "pword.exe",
       L"\\Windows\\pword.exe",
       2,
       251,
       kShell,
       false,
       {kCore, L"\\Windows\\aygshell.dll", L"\\Windows\\commdlg.dll"},
       {{"Pocket Word", "PWordMain", true, true}, {"Report - Pocket Word", "PWordDoc", true, true}},
       true,
       false,
       0x0C6D0143},
      // A visible window without a title.
      {0x0FB59C4E,
       "bttray.exe",
       L"\\Windows\\bttray.exe",
       2,
       251,
       kShell,
       false,
       {kCore, L"\\Windows\\aygshell.dll", L"\\Windows\\btcomm.dll"},
       {{"", "BTTrayWnd", true, false}}},
      {0x0FB1A2B6,
       "wlanmgr.exe",
       L"\\Windows\\wlanmgr.exe",
       3,
       251,
       kShell,
       false,
       {kCore, L"\\Windows\\iphlpapi.dll", L"\\Windows\\zcfgsvc.dll"},
       {{"iPAQ Wireless", "WlanMgrWnd", false, false}}},
      {0x2FAC4D3A,
       "wmplayer.exe",
       L"\\Windows\\wmplayer.exe",
       4,
       251,
       kShell,
       false,
       {kCore, L"\\Windows\\aygshell.dll", L"\\Windows\\wmp.dll"},
       {{"Windows Media", "WMP9", true, true}}},
      // Ignores close requests, so ending it asks first.
      {0x2FA7E1C2,
       "backup.exe",
       L"\\Program Files\\Contoso Backup\\backup.exe",
       3,
       251,
       kShell,
       false,
       {kCore, L"\\Program Files\\Contoso Backup\\cbkcore.dll", L"\\Windows\\cbkshare.dll",
        L"\\Windows\\aygshell.dll"},
       {{"Contoso Backup", "CBKMain", true, false}}},
      {0x4FA2AB5E,
       "awmaps.exe",
       L"\\Storage Card\\Program Files\\Maps\\awmaps.exe",
       2,
       251,
       kShell,
       false,
       {kCore, L"\\Storage Card\\Program Files\\Maps\\awmaps.dll",
        L"\\Storage Card\\Program Files\\Maps\\awgps.dll"},
       {{"Trail Maps", "AWMapsWnd", true, true}}},
      {0x4F9D63F6, "clock.exe", L"\\Windows\\clock.exe", 1, 251, kShell, false, {kCore}, {}},
      {0x6F98C0AE,
       "korvane.exe",
       L"\\Program Files\\Korvane\\korvane.exe",
       2,
       251,
       kShell,
       false,
       {kCore, L"\\Windows\\aygshell.dll", L"\\Windows\\commctrl.dll", L"\\Windows\\toolhelp.dll",
        L"\\Windows\\iphlpapi.dll", L"\\Windows\\note_prj.dll"},
       {{"Korvane", "Korvane", true, false}},
       true,
       true},
  };
}

// The processes the system runs once: NK and its servers.
bool IsKernelProcess(const Process& p) {
  std::string exe = p.exe;
  // The table spells NK.EXE in capitals, so the comparison needs one case. The cast to unsigned
  // char is required because tolower is undefined for negative char values.
  for (char& c : exe) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* name : {"nk.exe", "filesys.exe", "device.exe", "gwes.exe"})
    if (exe == name) return true;
  return false;
}

// Where each library is mapped: the same address in every process.
class ModuleBases {
 public:
  // The first request for a path fixes its address, and later ones get the same value whatever
  // size they pass. The order of first requests thus decides the layout.
  std::uint32_t Of(const std::wstring& path, std::uint32_t size) {
    const auto it = bases_.find(path);
    if (it != bases_.end()) return it->second;
    // Addresses are handed out downward in steps of 64 KB, with the size rounded up. A first
    // library of 100000 bytes (0x186A0) takes 0x20000 and lands at 0x03F40000. A size of 0 takes
    // no room, so that library gets the same address as the one placed before it.
    next_ -= (size + 0xFFFFu) & ~0xFFFFu;
    bases_[path] = next_;
    return next_;
  }

 private:
  // Keyed by the exact spelling, case included, so the table has to write a library's path the
  // same way in each row.
  std::map<std::wstring, std::uint32_t> bases_;
  // Upper end of the area: the first library ends here and the following ones lie below it.
  std::uint32_t next_ = 0x03F60000;
};

// The id and heap are parameters because copies reuse the row under other numbers, while `p.id`
// holds only for the original. The parent comes from the row in both cases, so a copied program
// hangs under the original shell32.exe and not under a copy of it. `bases` must be the same object
// for the whole list, or a library would get different addresses in different processes.
Json ProcessJson(SampleContext& ctx, const Process& p, std::uint32_t id, std::uint32_t heap,
                 ModuleBases& bases) {
  Json j = {{"id", Hex(id)},
            {"exe", p.exe},
            {"path", ce::WideToUtf8(p.path)},
            {"threads", p.threads},
            {"parent_id", Hex(p.parent)},
            {"heap_id", Hex(heap)},
            {"base_priority", p.priority}};
  // Optional members appear only when they differ from the usual case, so a missing "protected"
  // reads as false and a missing "can_open" as true.
  if (p.is_protected) j["protected"] = true;
  if (!p.can_open) j["can_open"] = false;
  if (p.self) j["self"] = true;
  if (p.module_id != 0) j["module_id"] = Hex(p.module_id);
  // Starts as an explicit array because a default Json is null: NK.EXE, which has no modules,
  // would otherwise get null instead of an empty list. The windows below need the same.
  Json modules = Json::array();
  for (const wchar_t* module : p.modules) {
    const std::wstring path = module;
    const std::size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos) {
      // A bare name has no folder to report and no file to take a size from, so it gets an empty
      // path and a fixed size. It has no base or usage and takes no room in ModuleBases.
      modules.push_back({{"name", ce::WideToUtf8(path)}, {"path", ""}, {"size", 12288}});
      continue;
    }
    // The snapshot names a module and the folder it was loaded from.
    const std::uint32_t size = ctx.SizeOf(path);
    // "\Windows\ws2.dll" is split into the name "ws2.dll" and the path "\Windows", without a
    // backslash at the end.
    modules.push_back({{"name", ce::WideToUtf8(path.substr(slash + 1))},
                       {"path", ce::WideToUtf8(path.substr(0, slash))},
                       {"base", Hex(bases.Of(path, size))},
                       {"size", size},
                       {"usage", 1}});
  }
  j["modules"] = modules;
  Json windows = Json::array();
  for (const Window& w : p.windows) {
    Json wj = {{"title", w.title}, {"class", w.window_class}};
    if (!w.visible) wj["visible"] = false;
    if (w.closes) wj["closes_on_request"] = true;
    windows.push_back(wj);
  }
  j["windows"] = windows;
  return j;
}

// last_change is a Json and not a string because "clipboard" passes a raw 64-bit number where the
// others pass a time text. sort_orders is expected to be an array, empty for a database without
// any.
Json Database(const char* name, std::uint32_t type, int records, std::uint32_t size,
              const Json& last_change, Json sort_orders) {
  Json db = {{"name", name}};
  // A type of 0 leaves the member out, as for the two DB_notify databases.
  if (type != 0) db["type"] = type;
  db["records"] = records;
  db["size"] = size;
  db["last_change"] = last_change;
  db["sort_orders"] = std::move(sort_orders);
  return db;
}

// The property id is written as text: 0x4013001F holds the number 0x4013 in its upper half and
// type 0x1F, decimal 31, a string, in its lower half.
Json Sort(std::uint32_t property, std::uint32_t flags) {
  return {{"property", Hex(property)}, {"flags", flags}};
}

}  // namespace

// Sets the fixed facts, which depend on neither the scale nor the files written. Each assignment
// replaces a whole top-level member, so a second call changes nothing.
void WriteSystemFacts(SampleContext& ctx) {
  Json& d = ctx.Device();
  d["system"] = {
      {"processor", {{"type", 2577}, {"level", 4}, {"revision", 0}, {"architecture", 5}}},
      {"page_size", 4096},
      {"os_version", {{"major", 4}, {"minor", 20}, {"build", 1081}, {"platform_id", 3}}},
      {"display",
       {{"driver_version", 1},
        {"width", 240},
        {"height", 320},
        {"bits_per_pixel", 16},
        {"palette_size", 0},
        {"width_mm", 53},
        {"height_mm", 71}}},
  };
  // Sizes are in bytes and whole multiples of the page_size above: total_phys is 7117 pages,
  // total_virtual 8192 and store_size 7567. Keep this, and each free figure within its total, when
  // changing one.
  d["memory"] = {{"total_phys", 29151232},    {"avail_phys", 15433728},
                 {"total_page_file", 0},      {"avail_page_file", 0},
                 {"total_virtual", 33554432}, {"avail_virtual", 25427968}};
  d["store"] = {{"store_size", 30994432}, {"free_size", 22306816}};
  // The figures describe one state and should change together: ac_line_status 0 means running
  // without external power, and the negative currents stand for discharge.
  d["power"] = {{"ac_line_status", 0},
                {"battery_flag", 1},
                {"battery_life_percent", 80},
                {"battery_life_time", 13860},
                {"battery_full_life_time", 18000},
                {"backup_battery_flag", 1},
                {"backup_battery_life_percent", 100},
                {"battery_voltage", 3912},
                {"battery_current", -210},
                {"battery_average_current", -198},
                {"battery_average_interval", 5000},
                {"battery_temperature", 286},
                {"backup_battery_voltage", 3100},
                {"battery_chemistry", 4}};
  // Maps a function name to the value it yields, a number or a text. The nullptr becomes a JSON
  // null, so iPAQGetFlashChipType is present without a value, which differs from a name that is
  // not listed.
  d["device_library"] = {{"functions",
                          {{"iPAQGetRomSize", 33554432},
                           {"iPAQGetRomIsFlash", 1},
                           {"iPAQGetFlashManufacturer", "Intel"},
                           {"iPAQGetFlashChipType", nullptr},
                           {"iPAQGetFlashBlockSize", 131072},
                           {"iPAQGetDisplayManufacturer", "Sharp"},
                           {"iPAQGetDisplayType", "3.5\" transflective TFT"},
                           {"iPAQGetManufacturer", "Hewlett-Packard"},
                           {"iPAQGetModelID", "h4150"},
                           {"iPAQGetProcessorType", "Intel PXA255"},
                           {"iPAQGetProcessorRevision", "A0"},
                           {"iPAQGetRomVersion", "1.00.05 ENG"},
                           {"iPAQGetRomDate", "09/11/03"},
                           {"iPAQGetProductID", "FA103A#ABA"},
                           {"iPAQGetProductRevision", "1"},
                           {"iPAQGetSerialNumber", "TWC34401L7"}}}};
  // Full device paths, written with a leading backslash and none at the end.
  d["shell"] = {{"special_folders",
                 {{"personal", "\\My Documents"},
                  {"desktop", "\\Windows\\Desktop"},
                  {"appdata", "\\Windows\\Application Data"},
                  {"fonts", "\\Windows\\Fonts"}}}};
}

// Lists the table rows first and then, from scale 2 on, copies of the ordinary ones. Both loops
// draw on the same heap counter and library addresses.
void WriteProcesses(SampleContext& ctx) {
  const std::vector<Process> table = Processes();
  // One object for originals and copies, so a copied process shows its libraries at the original
  // addresses.
  ModuleBases bases;
  Json list = Json::array();
  // Raised by 0x00020000 per listed process, which keeps heap ids distinct: NK.EXE gets
  // 0x00060010, filesys.exe 0x00080010, and the copies go on where the table ends.
  std::uint32_t heap = 0x00060010;
  for (const Process& p : table) {
    list.push_back(ProcessJson(ctx, p, p.id, heap, bases));
    heap += 0x00020000;
  }
  // More of the ordinary programs for benchmarks: same files, new ids.
  // Their ids come from a range no process of the table uses.
  for (int copy = 2; copy <= ctx.Scale(); ++copy) {
    // Starts anew for each copy and also counts the rows skipped below, so a program has the same
    // row number in each copy.
    std::uint32_t row = 0;
    for (const Process& p : table) {
      ++row;
      // A second kernel server or a second "self" entry would contradict the rest of the list. Of
      // the 23 rows, 18 remain to be copied.
      if (IsKernelProcess(p) || p.self) continue;
      // Copy 2 of services.exe, row 5, gets 0x7E000002 + 0x2000 + 0x50 = 0x7E002052. The row has
      // eight bits below the copy number, so ids stay distinct up to 255 rows, and up to copy 8191
      // they remain below 0x80000000, clear of the table's ids.
      const std::uint32_t id = 0x7E000002u + (static_cast<std::uint32_t>(copy) << 12) + (row << 4);
      list.push_back(ProcessJson(ctx, p, id, heap, bases));
      heap += 0x00020000;
    }
  }
  ctx.Device()["processes"] = list;
}

// Sets the cards and the databases. The latter fall into two groups: those in the object store and
// those in volume files, each volume with a list of its own.
void WriteStorageAndDatabases(SampleContext& ctx) {
  Json& d = ctx.Device();
  // Json::array is spelled out because braces around a single Json value may copy that value
  // instead of wrapping it in a list. The folder has no leading backslash here, whereas the volume
  // paths below start with one.
  d["storage_cards"] =
      Json::array({{{"folder", "Storage Card"}, {"total", 127926272}, {"free", 85393408}}});
  // Property ids: number << 16 | value type (0 unspecified, 2 short, 3 int, 18 ushort,
  // 19 uint, 31 string, 64 file time, 65 blob; 11, a bool, has no type name).
  // Two databases of the same size sort by name; one name needs escaping in
  // the reports; "clipboard" has a last change past the year 9999.
  Json store = Json::array({
      Database("Contacts Database", 24, 148, 61440, "2004-05-27T18:02:11Z",
               Json::array({Sort(0x4013001F, 2), Sort(0x3A06001F, 2), Sort(0x3A11001F, 3)})),
      Database("Appointments Database", 25, 312, 98304, "2004-05-28T07:45:00Z",
               Json::array({Sort(0x00420040, 0), Sort(0x0037001F, 2)})),
      Database("Tasks Database", 26, 27, 12288, "2004-05-21T12:10:30Z",
               Json::array({Sort(0x4105000B, 4), Sort(0x00170013, 1)})),
      Database("pmailFolders", 43, 9, 4096, "2004-05-27T06:00:00Z",
               Json::array({Sort(0x3001001F, 2)})),
      Database("pmailMsgs", 42, 86, 143360, "2004-05-28T08:20:00Z",
               Json::array({Sort(0x0E060040, 5), Sort(0x0037001F, 2), Sort(0x0C1A001F, 0),
                            Sort(0x0E080013, 1)})),
      Database("pmailAttachs", 44, 12, 8192, "2004-05-26T14:00:00Z", Json::array()),
      Database("DB_notify_events", 0, 6, 2048, "2004-05-28T07:00:00Z",
               Json::array({Sort(0x00010040, 0), Sort(0x00020000, 0)})),
      Database("DB_notify_queue", 0, 0, 1024, "2004-05-02T09:00:00Z", Json::array()),
      Database("Speed.Dial", 1000, 4, 1024, "2004-01-06T19:30:00Z",
               Json::array({Sort(0x00010012, 0), Sort(0x00020002, 1)})),
      Database("clipboard", 7, 1, 512, 9223372036854775807LL, Json::array()),
      Database("Ledger Entries", 52004, 212, 36864, "2004-05-25T21:00:00Z",
               Json::array({Sort(0x00020040, 1), Sort(0x00030003, 0)})),
      Database("Expenses & Mileage", 52010, 41, 20480, "2004-05-29T16:25:40Z",
               Json::array({Sort(0x0001001F, 7), Sort(0x00040041, 0)})),
  });
  // "Contacts Database" also exists in the object store, with the same type but 148 records
  // instead of 140. A name is therefore unique only within its volume, and code reading this must
  // keep the volume along with it.
  Json volumes = Json::array({
      {{"name", "\\Storage Card\\Backup\\Contacts.cdb"},
       {"databases",
        Json::array({Database("Contacts Database", 24, 140, 57344, "2004-05-27T22:00:00Z",
                              Json::array({Sort(0x4013001F, 2)}))})}},
      {{"name", "\\My Documents\\Survey.vol"},
       {"databases",
        Json::array({Database("Survey Points", 61002, 58, 16384, "2004-05-20T17:50:00Z",
                              Json::array({Sort(0x0001001F, 2)}))})}},
  });
  // Stored under two members so that a reader can tell the object store, which has no file path,
  // from the volumes, which are named by theirs.
  d["databases"] = {{"object_store", store}, {"volumes", volumes}};
}

}  // namespace kvgen::sample
