/*
 * Fills HKEY_CLASSES_ROOT of the sample registry with COM class registrations taken from one
 * constant table. A row becomes a key under CLSID with just those subkeys the row has data for,
 * and a row with a ProgID also gets a ProgID key that points back at the class. A scale above 1
 * writes the table again under derived class ids and numbered names, while the first set stays
 * unchanged. The writes go through the SampleContext, which records failures, so no result is
 * checked here.
 */
#include "sample/sample_classes.h"

#include <cstdio>

namespace kvgen::sample {
namespace {

using ce::RootKey;

// One table row, filled by position: a field added or moved here shifts the meaning of the rows in
// kClasses. A null text leaves its key or value out, which differs from writing an empty string.
struct ComClass {
  // Braced text form. CopyClsid replaces exactly the brace and the eight digits of the first
  // group, so that group must keep its length.
  const wchar_t* clsid;
  const wchar_t* name;     // default value; nullptr: none
  // Written as it stands, either a full device path or a bare file name such as wmp.dll.
  const wchar_t* server;   // InprocServer32; nullptr: no such key
  const wchar_t* prog_id;  // nullptr: no ProgID key
  const wchar_t* version;  // nullptr: no Version key
  const wchar_t* icon;     // DefaultIcon; nullptr: none
  const wchar_t* toolbox;  // ToolboxBitmap32; nullptr: none
  bool control;            // has the "Control" subkey
};

// A row's position enters the ids of its copies, so a row inserted in the middle changes the
// copied ids of the rows after it, while one added at the end changes none.
const ComClass kClasses[] = {
    // Controls.
    {L"{8856F961-340A-11D0-A96B-00C04FD705A2}", L"Microsoft Web Browser",
     L"\\Windows\\htmlview.dll", L"Shell.Explorer.2", L"1.1", L"\\Windows\\htmlview.dll,0", nullptr,
     true},
    {L"{6BF52A52-394A-11D3-B153-00C04F79FAA6}", L"Windows Media Player", L"wmp.dll",
     L"WMPlayer.OCX.7", L"9.0", L"wmp.dll,0", L"wmp.dll,1", true},
    {kChartClsid, L"Fabrikam Chart Control", L"\\Program Files\\Fabrikam\\Chart\\fchart.dll",
     L"Fabrikam.Chart.3", L"3.0", L"\\Program Files\\Fabrikam\\Chart\\fchart.dll,0",
     L"\\Program Files\\Fabrikam\\Chart\\fchart.dll,1", true},
    // An icon location without an index names no icon: the default one shows.
    {L"{3C4F8E12-2A6B-4D8E-B1F0-6E2D9A7C5B31}", L"Fabrikam Grid Control",
     L"\\Program Files\\Fabrikam\\Chart\\fgrid.dll", L"Fabrikam.Grid.3", L"3.0",
     L"\\Program Files\\Fabrikam\\Chart\\fgrid.dll", nullptr, true},
    // The icon by its resource id: the list negates the number, and an
    // index below 0 names the group by id.
    {L"{9E1B7C40-55D3-4F0A-8C6E-2B7D1A9F4E05}", L"alpha Ticker Control",
     L"\\Program Files\\Northwind\\Ledger\\nwtick.ocx", L"Northwind.Ticker.1", L"1.5",
     L"\\Program Files\\Northwind\\Ledger\\nwtick.ocx,101", nullptr, true},
    {L"{E7A2C913-0F4B-4B6D-A5C8-7D3E9B1F2A60}", L"Zeta Signature Pad", L"sigpad.ocx",
     L"Zeta.SigPad.2", L"2.0", L"sigpad.ocx,0", nullptr, true},
    {kBackupStatusClsid, L"Contoso Backup Status", nullptr, nullptr, nullptr, nullptr, nullptr,
     true},
    {L"{25336920-03F9-11CF-8FD0-00AA00686F13}", L"HTML Document Control", L"\\Windows\\mshtml.dll",
     L"htmlfile", L"6.0", nullptr, nullptr, true},
    {L"{B4C6A5E2-71D0-4E38-9F12-C8A0D3E5B741}", L"Trail Map View",
     L"\\Storage Card\\Program Files\\Maps\\awmaps.dll", L"AdventureWorks.MapView.1", L"1.2",
     L"\\Storage Card\\Program Files\\Maps\\awmaps.dll,0", nullptr, true},
    // A control left without its name by a broken installation.
    {L"{0F3A9D27-6C84-4E1B-B52A-91D7E0C4F863}", nullptr, L"\\Windows\\htmlview.dll", nullptr,
     nullptr, nullptr, nullptr, true},
    // Classes that are not controls.
    {L"{05058F23-20BE-11D2-8F18-0000F87A4335}", L"PocketOutlook.Application",
     L"\\Windows\\pimstore.dll", L"PocketOutlook.Application", nullptr, nullptr, nullptr, false},
    {L"{00021400-0000-0000-C000-000000000046}", L"Shell Desktop", L"\\Windows\\ceshell.dll",
     nullptr, nullptr, nullptr, nullptr, false},
    {L"{3050F4F5-98B5-11CF-BB82-00AA00BDCE0B}", L"Microsoft HTML Document 6.0",
     L"\\Windows\\mshtml.dll", L"htmlfile_FullWindowEmbed", nullptr, nullptr, nullptr, false},
    {L"{F414C260-6AC0-11CF-B6D1-00AA00BBBB58}", L"JScript Language", L"\\Windows\\jscript.dll",
     L"JScript", nullptr, nullptr, nullptr, false},
    {L"{79EAC9E0-BAF9-11CE-8C82-00AA004BA90B}", L"URL Moniker", L"\\Windows\\urlmon.dll", nullptr,
     nullptr, nullptr, nullptr, false},
    {L"{0BE35203-8F91-11CE-9DE3-00AA004BB851}", L"Standard Font", L"\\Windows\\oleaut32.dll",
     L"StdFont", nullptr, nullptr, nullptr, false},
    {L"{5D0C8A32-7B2E-4C1A-9E3D-0A4B6C8E2F17}", L"Contoso Backup Shell Extension",
     L"\\Program Files\\Contoso Backup\\cbkext.dll", L"Contoso.BackupExt.2", L"2.1", nullptr,
     nullptr, false},
    {L"{CD3AFA8F-B84F-48F0-9393-7EDC34128127}", L"Windows Media Player Playlist", L"wmp.dll",
     nullptr, nullptr, nullptr, nullptr, false},
    {L"{A1E7C1B0-44F6-4C52-8AA3-3F9B2D6E0C11}", nullptr, L"\\Windows\\cemapi.dll", nullptr, nullptr,
     nullptr, nullptr, false},
};

// The null test must come first, because ctx.Key alone would already create the key.
void SetDefault(SampleContext& ctx, const std::wstring& key, const wchar_t* text) {
  if (text) ctx.Sz(ctx.Key(RootKey::ClassesRoot, key), L"", text);
}

// The id is a parameter of its own because a copy registers the row's data under another id. An
// empty suffix marks the original row.
void WriteClass(SampleContext& ctx, const ComClass& c, const std::wstring& clsid,
                const std::wstring& suffix) {
  const std::wstring base = L"CLSID\\" + clsid;
  const ce::RegKey key = ctx.Key(RootKey::ClassesRoot, base);
  // A row without a name stays nameless in its copies too; the suffix is not written alone.
  if (c.name) ctx.Sz(key, L"", std::wstring(c.name) + suffix);
  if (c.server) {
    const ce::RegKey server = ctx.Key(RootKey::ClassesRoot, base + L"\\InprocServer32");
    ctx.Sz(server, L"", c.server);
    ctx.Sz(server, L"ThreadingModel", L"Apartment");
  }
  SetDefault(ctx, base + L"\\ProgID", c.prog_id);
  SetDefault(ctx, base + L"\\Version", c.version);
  SetDefault(ctx, base + L"\\DefaultIcon", c.icon);
  SetDefault(ctx, base + L"\\ToolboxBitmap32", c.toolbox);
  // The key's presence is the whole mark, so no value is set in it.
  if (c.control) ctx.Key(RootKey::ClassesRoot, base + L"\\Control");
  // The ProgID's own key points back at the class, as registration writes it.
  if (c.prog_id && suffix.empty()) {
    // Copies skip this step. They name the same ProgID, and writing it again would leave its CLSID
    // key pointing at the last copy.
    const ce::RegKey prog = ctx.Key(RootKey::ClassesRoot, c.prog_id);
    if (c.name) ctx.Sz(prog, L"", c.name);
    ctx.Sz(ctx.Key(RootKey::ClassesRoot, std::wstring(c.prog_id) + L"\\CLSID"), L"", clsid);
  }
}

// A distinct class id for copy `copy` of table row `row`.
std::wstring CopyClsid(const wchar_t* clsid, int copy, int row) {
  wchar_t head[16];
  // Builds nine characters to replace the nine cut off below. Copy 2 of row 0 turns
  // {8856F961-340A-... into {C00200AB-340A-.... The masks keep the width fixed, so ids repeat
  // after 4096 copies or 256 rows.
  std::swprintf(head, 16, L"{C%03X%02XAB", copy & 0xFFF, row & 0xFF);
  return std::wstring(head) + std::wstring(clsid).substr(9);
}

}  // namespace

void WriteClasses(SampleContext& ctx) {
  for (const ComClass& c : kClasses) WriteClass(ctx, c, c.clsid, L"");
  // Copies count from 2 because the loop above wrote the first set; at scale 1 nothing is added.
  for (int copy = 2; copy <= ctx.Scale(); ++copy) {
    wchar_t suffix[32];
    // Copy 2 gives " 02", so its first class is named "Microsoft Web Browser 02".
    std::swprintf(suffix, 32, L" %02d", copy);
    int row = 0;
    for (const ComClass& c : kClasses) WriteClass(ctx, c, CopyClsid(c.clsid, copy, row++), suffix);
  }
}

}  // namespace kvgen::sample
