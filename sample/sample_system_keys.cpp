/*
 * Fills the sample device's registry and folders with its identity and the content its shell
 * shows. WriteIdentity and WriteShellContent each pass one SampleContext through their own row of
 * writers. A writer takes a key from ctx.Key and puts values under it, or hands file text to
 * ctx.WriteText. Shortcut and OwnerRecord first turn plain text into the forms stored on the
 * device. WriteShellFolders runs ahead of the writers that put files into the start-up folder and
 * the Start menu.
 */
#include "sample/sample_system_keys.h"

#include <algorithm>
#include <cstring>

namespace kvgen::sample {
namespace {

using ce::RootKey;

// Files with this stamp also go to Storage::kRom; those stamped kSetUp are later and take
// WriteText's default storage.
constexpr Stamp kRomBuild{2003, 9, 11, 12, 0, 0};
constexpr Stamp kSetUp{2004, 1, 6, 19, 20, 0};

// Puts at most max_chars characters of `text` at `offset`; the rest of the
// field stays zero, which terminates the text.
void PutField(std::vector<std::uint8_t>& record, std::size_t offset, std::size_t max_chars,
              std::wstring_view text) {
  // Example: a 40-character name in a field of 35 is cut to 35 characters, 70 bytes, so the last
  // two of the field's 72 bytes stay zero.
  const auto bytes = ce::WideToUtf16Le(text.substr(0, std::min(text.size(), max_chars)), false);
  // The copy does not grow the record, so the caller must have sized it to hold the offset plus
  // the converted text.
  std::copy(bytes.begin(), bytes.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
}

// "<count>#<target>" as the handheld's shell writes shortcut files.
std::string Shortcut(std::string_view target) {
  // The count covers the whole target, quotes and arguments included: \Windows\bttray.exe has 19
  // characters and becomes 19#\Windows\bttray.exe.
  return std::to_string(target.size()) + "#" + std::string(target);
}

// The owner's details go in as one binary value laid out by OwnerRecord, with the address lines
// parted by CR LF inside a single field.
void WriteOwner(SampleContext& ctx) {
  const ce::RegKey owner = ctx.Key(RootKey::CurrentUser, L"ControlPanel\\Owner");
  ctx.Binary(owner, L"Owner",
             OwnerRecord(L"Mara Halden", L"Halden Field Surveys",
                         L"1420 Orchard Lane\r\nSuite 5\r\nPortland, OR 97201", L"(503) 555-0142",
                         L"mara@haldensurveys.example"));
  // Stored as binary UTF-16 rather than as a string value, so a reader has to decode the bytes
  // itself.
  ctx.Binary(owner, L"Notes", ce::WideToUtf16Le(L"Reward if found. Please call the number above."));
  ctx.Dword(owner, L"ShowOwnerInfo", 1);
}

// One table gives both the registry value and the folder on disk, so a machine path added there
// cannot be left without its folder. The user's three paths further down get values only.
void WriteShellFolders(SampleContext& ctx) {
  struct Folder {
    const wchar_t* name;
    const wchar_t* path;
  };
  const Folder kMachine[] = {
      {L"Application Data", L"\\Windows\\Application Data"},
      {L"Desktop", L"\\Windows\\Desktop"},
      {L"Favorites", L"\\Windows\\Favorites"},
      {L"Fonts", L"\\Windows\\Fonts"},
      {L"My Documents", L"\\My Documents"},
      {L"Programs", L"\\Windows\\Start Menu\\Programs"},
      {L"Recent", L"\\Windows\\Recent"},
      {L"Start Menu", L"\\Windows\\Start Menu"},
      {L"StartUp", L"\\Windows\\StartUp"},
      {L"Help", L"\\Windows\\Help"},
  };
  const ce::RegKey machine = ctx.Key(RootKey::LocalMachine, L"Explorer\\Shell Folders");
  for (const Folder& f : kMachine) {
    ctx.Sz(machine, f.name, f.path);
    ctx.MakeFolder(f.path);
  }
  for (const wchar_t* extra :
       {L"\\My Documents\\My Music", L"\\My Documents\\My Videos", L"\\My Documents\\My Pictures",
        L"\\My Documents\\Personal", L"\\My Documents\\Templates", L"\\Temp"}) {
    ctx.MakeFolder(extra);
  }

  const ce::RegKey user =
      ctx.Key(RootKey::CurrentUser,
              L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
  ctx.Sz(user, L"Cache", L"\\Windows\\Profiles\\guest\\Temporary Internet Files");
  ctx.Sz(user, L"Cookies", L"\\Windows\\Profiles\\guest\\Cookies");
  ctx.Sz(user, L"History", L"\\Windows\\Profiles\\guest\\History");
}

void WriteTaskSwitch(SampleContext& ctx) {
  // Program paths as the shell records them: full paths, a bare name the
  // suite looks up in \Windows, arguments after the program, an entry whose
  // program has been removed, and one left blank.
  const ce::RegKey list = ctx.Key(RootKey::CurrentUser, L"Software\\Microsoft\\Shell\\TaskSwitch");
  ctx.Sz(list, L"Calendar", L"\\Windows\\calendar.exe");
  ctx.Sz(list, L"Contacts", L"\\Windows\\addrbook.exe");
  // The two trailing spaces belong to the stored value, so a reader must trim them before it looks
  // for the file.
  ctx.Sz(list, L"Pocket Word", L"\\Windows\\pword.exe  ");
  ctx.Sz(list, L"Notes", L"notes.exe");
  // The path has spaces but no quotes: cut at the first space it would give \Program, so the end
  // of the program must be found another way.
  ctx.Sz(list, L"Contoso Backup", L"\\Program Files\\Contoso Backup\\backup.exe /safe");
  ctx.Sz(list, L"Trail Maps", L"\\Storage Card\\Program Files\\Maps\\awmaps.exe");
  ctx.Sz(list, L"Old Planner", L"\\Program Files\\Planner\\planner.exe");
  // Three spaces, not an empty value: a test for blank entries has to trim first.
  ctx.Sz(list, L"Unused", L"   ");
}

void WriteAddressHistory(SampleContext& ctx) {
  const ce::RegKey history = ctx.Key(RootKey::LocalMachine, L"Explorer\\AddressHistory");
  // The second address holds an ampersand, which a report in HTML or XML must escape.
  const wchar_t* kUrls[] = {
      L"http://www.haldensurveys.example/",
      L"http://mobile.weather.example/forecast?city=Portland&units=F",
      L"http://www.contoso.example/backup/support.htm",
      L"http://maps.adventure-works.example/trails",
      L"file://\\My Documents\\Personal\\survey-notes.htm",
  };
  // Value names count from 1 in table order, so the five addresses become url1 to url5.
  int n = 1;
  for (const wchar_t* url : kUrls) ctx.Sz(history, L"url" + std::to_wstring(n++), url);
}

void WriteStartUp(SampleContext& ctx) {
  const std::wstring folder = L"\\Windows\\StartUp\\";
  ctx.WriteText(folder + L"Poutlook.lnk", Shortcut("\"\\Windows\\poutlook.exe\""), kRomBuild,
                Storage::kRom);
  ctx.WriteText(folder + L"Bluetooth Tray.lnk", Shortcut("\\Windows\\bttray.exe"), kRomBuild,
                Storage::kRom);
  ctx.WriteText(folder + L"iPAQ Wireless.lnk", Shortcut("\\Windows\\wlanmgr.exe"), kRomBuild,
                Storage::kRom);
  // With arguments: the target as a whole is no file, the program behind it is.
  ctx.WriteText(folder + L"Clock.lnk", Shortcut("\"\\Windows\\clock.exe\" /boot"), kRomBuild,
                Storage::kRom);
  // Left behind by a program that has since been removed.
  ctx.WriteText(folder + L"Planner Alarms.lnk",
                Shortcut("\"\\Program Files\\Planner\\plnalarm.exe\""), kSetUp);
  // Not a shortcut at all.
  ctx.WriteText(folder + L"desktop.ini", "[.ShellClassInfo]\r\nLocalizedResourceName=StartUp\r\n",
                kRomBuild, Storage::kRom);
}

void WriteStartMenu(SampleContext& ctx) {
  struct Link {
    const wchar_t* name;
    const char* target;
  };
  const Link kLinks[] = {
      {L"\\Windows\\Start Menu\\Calendar.lnk", "\"\\Windows\\calendar.exe\""},
      {L"\\Windows\\Start Menu\\Contacts.lnk", "\"\\Windows\\addrbook.exe\""},
      {L"\\Windows\\Start Menu\\Inbox.lnk", "\"\\Windows\\tmail.exe\""},
      {L"\\Windows\\Start Menu\\Internet Explorer.lnk", "\"\\Windows\\iexplore.exe\""},
      {L"\\Windows\\Start Menu\\Programs\\Pocket Word.lnk", "\"\\Windows\\pword.exe\""},
      {L"\\Windows\\Start Menu\\Programs\\Pocket Excel.lnk", "\"\\Windows\\pxl.exe\""},
      {L"\\Windows\\Start Menu\\Programs\\File Explorer.lnk", "\"\\Windows\\fexplore.exe\""},
      {L"\\Windows\\Start Menu\\Programs\\Calculator.lnk", "\"\\Windows\\calc.exe\""},
      {L"\\Windows\\Start Menu\\Programs\\Games\\Solitaire.lnk", "\"\\Windows\\solitare.exe\""},
  };
  for (const Link& link : kLinks) {
    ctx.WriteText(link.name, Shortcut(link.target), kRomBuild, Storage::kRom);
  }
  // Kept out of the table because the loop above stamps its links as ROM files, while this one and
  // the next came with later set-up.
  ctx.WriteText(L"\\Windows\\Start Menu\\Programs\\Contoso Backup.lnk",
                Shortcut("\"\\Program Files\\Contoso Backup\\backup.exe\""), kSetUp);
  ctx.WriteText(L"\\Windows\\Start Menu\\Programs\\Korvane.lnk",
                Shortcut("\"\\Program Files\\Korvane\\korvane.exe\""), kSetUp);
  // The Power control-panel shortcut the suite opens; it lives in ROM.
  ctx.WriteText(L"\\Windows\\m_Power.lnk", Shortcut("\\Windows\\ctlpnl.exe cplmain.cpl,3"),
                kRomBuild, Storage::kRom);
}

// Keys every Pocket PC carries that no page reads but a registry view
// would show: the boot order, the card's mount folder, file types, and the
// control panel's own settings.
void WriteSystemKeys(SampleContext& ctx) {
  const ce::RegKey init = ctx.Key(RootKey::LocalMachine, L"init");
  const std::pair<const wchar_t*, const wchar_t*> kLaunch[] = {
      {L"Launch10", L"shell32.exe"}, {L"Launch20", L"device.exe"},   {L"Launch30", L"gwes.exe"},
      {L"Launch50", L"connmgr.exe"}, {L"Launch60", L"services.exe"}, {L"Launch70", L"srvtrust.exe"},
  };
  for (const auto& [name, program] : kLaunch) ctx.Sz(init, name, program);
  ctx.Binary(init, L"Depend30", {0x14, 0x00});

  const ce::RegKey profile =
      ctx.Key(RootKey::LocalMachine, L"System\\StorageManager\\Profiles\\SDMemory");
  ctx.Sz(profile, L"Name", L"SD Memory Card");
  // Has no leading backslash, yet it is the first part of full paths such as the Trail Maps entry
  // in WriteTaskSwitch.
  ctx.Sz(profile, L"Folder", L"Storage Card");
  ctx.Sz(profile, L"DefaultFileSystem", L"FATFS");
  ctx.Dword(profile, L"AutoMount", 1);

  struct FileType {
    const wchar_t* extension;
    const wchar_t* prog_id;
    const wchar_t* description;
    const wchar_t* command;
  };
  const FileType kTypes[] = {
      {L".jpg", L"jpegfile", L"JPEG Image", L"\\Windows\\iexplore.exe %1"},
      {L".gif", L"giffile", L"GIF Image", L"\\Windows\\iexplore.exe %1"},
      {L".htm", L"htmlfile", L"HTML Document", L"\\Windows\\iexplore.exe %1"},
      {L".mp3", L"mp3file", L"MP3 Audio", L"\\Windows\\wmplayer.exe \"%1\""},
      {L".psw", L"pswfile", L"Pocket Word Document", L"\\Windows\\pword.exe -opendoc %1"},
      {L".txt", L"txtfile", L"Text Document", L"\\Windows\\pword.exe -opendoc %1"},
      {L".cab", L"cabfile", L"Cabinet File", L"\\Windows\\wceload.exe \"%1\""},
  };
  // Three keys form a chain from extension to program. Example: .txt names txtfile, txtfile holds
  // Text Document, and txtfile\Shell\Open\Command holds the pword.exe command line, in which %1
  // stands for the document.
  for (const FileType& t : kTypes) {
    ctx.Sz(ctx.Key(RootKey::ClassesRoot, t.extension), L"", t.prog_id);
    ctx.Sz(ctx.Key(RootKey::ClassesRoot, t.prog_id), L"", t.description);
    ctx.Sz(ctx.Key(RootKey::ClassesRoot, std::wstring(t.prog_id) + L"\\Shell\\Open\\Command"), L"",
           t.command);
  }

  const ce::RegKey backlight = ctx.Key(RootKey::CurrentUser, L"ControlPanel\\Backlight");
  ctx.Dword(backlight, L"BatteryTimeout", 30);
  ctx.Dword(backlight, L"ACTimeout", 60);
  ctx.Dword(backlight, L"Brightness", 3);
  const ce::RegKey volume = ctx.Key(RootKey::CurrentUser, L"ControlPanel\\Volume");
  ctx.Dword(volume, L"Volume", 0xCCCCCCCC);
  ctx.Dword(volume, L"Screen", 1);
  ctx.Dword(volume, L"Key", 1);
}

}  // namespace

// Each field has room for one character more than PutField may write, so a zero ends even a text
// that was cut. Name and company have 72 bytes, 35 characters plus the zero; the address has 516 -
// 144 = 372 bytes, 185 plus the zero; the telephone has 566 - 516 = 50 bytes, 24 plus the zero.
// Change an offset and the limit before it together.
std::vector<std::uint8_t> OwnerRecord(std::wstring_view name, std::wstring_view company,
                                      std::wstring_view address, std::wstring_view telephone,
                                      std::wstring_view email) {
  // 638 bytes: the e-mail field begins at 566 and takes 36 two-byte characters. The zero fill
  // supplies the terminators.
  std::vector<std::uint8_t> record(566 + 2 * 36, 0);
  PutField(record, 0, 35, name);
  PutField(record, 72, 35, company);
  PutField(record, 144, 185, address);
  PutField(record, 516, 24, telephone);
  PutField(record, 566, 35, email);
  return record;
}

void WriteIdentity(SampleContext& ctx) {
  const ce::RegKey ident = ctx.Key(RootKey::LocalMachine, L"Ident");
  ctx.Sz(ident, L"Name", L"Halden_PPC");
  ctx.Sz(ident, L"Desc", L"iPAQ h4150");
  ctx.Sz(ident, L"OrigName", L"Pocket_PC");
  WriteOwner(ctx);
  WriteSystemKeys(ctx);
}

void WriteShellContent(SampleContext& ctx) {
  WriteShellFolders(ctx);
  WriteTaskSwitch(ctx);
  WriteAddressHistory(ctx);
  WriteStartUp(ctx);
  WriteStartMenu(ctx);
}

}  // namespace kvgen::sample
