// The rows of each category gathered from a device made in code: with and
// without the maker's library, the owner record, the task switch list, the
// start-up folder and the folder list.
#include "modules/system/sysinfo_collect.h"

#include <gtest/gtest.h>

#include "sysinfo_fixture.h"

namespace korvane::test {
namespace {

using ce::RootKey;

// Adds short helpers to the device fixture. A test first alters m_desc, the registry or the files,
// then gathers the rows and compares names and values.
class SysInfoCollectTest : public SysInfoDeviceTest {
 protected:
  // Makes a new collector for each call, so a test can change the device between calls. The folder
  // list passed is empty, which is why the folder test calls the collector itself.
  SysInfoRows Gather(SysInfoCategory category, SysInfoUse use = SysInfoUse::List) {
    SysInfoCollector collector(Source());
    return collector.Gather(category, use, FolderList());
  }
  void WriteOwner(const std::vector<std::uint8_t>& record) {
    Registry().SetBinary(Key(RootKey::CurrentUser, L"ControlPanel\\Owner"), L"Owner", record);
  }
  // Builds a 600-byte record of zeros with the name at byte 0 and the address at byte 144. A name
  // has room for 71 UTF-16 units and a terminator (72 * 2 = 144); a longer one would be
  // overwritten by the address.
  static std::vector<std::uint8_t> OwnerBytes(const std::wstring& name,
                                              const std::wstring& address) {
    std::vector<std::uint8_t> record(600, 0);
    // std::copy does not grow the vector, so offset plus text must stay within the 600 bytes.
    const auto put = [&record](std::size_t offset, const std::wstring& text) {
      const auto bytes = ce::WideToUtf16Le(text, false);
      std::copy(bytes.begin(), bytes.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
    };
    put(0, name);
    put(144, address);
    return record;
  }
};

TEST_F(SysInfoCollectTest, MemoryWithoutTheLibraryHasSixRows) {
  m_desc.memory = ce::MemoryDesc{};
  m_desc.memory->total_phys = 29151232;
  m_desc.memory->total_page_file = 4096;
  m_desc.memory->avail_page_file = 1024;
  m_desc.store = ce::StoreDesc{30994432, 22306816};
  const SysInfoRows rows = Gather(kSysInfoMemory);
  EXPECT_EQ(NamesOf(rows),
            (Names{L"Total Physical Memory", L"Alloc. Storage Memory", L"Alloc. Program Memory",
                   L"Page Size", L"Total Page File Size", L"Available Page File Size"}));
  // The total is program and storage memory together: 29151232 + 30994432 = 60145664 bytes, and
  // divided by 1048576 that is 57.36 MB.
  EXPECT_EQ(ValueOf(rows, L"Total Physical Memory"), L"57.36 MB");
  // Uses the first number of the store, 30994432 / 1048576 = 29.56; the second one appears in no
  // row.
  EXPECT_EQ(ValueOf(rows, L"Alloc. Storage Memory"), L"29.56 MB");
  EXPECT_EQ(ValueOf(rows, L"Alloc. Program Memory"), L"27.80 MB");
  EXPECT_EQ(ValueOf(rows, L"Page Size"), L"4096");
  // Page file sizes are shown as plain bytes, without the conversion to MB.
  EXPECT_EQ(ValueOf(rows, L"Total Page File Size"), L"4096");
  EXPECT_EQ(ValueOf(rows, L"Available Page File Size"), L"1024");
}

TEST_F(SysInfoCollectTest, LibraryRowsOnlyForFunctionsThatAnswer) {
  InstallLibrary({{"iPAQGetRomSize", Number(33554432)},
                  {"iPAQGetRomIsFlash", Number(0)},
                  {"iPAQGetFlashChipType", Failing(true)},
                  {"iPAQGetFlashBlockSize", Number(131072)},
                  {"iPAQGetDisplayType", Text(L"3.5\" TFT")}});
  const SysInfoRows memory = Gather(kSysInfoMemory);
  // The library's rows stand between the program memory and the page size, and the flash chip type
  // is absent.
  EXPECT_EQ(NamesOf(memory),
            (Names{L"Total Physical Memory", L"Alloc. Storage Memory", L"Alloc. Program Memory",
                   L"ROM Size", L"ROM Is Flash", L"Flash Block Size", L"Page Size",
                   L"Total Page File Size", L"Available Page File Size"}));
  EXPECT_EQ(ValueOf(memory, L"ROM Size"), L"33554432");
  EXPECT_EQ(ValueOf(memory, L"ROM Is Flash"), L"No");
  const SysInfoRows display = Gather(kSysInfoDisplay);
  // Type is the one row here that comes from the library; the others are there although no
  // function was installed for them.
  EXPECT_EQ(NamesOf(display), (Names{L"Type", L"Driver Version", L"Horizontal Pixels",
                                     L"Vertical Pixels", L"Color Depth"}));
  EXPECT_EQ(ValueOf(display, L"Type"), L"3.5\" TFT");
  EXPECT_EQ(ValueOf(display, L"Horizontal Pixels"), L"240");
}

TEST_F(SysInfoCollectTest, LibraryTextsAreCutToTheCallersBuffer) {
  InstallLibrary({{"iPAQGetManufacturer", Text(std::wstring(300, L'm'))}});
  // Of 300 characters 199 remain, which with the terminator makes 200.
  EXPECT_EQ(ValueOf(Gather(kSysInfoDevice), L"Manufacturer"), std::wstring(199, L'm'));
}

TEST_F(SysInfoCollectTest, DeviceRowsWithoutTheLibrary) {
  m_desc.system.processor.type = 4000;
  m_desc.system.processor.level = 4;
  m_desc.system.os_version = ce::OsVersionDesc{4, 20, 1081, 3, L""};
  m_desc.system.now = ce::ParseUtcTime("2004-05-28T09:05:03Z");
  const SysInfoRows rows = Gather(kSysInfoDevice);
  EXPECT_EQ(NamesOf(rows),
            (Names{L"Processor Type", L"OS Version", L"OS Name", L"System Time (UTC)", L"Time Zone",
                   L"Locale Identifier", L"Language Identifier", L"OEM Code Page"}));
  EXPECT_EQ(ValueOf(rows, L"Processor Type"), L"MIPS R4000");
  // Major and minor version are joined by a point and followed by the build: 4, 20 and 1081 give
  // 4.20 Build 1081.
  EXPECT_EQ(ValueOf(rows, L"OS Version"), L"4.20 Build 1081");
  EXPECT_EQ(ValueOf(rows, L"OS Name"), L"Microsoft Windows CE");
  // Month and day are not padded and the year has two digits, while the time keeps its leading
  // zeros.
  EXPECT_EQ(ValueOf(rows, L"System Time (UTC)"), L"5/28/04 09:05:03");
  EXPECT_EQ(ValueOf(rows, L"Time Zone"), L"Pacific Daylight Time (Pacific Standard Time 2:00)");
  // The language is written as four hexadecimal digits.
  EXPECT_EQ(ValueOf(rows, L"Language Identifier"), L"0409");
  EXPECT_EQ(ValueOf(rows, L"OEM Code Page"), L"437");
}

TEST_F(SysInfoCollectTest, ProcessorFromTheSystemOnlyWhenTheLibraryGivesNone) {
  InstallLibrary({{"iPAQGetManufacturer", Text(L"Hewlett-Packard")},
                  {"iPAQGetProcessorType", Failing(true)},
                  {"iPAQGetSerialNumber", Text(L"TW1")}});
  // No version from the system: the zeroed record, and no name.
  m_desc.system.time_zone.daylight_name.clear();
  m_desc.system.time_zone.standard_name.clear();
  const SysInfoRows rows = Gather(kSysInfoDevice);
  // The fallback processor row still follows the serial number, so the order does not depend on
  // who supplied the type. OS Name is missing because no version was given.
  EXPECT_EQ(NamesOf(rows), (Names{L"Manufacturer", L"Serial No.", L"Processor Type", L"OS Version",
                                  L"System Time (UTC)", L"Locale Identifier",
                                  L"Language Identifier", L"OEM Code Page"}));
  EXPECT_EQ(ValueOf(rows, L"Processor Type"), L"StrongARM");
  EXPECT_EQ(ValueOf(rows, L"OS Version"), L"0.0 Build 0");
}

TEST_F(SysInfoCollectTest, LibraryProcessorTypeReplacesTheSystemsOne) {
  InstallLibrary({{"iPAQGetProcessorType", Text(L"Intel PXA255")}});
  const SysInfoRows rows = Gather(kSysInfoDevice);
  EXPECT_EQ(ValueOf(rows, L"Processor Type"), L"Intel PXA255");
  // Counts the rows, since ValueOf alone would not show a second Processor Type row from the
  // system.
  EXPECT_EQ(std::count_if(rows.items.begin(), rows.items.end(),
                          [](const SysInfoItem& i) { return i.name == L"Processor Type"; }),
            1);
}

TEST_F(SysInfoCollectTest, OwnerRowsOnlyFromAReadableRecord) {
  // No key: no rows, and reading creates nothing.
  EXPECT_TRUE(Gather(kSysInfoOwner).items.empty());
  ce::RegKey key;
  // Checked after the gathering above: a collector that opened the key by creating it would make
  // this succeed.
  EXPECT_NE(Registry().OpenKey(RootKey::CurrentUser, L"ControlPanel\\Owner", key),
            ce::ERROR_SUCCESS);
  // Longer than the 1024 bytes read.
  WriteOwner(std::vector<std::uint8_t>(1026, 'a'));
  EXPECT_TRUE(Gather(kSysInfoOwner).items.empty());

  WriteOwner(OwnerBytes(L"Mara", L"1 Lane\r\nSuite 5"));
  const SysInfoRows list = Gather(kSysInfoOwner, SysInfoUse::List);
  EXPECT_EQ(NamesOf(list), (Names{L"Owner", L"Company", L"Address", L"Telephone", L"Email"}));
  EXPECT_TRUE(list.anyText);
  EXPECT_EQ(ValueOf(list, L"Address"), L"1 Lane, Suite 5");
  // The same record read for a report keeps the line break that the list turns into a comma and a
  // space.
  EXPECT_EQ(ValueOf(Gather(kSysInfoOwner, SysInfoUse::Report), L"Address"), L"1 Lane\r\nSuite 5");

  // A blank record can still be read: it gives the five rows with anyText false, whereas a missing
  // or oversized one gives no rows.
  WriteOwner(std::vector<std::uint8_t>(600, 0));
  const SysInfoRows empty = Gather(kSysInfoOwner);
  EXPECT_EQ(empty.items.size(), 5u);
  EXPECT_FALSE(empty.anyText);
}

TEST_F(SysInfoCollectTest, TaskSwitchRowsAreTrimmedNonEmptyTexts) {
  const std::wstring list = kTaskSwitchKey;
  // The trailing blanks and the tab must be gone from the value, and Blank, which is nothing but
  // blanks, must give no row.
  SetText(RootKey::CurrentUser, list, L"Word", L"\\Windows\\pword.exe  \t");
  SetText(RootKey::CurrentUser, list, L"Blank", L"   ");
  Registry().SetDword(Key(RootKey::CurrentUser, list), L"Count", 3);
  // 130 characters and the terminator need 262 bytes: more than is read.
  SetText(RootKey::CurrentUser, list, L"Long", std::wstring(130, L'x'));
  // 129 characters and the terminator take 260 bytes, the longest text of this test that still
  // gives a row.
  SetText(RootKey::CurrentUser, list, L"Fits", std::wstring(129, L'y'));
  SetText(RootKey::CurrentUser, list, L"Backup", L"backup.exe /safe");
  const SysInfoRows rows = Gather(kSysInfoTaskSwitch);
  // The rows keep the order in which the values were written; nothing is sorted here.
  EXPECT_EQ(NamesOf(rows), (Names{L"Word", L"Fits", L"Backup"}));
  EXPECT_EQ(ValueOf(rows, L"Word"), L"\\Windows\\pword.exe");
  EXPECT_EQ(ValueOf(rows, L"Backup"), L"backup.exe /safe");
}

TEST_F(SysInfoCollectTest, StartUpRowsShowTheTargetOnlyWhenItExists) {
  Write(L"\\Windows\\poutlook.exe", "MZ");
  Write(L"\\Windows\\clock.exe", "MZ");
  // Quotes and trailing blanks around the path are removed before the target is looked up, so this
  // row shows the program.
  Write(L"\\Windows\\StartUp\\Outlook.lnk", Shortcut("\"\\Windows\\poutlook.exe\"  "));
  // clock.exe exists, but the shortcut also carries an argument, and the row then shows the
  // shortcut's own path.
  Write(L"\\Windows\\StartUp\\Clock.lnk", Shortcut("\"\\Windows\\clock.exe\" /boot"));
  Write(L"\\Windows\\StartUp\\Gone.lnk", Shortcut("\\Program Files\\gone.exe"));
  Write(L"\\Windows\\StartUp\\desktop.ini", "[.ShellClassInfo]\r\n");
  const SysInfoRows rows = Gather(kSysInfoAutoStart);
  // The order is alphabetical without regard to case, which puts desktop.ini between Clock.lnk and
  // Gone.lnk, and not the order of writing.
  EXPECT_EQ(NamesOf(rows), (Names{L"Clock.lnk", L"desktop.ini", L"Gone.lnk", L"Outlook.lnk"}));
  EXPECT_EQ(ValueOf(rows, L"Outlook.lnk"), L"\\Windows\\poutlook.exe");
  EXPECT_EQ(ValueOf(rows, L"Clock.lnk"), L"\\Windows\\StartUp\\Clock.lnk");
  EXPECT_EQ(ValueOf(rows, L"Gone.lnk"), L"\\Windows\\StartUp\\Gone.lnk");
  EXPECT_EQ(ValueOf(rows, L"desktop.ini"), L"\\Windows\\StartUp\\desktop.ini");
  EXPECT_TRUE(rows.anyText);
}

TEST_F(SysInfoCollectTest, StartUpWithoutShortcuts) {
  // Gathered before any file is written to the start-up folder: the result is no rows, not an
  // error.
  EXPECT_TRUE(Gather(kSysInfoAutoStart).items.empty());
  Write(L"\\Windows\\StartUp\\notes.txt", "not a shortcut");
  Write(L"\\Windows\\StartUp\\Empty.lnk", Shortcut("  "));
  const SysInfoRows rows = Gather(kSysInfoAutoStart);
  EXPECT_EQ(rows.items.size(), 2u);
  // Both files are listed, yet neither supplies a target text, so anyText says something the row
  // count does not.
  EXPECT_FALSE(rows.anyText);
}

TEST_F(SysInfoCollectTest, FolderListFromMachineAndBrowserFolders) {
  const std::wstring machine = L"Explorer\\Shell Folders";
  SetText(RootKey::LocalMachine, machine, L"My Documents", L"\\My Documents ");
  SetText(RootKey::LocalMachine, machine, L"IE Cache", L"\\Old Cache");
  // A blank folder of the machine stays in the list with empty text, while the blank Cookies value
  // of the browser below is left out.
  SetText(RootKey::LocalMachine, machine, L"Empty", L"  ");
  Registry().SetDword(Key(RootKey::LocalMachine, machine), L"Version", 2);
  const std::wstring user =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  SetText(RootKey::CurrentUser, user, L"History", L"\\History");
  SetText(RootKey::CurrentUser, user, L"Cookies", L"  ");
  // Cache is listed as IE Cache and replaces the machine's \Old Cache in place, so the pair keeps
  // its second position. History has no counterpart and is appended as IE History.
  SetText(RootKey::CurrentUser, user, L"Cache", L"\\Cache\t");
  const FolderList folders = SysInfoCollector(Source()).BuildFolderList();
  const std::vector<FolderList::Pair> expected = {{L"My Documents", L"\\My Documents"},
                                                  {L"IE Cache", L"\\Cache"},
                                                  {L"Empty", L""},
                                                  {L"IE History", L"\\History"}};
  EXPECT_EQ(folders.Pairs(), expected);

  SysInfoCollector collector(Source());
  // The rows come from the list handed in, so a caller decides which build of it is shown.
  const SysInfoRows rows = collector.Gather(kSysInfoFolders, SysInfoUse::List, folders);
  EXPECT_EQ(NamesOf(rows), (Names{L"My Documents", L"IE Cache", L"Empty", L"IE History"}));
  EXPECT_EQ(rows.items[1].value, L"\\Cache");
}

TEST_F(SysInfoCollectTest, DeletingATaskSwitchEntry) {
  SetText(RootKey::CurrentUser, kTaskSwitchKey, L"Word", L"pword.exe");
  EXPECT_EQ(DeleteTaskSwitchEntry(Registry(), L"Word"), ce::ERROR_SUCCESS);
  EXPECT_TRUE(Gather(kSysInfoTaskSwitch).items.empty());
  // The second delete finds nothing and returns the code that the page turns into its error box.
  EXPECT_EQ(DeleteTaskSwitchEntry(Registry(), L"Word"), ce::ERROR_FILE_NOT_FOUND);
}

TEST_F(SysInfoCollectTest, NoDeviceNoRows) {
  // An empty source stands for no device. These categories and the folder list come out empty,
  // while memory still gives its rows with zeros.
  SysInfoCollector collector({});
  for (SysInfoCategory c : {kSysInfoOwner, kSysInfoTaskSwitch, kSysInfoAutoStart})
    EXPECT_TRUE(collector.Gather(c, SysInfoUse::List, {}).items.empty()) << c;
  EXPECT_TRUE(collector.BuildFolderList().Empty());
  EXPECT_EQ(ValueOf(collector.Gather(kSysInfoMemory, SysInfoUse::List, {}), L"Page Size"), L"0");
}

}  // namespace
}  // namespace korvane::test
