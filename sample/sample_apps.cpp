/*
 * Fills the sample device with installed programs: registry entries under Software\Apps, an unload
 * log for each program whose log is kept, and the data files and keys it left behind. A fixed
 * table describes the programs, and one writer turns a table entry into calls on the
 * SampleContext. Logs are plain text built from records, and several are irregular on purpose, so
 * tidying them changes what the sample exercises. Above scale 1, numbered copies of the whole
 * table are added, with registry entries and logs but no data.
 */
#include "sample/sample_apps.h"

#include <cstdio>

#include "sample/sample_classes.h"
#include "sample/sample_programs.h"

namespace kvgen::sample {
namespace {

using ce::RootKey;

// Both pointers refer to string literals in the table, so nothing here owns or frees them.
struct DataFile {
  const wchar_t* path;
  const char* text;
};

// The log and the created content are independent: log is merely text, while data and keys are
// what WriteApp really creates. A path in data has to repeat the folder and file name of a log
// record, or the log no longer accounts for that file.
struct App {
  const wchar_t* name;  // subkey of Software\Apps and log name
  const wchar_t* install_dir;
  Stamp installed;
  std::vector<UnloadRecord> log;
  std::vector<DataFile> data;                            // non-program files it installed
  std::vector<std::pair<RootKey, const wchar_t*>> keys;  // keys it made that still exist
  bool log_kept = true;  // false: the log was deleted behind the installer's back
};

std::vector<App> Apps() {
  std::vector<App> apps;
  // Holds formatting variants: a code with spaces around it, a folder with leading spaces and one
  // with a trailing backslash. They are written out unchanged, so a reader has to trim them
  // itself. The log also names backup.log, which data does not list, so WriteApp does not create
  // it.
  apps.push_back({L"Contoso Backup",
                  L"\\Program Files\\Contoso Backup",
                  {2004, 2, 20, 18, 40, 0},
                  {{L"2", {L"\\Program Files\\Contoso Backup"}},
                   {L"0", {L"\\Program Files\\Contoso Backup", L"backup.exe"}},
                   {L"0", {L"\\Program Files\\Contoso Backup", L"cbkview.exe"}},
                   {L" 0 ", {L"  \\Program Files\\Contoso Backup", L"cbkcore.dll"}},
                   {L"0", {L"\\Program Files\\Contoso Backup\\", L"cbkext.dll"}},
                   {L"0", {L"\\Program Files\\Contoso Backup", L"readme.txt"}},
                   {L"0", {L"\\Program Files\\Contoso Backup", L"backup.log"}},
                   {L"1", {L"\\Windows", L"cbkshare.dll"}},
                   {L"0", {L"\\Windows\\Start Menu\\Programs", L"Contoso Backup.lnk"}},
                   {L"6", {L"\\Program Files\\Contoso Backup\\cbkext.dll"}},
                   {L"4", {L"l Software\\Contoso\\Backup"}},
                   {L"7", {L"c Software\\Contoso\\Backup\\Settings"}},
                   {L"4", {std::wstring(L"r CLSID\\") + kBackupStatusClsid}}},
                  {{L"\\Program Files\\Contoso Backup\\readme.txt",
                    "Contoso Backup 2.1\r\n\r\nBacks up Contacts, Calendar and Tasks to the "
                    "storage card.\r\n"}},
                  {{RootKey::LocalMachine, L"Software\\Contoso\\Backup"},
                   {RootKey::CurrentUser, L"Software\\Contoso\\Backup\\Settings"}}});
  // Logs a parent folder before its child, a file directly in the root folder and a folder with an
  // ampersand in its name. fgrid.dll appears a second time in capitals, and the letter before a
  // registry path occurs as both r and R, so comparisons have to ignore case to match them.
  apps.push_back({L"Fabrikam Chart Control",
                  L"\\Program Files\\Fabrikam\\Chart",
                  {2003, 12, 2, 9, 5, 0},
                  {{L"2", {L"\\Program Files\\Fabrikam"}},
                   {L"2", {L"\\Program Files\\Fabrikam\\Chart"}},
                   {L"0", {L"\\Program Files\\Fabrikam\\Chart", L"fchart.dll"}},
                   {L"0", {L"\\Program Files\\Fabrikam\\Chart", L"fgrid.dll"}},
                   {L"0", {L"\\Program Files\\Fabrikam\\Chart", L"chartdemo.exe"}},
                   {L"0", {L"\\", L"setup.dll"}},
                   {L"2", {L"\\Program Files\\Fabrikam\\Tools & Samples"}},
                   {L"0", {L"\\Program Files\\Fabrikam\\Tools & Samples", L"fsample.exe"}},
                   {L"6", {L"\\Program Files\\Fabrikam\\Chart\\fchart.dll"}},
                   {L"6", {L"\\Program Files\\Fabrikam\\Chart\\FGRID.DLL"}},
                   {L"4", {std::wstring(L"r CLSID\\") + kChartClsid}},
                   {L"4", {L"R Fabrikam.Chart.3"}},
                   {L"4", {L"l Software\\Fabrikam\\Chart"}}},
                  {},
                  {{RootKey::LocalMachine, L"Software\\Fabrikam\\Chart"}}});
  // The log claims more than this table creates: ledger.bak is missing from data and the License
  // key from keys. It also has a registry record with the letter x and a record with code 9,
  // neither of which occurs in any other program's log.
  apps.push_back({L"Northwind Pocket Ledger",
                  L"\\Program Files\\Northwind\\Ledger",
                  {2004, 1, 12, 21, 15, 0},
                  {{L"2", {L"\\Program Files\\Northwind\\Ledger"}},
                   {L"0", {L"\\Program Files\\Northwind\\Ledger", L"ledger.exe"}},
                   {L"0", {L"\\Program Files\\Northwind\\Ledger", L"ledgersync.exe"}},
                   {L"0", {L"\\Program Files\\Northwind\\Ledger", L"nwcore.dll"}},
                   {L"0", {L"\\Program Files\\Northwind\\Ledger", L"nwtick.ocx"}},
                   {L"0", {L"\\Program Files\\Northwind\\Ledger", L"ledger.dat"}},
                   {L"0", {L"\\Program Files\\Northwind\\Ledger", L"ledger.bak"}},
                   {L"0", {L"\\Windows\\Help", L"ledger.htm"}},
                   {L"1", {L"\\Windows", L"nwrt.dll"}},
                   {L"6", {L"\\Program Files\\Northwind\\Ledger\\nwtick.ocx"}},
                   {L"4", {L"c Software\\Northwind\\Ledger"}},
                   {L"4", {L"l Software\\Northwind\\Ledger\\License"}},
                   {L"4", {L"x Software\\Northwind\\Temp"}},
                   {L"9", {L"ledger-update-1.5.1"}}},
                  {{L"\\Program Files\\Northwind\\Ledger\\ledger.dat",
                    "NWLEDGER 1.5\r\nACCOUNTS=4\r\nENTRIES=212\r\n"},
                   {L"\\Windows\\Help\\ledger.htm",
                    "<html><head><title>Pocket Ledger Help</title></head><body><h1>Pocket "
                    "Ledger</h1></body></html>\r\n"}},
                  {{RootKey::CurrentUser, L"Software\\Northwind\\Ledger"}}});
  // Everything this program installs lies below \Storage Card, so its files are outside the main
  // \Program Files tree.
  apps.push_back(
      {L"Adventure Works Trail Maps",
       L"\\Storage Card\\Program Files\\Maps",
       {2004, 3, 28, 12, 30, 0},
       {{L"2", {L"\\Storage Card\\Program Files\\Maps"}},
        {L"0", {L"\\Storage Card\\Program Files\\Maps", L"awmaps.exe"}},
        {L"0", {L"\\Storage Card\\Program Files\\Maps", L"awmaps.dll"}},
        {L"0", {L"\\Storage Card\\Program Files\\Maps", L"awgps.dll"}},
        {L"0", {L"\\Storage Card\\Program Files\\Maps", L"trails.idx"}},
        {L"4", {L"l Software\\Adventure Works\\Trail Maps"}}},
       {{L"\\Storage Card\\Program Files\\Maps\\trails.idx", "AWIDX 1.2\r\nTRAILS=20\r\n"}},
       {{RootKey::LocalMachine, L"Software\\Adventure Works\\Trail Maps"}}});
  // Its two help pages go to \Windows, outside the install folder. The log names a registry key,
  // but keys is empty, so WriteApp does not create that key.
  apps.push_back(
      {L"Brellwick Korvane",
       L"\\Program Files\\Korvane",
       {2004, 5, 24, 20, 0, 0},
       {{L"2", {L"\\Program Files\\Korvane"}},
        {L"0", {L"\\Program Files\\Korvane", L"korvane.exe"}},
        {L"0", {L"\\Program Files\\Korvane", L"quorra.exe"}},
        {L"0", {L"\\Windows", L"korvhelp.htm"}},
        {L"0", {L"\\Windows", L"quorra.htm"}},
        {L"0", {L"\\Windows\\Start Menu\\Programs", L"Korvane.lnk"}},
        {L"4", {L"c Software\\Brellwick\\Korvane"}}},
       {{L"\\Windows\\korvhelp.htm",
         "<html><head><title>Korvane Help</title></head><body><a name=\"Main_Contents\"></a>"
         "<h1>Korvane</h1></body></html>\r\n"},
        {L"\\Windows\\quorra.htm",
         "<html><head><title>Vell Device Manager Help</title></head><body>"
         "<a name=\"MAIN_CONTENTS\"></a><h1>Vell Device Manager</h1>"
         "<a name=\"properties\"></a><h2>Properties</h2></body></html>\r\n"}},
       {}});
  // The log gained a blank line after its registry entry (an editor
  // touched it): the details stop there, the size scan goes on.
  apps.push_back(
      {L"Tailspin Cards & Games",
       L"\\Program Files\\Tailspin\\Cards",
       {2004, 4, 9, 19, 45, 0},
       {{L"2", {L"\\Program Files\\Tailspin\\Cards"}},
        {L"0", {L"\\Program Files\\Tailspin\\Cards", L"cards.dat"}},
        {L"0", {L"\\Program Files\\Tailspin\\Cards", L"scores.dat"}},
        {L"4", {L"c Software\\Tailspin\\Cards <Beta>"}},
        {L"7", {L"l Software\\Tailspin\\Cards & Games"}},
        {L"", {}},
        {L"0", {L"\\Program Files\\Tailspin\\Cards", L"decks.dat"}}},
       {{L"\\Program Files\\Tailspin\\Cards\\cards.dat", "TSCARDS 1.0\r\nGAMES=6\r\n"},
        {L"\\Program Files\\Tailspin\\Cards\\scores.dat",
         "Solitaire=1140\r\nFreeCell=87\r\nHearts=12\r\n"},
        {L"\\Program Files\\Tailspin\\Cards\\decks.dat", "DECKS=classic;garden;night\r\n"}},
       {{RootKey::CurrentUser, L"Software\\Tailspin\\Cards <Beta>"},
        {RootKey::LocalMachine, L"Software\\Tailspin\\Cards & Games"}}});
  // An installation cut off while its log was written: the last record
  // lacks its file-name line.
  apps.push_back({L"Wide World Weather",
                  L"\\Program Files\\Weather",
                  {2004, 5, 2, 7, 20, 0},
                  {{L"2", {L"\\Program Files\\Weather"}},
                   {L"0", {L"\\Program Files\\Weather", L"weather.cfg"}},
                   {L"7", {L"l Software\\Wide World\\Weather"}},
                   {L"0", {L"\\Program Files\\Weather"}}},
                  {{L"\\Program Files\\Weather\\weather.cfg", "CITY=Portland, OR\r\nUNITS=F\r\n"}},
                  {{RootKey::LocalMachine, L"Software\\Wide World\\Weather"}}});
  // Still registered, but its log is gone: listed with size 0, left out
  // of the detailed report.
  apps.push_back({L"Litware Voice Notes",
                  L"\\Program Files\\Litware\\Voice Notes",
                  {2003, 11, 18, 16, 10, 0},
                  {{L"2", {L"\\Program Files\\Litware\\Voice Notes"}}},
                  {},
                  {},
                  false});
  return apps;
}

// The name is passed separately from app because copies use a suffixed one; it decides the
// registry subkey, the CAB path and the log file name. The install folder and the log contents
// still come from app, so copies share them with the original.
void WriteApp(SampleContext& ctx, const App& app, const std::wstring& name, bool with_data) {
  const ce::RegKey key = ctx.Key(RootKey::LocalMachine, L"Software\\Apps\\" + name);
  ctx.Dword(key, L"Instl", 1);
  ctx.Sz(key, L"InstlDir", app.install_dir);
  ctx.Dword(key, L"InstlDirCnt", 1);
  ctx.Sz(key, L"CabFile", L"\\My Documents\\" + name + L".CAB");
  // Without a kept log the program stays registered but gets no .unload file, and the records in
  // its table entry go unused.
  if (app.log_kept)
    ctx.WriteFile(L"\\Windows\\" + name + L".unload", UnloadLog(app.log), app.installed);
  // Copies stop here. Their data paths and keys are those of the original, so going on would write
  // the same files and values again.
  if (!with_data) return;
  for (const DataFile& f : app.data) ctx.WriteText(f.path, f.text, app.installed);
  for (const auto& [root, path] : app.keys) ctx.Dword(ctx.Key(root, path), L"Installed", 1);
}

}  // namespace

// A record becomes its code on one line and then its further lines, so {L"0", {L"\\Windows",
// L"quorra.htm"}} gives three lines. Nothing separates records: a reader must know from the code
// how many lines follow, and a missing line shifts all that comes after. An empty code without
// lines leaves a single blank line.
std::vector<std::uint8_t> UnloadLog(const std::vector<UnloadRecord>& records) {
  std::wstring text;
  for (const UnloadRecord& r : records) {
    text += r.code + L"\r\n";
    for (const std::wstring& line : r.lines) text += line + L"\r\n";
  }
  return ce::WideToUtf16Le(text, false);
}

void WriteInstalledApps(SampleContext& ctx) {
  const std::vector<App> apps = Apps();
  for (const App& app : apps) WriteApp(ctx, app, app.name, true);
  // A program whose installation did not finish: no "InstlDirCnt".
  const ce::RegKey pending =
      ctx.Key(RootKey::LocalMachine, L"Software\\Apps\\Fabrikam Chart Update");
  // Written by hand and not through WriteApp, which would set Instl to 1 and add the count, the
  // CAB path and a log.
  ctx.Dword(pending, L"Instl", 0);
  ctx.Sz(pending, L"InstlDir", L"\\Program Files\\Fabrikam\\Chart");

  // The originals count as copy 1, so a scale of 1 or less adds nothing. A scale of 3 adds copies
  // 2 and 3 of the 8 programs, 16 entries with names such as "Contoso Backup 02".
  for (int copy = 2; copy <= ctx.Scale(); ++copy) {
    wchar_t suffix[16];
    // The number is padded to two digits, which keeps copies up to 99 in numeric order when sorted
    // by name. The buffer has room for any int: a space, at most 10 digits for these positive
    // values, and the terminator.
    std::swprintf(suffix, 16, L" %02d", copy);
    for (const App& app : apps) WriteApp(ctx, app, app.name + std::wstring(suffix), false);
  }
}

}  // namespace kvgen::sample
