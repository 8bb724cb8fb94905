// What the sample device holds, read back through the platform the suite
// uses: real ARM programs with their version strings, and no reference
// (process module, class server, driver, uninstall log, adapter) that
// points at nothing, apart from the few left dangling on purpose.
// clang-format off
// The image header first: platform/filesystem.h names `::stat` as a type,
// which the stat() function that <gtest/gtest.h> brings in would hide.
#include "platform/device_image.h"
// clang-format on
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/icon.h"
#include "platform/pe_image.h"
#include "platform/text.h"
#include "platform/version_info.h"
#include "sample/sample_image.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ce::RootKey;

// The sample image is written and opened once for the whole suite, so the tests share one device
// and must only read from it.
class SampleContent : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_temp = std::make_unique<kvtest::TempDir>("sample-content");
    s_dir = *s_temp / "device";
    std::string error;
    ASSERT_TRUE(kvgen::WriteSampleImage(s_dir, {}, &error)) << error;
    ce::ParseError parse;
    s_image = ce::DeviceImage::Open(s_dir, &parse).release();
    ASSERT_NE(s_image, nullptr) << parse.ToString();
  }
  static void TearDownTestSuite() {
    // The image was opened from the temporary folder, so it goes first and the folder after it.
    delete s_image;
    s_image = nullptr;
    s_temp.reset();
  }

  ce::Registry& Reg() { return s_image->GetRegistry(); }
  ce::FileSystem& Fs() { return s_image->GetFileSystem(); }
  // True for folders as well as files, since both have attributes.
  bool Exists(const std::wstring& path) {
    return Fs().GetFileAttributes(path) != ce::INVALID_FILE_ATTRIBUTES;
  }
  // Failures come back as text in angle brackets, which makes them readable in a failed
  // comparison. Callers that want to skip such entries test for a leading '<', so the markers must
  // keep that character.
  std::wstring String(RootKey root, const std::wstring& key, const std::wstring& name) {
    ce::RegKey k;
    if (Reg().OpenKey(root, key, k) != ce::ERROR_SUCCESS) return L"<no key>";
    return Reg().QueryString(k, name).value_or(L"<no value>");
  }
  // A key that can't be opened gives an empty list, the same as a key without subkeys. The index
  // has to rise by one from 0 until EnumKey stops returning success.
  std::vector<std::wstring> Subkeys(RootKey root, const std::wstring& key) {
    std::vector<std::wstring> names;
    ce::RegKey k;
    if (Reg().OpenKey(root, key, k) != ce::ERROR_SUCCESS) return names;
    std::wstring name;
    for (ce::DWORD i = 0; Reg().EnumKey(k, i, name) == ce::ERROR_SUCCESS; ++i)
      names.push_back(name);
    return names;
  }
  // Every file under `folder`, as device paths with their find data.
  void Walk(const std::wstring& folder,
            std::vector<std::pair<std::wstring, ce::WIN32_FIND_DATA>>& out) {
    ce::WIN32_FIND_DATA data;
    // The root already ends in a backslash: "\" gives the pattern "\*.*", while "\Windows" gives
    // "\Windows\*.*".
    const std::wstring prefix = folder == L"\\" ? folder : folder + L"\\";
    ce::FindHandle find = Fs().FindFirstFile(prefix + L"*.*", data);
    for (bool ok = find.IsValid(); ok; ok = ce::FindNextFile(find, data)) {
      const std::wstring path = prefix + data.cFileName;
      // Folders are entered but not listed themselves, so `out` receives files only.
      if (data.IsDirectory()) {
        Walk(path, out);
      } else {
        out.emplace_back(path, data);
      }
    }
  }

  static std::unique_ptr<kvtest::TempDir> s_temp;
  static fs::path s_dir;
  static ce::DeviceImage* s_image;
};
std::unique_ptr<kvtest::TempDir> SampleContent::s_temp;
fs::path SampleContent::s_dir;
ce::DeviceImage* SampleContent::s_image = nullptr;

// Takes what follows the last dot, in lower case: "\Windows\A.DLL" gives "dll". A dot in a folder
// name counts too, so "\a.b\file" gives "b\file", which matches none of the extensions looked for.
std::wstring Extension(const std::wstring& path) {
  const auto dot = path.rfind(L'.');
  return dot == std::wstring::npos ? L"" : ce::ToLower(path.substr(dot + 1));
}

TEST_F(SampleContent, ProgramsAreArmImagesWithVersionsIconsAndRomAttributes) {
  std::vector<std::pair<std::wstring, ce::WIN32_FIND_DATA>> files;
  Walk(L"\\", files);
  int dlls = 0, exes = 0, with_version = 0, without_version = 0, with_icons = 0, in_rom = 0,
      rom_modules = 0;
  for (const auto& [path, data] : files) {
    const std::wstring ext = Extension(path);
    if (ext != L"dll" && ext != L"exe" && ext != L"cpl" && ext != L"ocx") continue;
    // Control panel applets and ActiveX controls are counted with the DLLs.
    ext == L"exe" ? ++exes : ++dlls;
    const auto bytes = Fs().ReadFile(path, 1 << 22);
    ASSERT_TRUE(bytes) << ce::WideToUtf8(path);
    const auto image = ce::PeImage::Parse(*bytes);
    ASSERT_TRUE(image) << ce::WideToUtf8(path);
    EXPECT_EQ(image->Machine(), 0x01C0) << ce::WideToUtf8(path);
    ce::GetFileVersionInfo(std::span<const std::uint8_t>(*bytes)) ? ++with_version
                                                                  : ++without_version;
    if (ce::CountIconGroups(*image) > 0) ++with_icons;
    // A file can carry both bits, as coredll.dll does below. ROMMODULE is tested first, so in_rom
    // counts just the files that have INROM without it.
    if (data.dwFileAttributes & ce::FILE_ATTRIBUTE_ROMMODULE) {
      ++rom_modules;
    } else if (data.dwFileAttributes & ce::FILE_ATTRIBUTE_INROM) {
      ++in_rom;
    }
  }
  EXPECT_GE(dlls, 40);
  EXPECT_GE(exes, 30);
  EXPECT_GE(without_version, 3);
  // Each program lands in exactly one of the two version counters, so this allows at most 6
  // programs without a version, while the line above asks for at least 3.
  EXPECT_GE(with_version, dlls + exes - 6);
  EXPECT_GE(with_icons, 25);
  EXPECT_GE(in_rom, 20);
  EXPECT_GE(rom_modules, 40);

  struct Expect {
    const wchar_t* path;
    const wchar_t* company;  // nullptr: no version resource
    const wchar_t* description;
    ce::DWORD rom_bits;
  };
  // Besides ordinary entries the table pins some odd ones: a company written in two ways within
  // one folder, a company name of three blanks, and two programs with no version resource.
  const Expect kExpect[] = {
      {L"\\Windows\\coredll.dll", L"Microsoft Corporation", L"Windows CE Core Library",
       ce::FILE_ATTRIBUTE_INROM | ce::FILE_ATTRIBUTE_ROMMODULE},
      {L"\\Windows\\iPAQUtil.dll", L"Hewlett-Packard Company", L"iPAQ Utility Library",
       ce::FILE_ATTRIBUTE_INROM},
      {L"\\setup.dll", L"Fabrikam, Inc.", L"Fabrikam Setup Helper", 0},
      {L"\\Program Files\\Contoso Backup\\cbkview.exe", L"CONTOSO LTD.", L"Backup Viewer", 0},
      {L"\\Program Files\\Contoso Backup\\backup.exe", L"Contoso Ltd.", L"Contoso Backup", 0},
      {L"\\Program Files\\Northwind\\Ledger\\ledger.exe", L"   ", L"Pocket Ledger", 0},
      {L"\\Windows\\atmelwlan.dll", nullptr, nullptr, ce::FILE_ATTRIBUTE_INROM},
      {L"\\Program Files\\Northwind\\Ledger\\nwcore.dll", nullptr, nullptr, 0},
  };
  for (const Expect& e : kExpect) {
    SCOPED_TRACE(ce::WideToUtf8(e.path));
    const ce::DWORD attributes = Fs().GetFileAttributes(e.path);
    ASSERT_NE(attributes, ce::INVALID_FILE_ATTRIBUTES);
    // The mask drops the other attribute bits, so a hidden or read-only flag can't upset the
    // comparison, while a ROM bit too many still does.
    EXPECT_EQ(attributes & (ce::FILE_ATTRIBUTE_INROM | ce::FILE_ATTRIBUTE_ROMMODULE), e.rom_bits);
    const auto block = ce::GetFileVersionInfo(*Fs().ReadFile(e.path, 1 << 22));
    if (!e.company) {
      EXPECT_FALSE(block);
      continue;
    }
    ASSERT_TRUE(block);
    EXPECT_EQ(ce::VerQueryString(*block, L"\\StringFileInfo\\040904B0\\CompanyName"), e.company);
    EXPECT_EQ(ce::VerQueryString(*block, L"\\StringFileInfo\\040904B0\\FileDescription"),
              e.description);
  }
}

TEST_F(SampleContent, ProcessesRunFilesOfTheImage) {
  auto snap = s_image->GetKernel().CreateToolhelp32Snapshot(ce::TH32CS_SNAPPROCESS, 0);
  ce::PROCESSENTRY32 process;
  std::set<std::wstring> names;
  int count = 0;
  for (bool ok = snap.Process32First(process); ok; ok = snap.Process32Next(process)) {
    ++count;
    // Lower case, because the list of critical names below is looked up in that form.
    names.insert(ce::ToLower(process.szExeFile));
    auto modules =
        s_image->GetKernel().CreateToolhelp32Snapshot(ce::TH32CS_SNAPMODULE, process.th32ProcessID);
    ce::MODULEENTRY32 module;
    for (bool more = modules.Module32First(module); more; more = modules.Module32Next(module)) {
      // The record names the folder a module was loaded from, if any.
      const std::wstring folder = module.szExePath.empty() ? L"\\Windows" : module.szExePath;
      // With an empty szExePath, a module "coredll.dll" is looked for as "\Windows\coredll.dll".
      const std::wstring path = folder + L"\\" + module.szModule;
      EXPECT_TRUE(Exists(path)) << ce::WideToUtf8(process.szExeFile) << ": "
                                << ce::WideToUtf8(path);
    }
  }
  EXPECT_GE(count, 20);
  for (const wchar_t* critical :
       {L"nk.exe", L"filesys.exe", L"device.exe", L"gwes.exe", L"services.exe", L"shell32.exe"}) {
    EXPECT_TRUE(names.count(critical)) << ce::WideToUtf8(critical);
  }
  // The snapshot gives only the name of each process, so the full paths are checked from the
  // device description itself.
  std::ifstream in(s_dir / "device.json");
  const auto json = nlohmann::json::parse(in);
  for (const auto& p : json["processes"]) {
    EXPECT_TRUE(Exists(ce::Utf8ToWide(p["path"].get<std::string>()))) << p["path"];
  }
}

TEST_F(SampleContent, ClassServersExistExceptTheOneMissingOnPurpose) {
  std::set<std::wstring> missing;
  int controls = 0;
  for (const std::wstring& clsid : Subkeys(RootKey::ClassesRoot, L"CLSID")) {
    // The empty name asks for the key's default value, which holds the server's file name.
    const std::wstring server =
        String(RootKey::ClassesRoot, L"CLSID\\" + clsid + L"\\InprocServer32", L"");
    // Counted before the skip below, so a class with a Control key but no in-process server still
    // adds to the total.
    ce::RegKey control;
    if (Reg().OpenKey(RootKey::ClassesRoot, L"CLSID\\" + clsid + L"\\Control", control) ==
        ce::ERROR_SUCCESS) {
      ++controls;
    }
    if (server.front() == L'<') continue;
    // A name without a backslash is taken to be in \Windows: "sigpad.ocx" is looked for as
    // "\Windows\sigpad.ocx".
    const std::wstring path =
        server.find(L'\\') == std::wstring::npos ? L"\\Windows\\" + server : server;
    if (!Exists(path)) missing.insert(server);
  }
  // Comparing the whole set fails in both directions: when another server goes missing and when
  // the one left out on purpose turns up.
  EXPECT_EQ(missing, std::set<std::wstring>{L"sigpad.ocx"});
  EXPECT_GE(controls, 8);
}

TEST_F(SampleContent, ActiveDriversNameTheirKeysAndLibraries) {
  std::set<std::wstring> missing_keys, missing_dlls, prefixes;
  for (const std::wstring& entry : Subkeys(RootKey::LocalMachine, L"Drivers\\Active")) {
    // An active entry only points to its driver: its Key value is the path, under the same root,
    // of the key that holds Prefix and the library name.
    const std::wstring key = String(RootKey::LocalMachine, L"Drivers\\Active\\" + entry, L"Key");
    if (key.front() == L'<') continue;
    ce::RegKey driver;
    if (Reg().OpenKey(RootKey::LocalMachine, key, driver) != ce::ERROR_SUCCESS) {
      missing_keys.insert(key);
      continue;
    }
    if (auto prefix = Reg().QueryString(driver, L"Prefix")) prefixes.insert(*prefix);
    // The library may be named by any of these three values. Each one that is present has to name
    // a file in \Windows.
    for (const wchar_t* name : {L"Dll", L"FSD", L"Tsp"}) {
      if (auto dll = Reg().QueryString(driver, name); dll && !Exists(L"\\Windows\\" + *dll)) {
        missing_dlls.insert(*dll);
      }
    }
  }
  EXPECT_EQ(missing_keys, std::set<std::wstring>{L"Drivers\\BuiltIn\\CameraSleeve"});
  // The streamed message is evaluated only when the check fails, and then the set has a first
  // element to show.
  EXPECT_TRUE(missing_dlls.empty()) << ce::WideToUtf8(*missing_dlls.begin());
  // The set compares case, so "COM" and "com" are two separate prefixes and both must occur.
  for (const wchar_t* p : {L"WAM", L"WAV", L"ACM", L"BTC", L"BTP", L"COM", L"com", L"SIP", L"NDS",
                           L"ATL", L"DSK", L"INF", L"MOD", L"ADP", L"PSM", L"GIO"}) {
    EXPECT_TRUE(prefixes.count(p)) << ce::WideToUtf8(p);
  }
}

TEST_F(SampleContent, UninstallLogsAreUtf16AndListMostlyFilesThatExist) {
  std::set<std::wstring> missing, withoutLog;
  int apps = 0;
  for (const std::wstring& app : Subkeys(RootKey::LocalMachine, L"Software\\Apps")) {
    ce::RegKey key;
    ASSERT_EQ(Reg().OpenKey(RootKey::LocalMachine, L"Software\\Apps\\" + app, key),
              ce::ERROR_SUCCESS);
    // Entries without an InstlDirCnt number are not counted as installed programs and need no log.
    if (!Reg().QueryDword(key, L"InstlDirCnt")) continue;
    ++apps;
    const auto bytes = Fs().ReadFile(L"\\Windows\\" + app + L".unload", 1 << 20);
    if (!bytes) {
      withoutLog.insert(app);
      continue;
    }
    ASSERT_GE(bytes->size(), 2u);
    // FF FE is the UTF-16 little-endian byte-order mark. The size check above makes both bytes
    // readable.
    EXPECT_FALSE((*bytes)[0] == 0xFF && (*bytes)[1] == 0xFE) << "no byte-order mark";
    std::vector<std::wstring> lines;
    std::wstring line;
    for (wchar_t c : ce::Utf16LeToWide(*bytes, false)) {
      if (c == L'\n') {
        while (!line.empty() && (line.back() == L'\r' || line.back() == L' ')) line.pop_back();
        // Trailing blanks went first, so a line of blanks is already empty here and the erase
        // leaves it so.
        line.erase(0, line.find_first_not_of(L' '));
        lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    EXPECT_TRUE(line.empty()) << "the last line ends with a line feed";
    // A file record is three lines: "0" or "1", the folder, the file name. Other lines are passed
    // one at a time, and the bound keeps i + 2 inside the list.
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
      if (lines[i] != L"0" && lines[i] != L"1") continue;
      const std::wstring& dir = lines[i + 1];
      // The folder "\" gets no second backslash, while "\Windows" gets one before the file name.
      const std::wstring path = dir + (dir.back() == L'\\' ? L"" : L"\\") + lines[i + 2];
      if (!Exists(path)) missing.insert(lines[i + 2]);
      // Together with the loop's own step this moves past all three lines, so a folder or file
      // name is not taken for the start of a record.
      i += 2;
    }
  }
  EXPECT_GE(apps, 5);
  EXPECT_EQ(missing, (std::set<std::wstring>{L"backup.log", L"ledger.bak", L"nwrt.dll"}));
  // One program's log was deleted behind the installer's back.
  EXPECT_EQ(withoutLog, (std::set<std::wstring>{L"Litware Voice Notes"}));
}

TEST_F(SampleContent, OwnerRecordHoldsItsFieldsAtTheirOffsets) {
  ce::RegKey owner;
  ASSERT_EQ(Reg().OpenKey(RootKey::CurrentUser, L"ControlPanel\\Owner", owner), ce::ERROR_SUCCESS);
  const auto record = Reg().QueryBinary(owner, L"Owner");
  ASSERT_TRUE(record);
  ASSERT_LE(record->size(), 1024u);
  auto field = [&](std::size_t offset, std::size_t max_chars) {
    // The offset is in bytes and max_chars in two-byte characters. The last field would end at 566
    // + 2000 = 2566, so the end is cut to the record's size, which is at most 1024.
    const std::size_t end = std::min(record->size(), offset + 2 * max_chars);
    return ce::Utf16LeToWide(record->data() + offset, end - offset, true);
  };
  EXPECT_EQ(field(0, 71), L"Mara Halden");
  EXPECT_EQ(field(72, 71), L"Halden Field Surveys");
  EXPECT_EQ(field(144, 371), L"1420 Orchard Lane\r\nSuite 5\r\nPortland, OR 97201");
  EXPECT_EQ(field(516, 49), L"(503) 555-0142");
  EXPECT_EQ(field(566, 1000), L"mara@haldensurveys.example");
  EXPECT_EQ(String(RootKey::LocalMachine, L"Ident", L"Name"), L"Halden_PPC");
}

TEST_F(SampleContent, AdaptersHaveTcpIpSettingsAndFoldersExist) {
  std::vector<ce::IP_ADAPTER_INDEX_MAP> table;
  ce::DWORD size = 0;
  // The first call passes no table and only gets the size, which the second call then uses.
  s_image->GetNetwork().GetInterfaceInfo(nullptr, &size);
  ASSERT_EQ(s_image->GetNetwork().GetInterfaceInfo(&table, &size), ce::NO_ERROR);
  // What each connection shows is checked with the Network page.
  ASSERT_EQ(table.size(), 4u);
  std::set<ce::DWORD> dhcp;
  for (const auto& adapter : table) {
    const std::wstring tcp = L"Comm\\" + adapter.Name + L"\\Parms\\TcpIp";
    ce::RegKey key;
    ASSERT_EQ(Reg().OpenKey(RootKey::LocalMachine, tcp, key), ce::ERROR_SUCCESS);
    // 99 stands for a missing EnableDHCP. It would end up in the set and fail the comparison
    // below, which also asks for both a fixed and a DHCP adapter.
    dhcp.insert(Reg().QueryDword(key, L"EnableDHCP").value_or(99));
  }
  EXPECT_EQ(dhcp, (std::set<ce::DWORD>{0, 1}));

  ce::RegKey folders;
  ASSERT_EQ(Reg().OpenKey(RootKey::LocalMachine, L"Explorer\\Shell Folders", folders),
            ce::ERROR_SUCCESS);
  ce::RegValue value;
  for (ce::DWORD i = 0; Reg().EnumValue(folders, i, value) == ce::ERROR_SUCCESS; ++i) {
    const std::wstring path = ce::Utf16LeToWide(value.data);
    EXPECT_TRUE(Fs().GetFileAttributes(path) & ce::FILE_ATTRIBUTE_DIRECTORY)
        << ce::WideToUtf8(path);
  }
  for (const wchar_t* name : {L"Cache", L"Cookies", L"History"}) {
    const std::wstring path =
        String(RootKey::CurrentUser,
               L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", name);
    EXPECT_TRUE(Exists(path)) << ce::WideToUtf8(path);
  }
  ce::WIN32_FIND_DATA card;
  auto find = s_image->GetStorageCards().FindFirstFlashCard(card);
  ASSERT_TRUE(find.IsValid());
  EXPECT_EQ(card.cFileName, L"Storage Card");
  // The enumeration starts from the invalid GUID, and each call moves `guid` on to the next
  // volume, so it must not be reset inside the loop.
  ce::CEGUID guid = ce::CEGUID::Invalid();
  std::wstring volume;
  int volumes = 0;
  while (s_image->GetDatabases().CeEnumDBVolumes(guid, volume)) {
    ++volumes;
    EXPECT_TRUE(Exists(volume)) << ce::WideToUtf8(volume);
  }
  EXPECT_EQ(volumes, 2);
}

}  // namespace
