// Object-store databases, storage-card enumeration and the maker's library.
// clang-format off
// The platform headers come first: filesystem.h names the host's struct
// stat, which <sys/stat.h> (pulled in by gtest) would hide behind stat().
#include "platform/database.h"
#include "platform/device_library.h"
#include "platform/file_attributes.h"
#include "platform/storage_card.h"
#include "tests/platform/device_fixture.h"

#include <gtest/gtest.h>
// clang-format on

namespace ce {
namespace {

// Reads the fixture afresh on each call, so a test may change or consume its copy. If loading
// fails, the failure is recorded and an empty description is returned, because a fatal assertion
// cannot be used in a function with a result.
DeviceDescription FullImage() {
  std::vector<ParseError> errors;
  auto d = LoadDeviceJson(devtest::FixtureImage("full") / "device.json", &errors);
  EXPECT_TRUE(d);
  return d ? *d : DeviceDescription{};
}

// Collects the ids a walk yields; type 0 takes in databases of every type. The find handle is
// destroyed on return, and callers read GetLastError() afterwards, so closing a walk must leave
// the last error as it was.
std::vector<CEOID> WalkDatabases(DatabaseStore& store, DWORD type = 0) {
  std::vector<CEOID> out;
  DatabaseFind find = store.CeFindFirstDatabase(type);
  EXPECT_TRUE(find.IsValid());
  // Id 0 ends the walk both at its proper end and on a failure. Only the last error tells the two
  // apart.
  for (CEOID oid; (oid = store.CeFindNextDatabase(find)) != 0;) out.push_back(oid);
  return out;
}

TEST(Databases, WalkAndInformationRecords) {
  FaultTable faults;
  DatabaseStore store(FullImage().databases, faults);
  auto oids = WalkDatabases(store);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
  // The ids come in the order of the image, not sorted. 0x01000004 is absent because it belongs to
  // a mounted volume, which this walk does not cover.
  ASSERT_EQ(oids, (std::vector<CEOID>{0x01000002, 0x01000001, 0x01000003}));
  // A type narrows the walk to the databases that carry it; the one without a type does not match.
  EXPECT_EQ(WalkDatabases(store, 25), std::vector<CEOID>{0x01000002});

  CEOIDINFO info;
  ASSERT_TRUE(store.CeOidGetInfo(oids[0], info));
  EXPECT_EQ(info.wObjType, OBJTYPE_DATABASE);
  // Refers into info, so it shows the first database only until the next CeOidGetInfo call fills
  // info again.
  const CEDBASEINFO& db = info.infDatabase;
  EXPECT_TRUE(db.dwFlags & CEDB_VALIDTYPE);
  EXPECT_EQ(db.szDbaseName, L"Contacts Database");
  EXPECT_EQ(db.dwDbaseType, 25u);
  EXPECT_EQ(db.wNumRecords, 12);
  EXPECT_EQ(db.dwSize, 8192u);
  EXPECT_EQ(db.ftLastModified, *ParseUtcTime("2004-05-30T18:02:11Z"));
  // Fatal, because the entries of rgSortSpecs read below mean something only up to this count.
  ASSERT_EQ(db.wNumSortOrder, 2);
  EXPECT_EQ(db.rgSortSpecs[0].propid, 0x3A06001Fu);
  EXPECT_EQ(db.rgSortSpecs[1].dwFlags, CEDB_SORT_DESCENDING | CEDB_SORT_CASEINSENSITIVE);

  ASSERT_TRUE(store.CeOidGetInfo(oids[1], info));
  EXPECT_FALSE(info.infDatabase.dwFlags & CEDB_VALIDTYPE);  // the image gives no type
  EXPECT_EQ(info.infDatabase.wNumSortOrder, 0);

  // Databases of mounted volumes answer by object id too.
  ASSERT_TRUE(store.CeOidGetInfo(0x01000004, info));
  EXPECT_EQ(info.infDatabase.szDbaseName, L"Appointments Database");

  EXPECT_FALSE(store.CeOidGetInfo(0x0BADBAD0, info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Databases, MountedVolumes) {
  FaultTable faults;
  DatabaseStore store(FullImage().databases, faults);
  // The guid is the cursor of the enumeration: the invalid one asks for the first volume, and each
  // call replaces it with the volume just given.
  CEGUID guid = CEGUID::Invalid();
  std::wstring name;
  std::vector<std::wstring> names;
  while (store.CeEnumDBVolumes(guid, name, 255)) names.push_back(name);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
  EXPECT_EQ(names, (std::vector<std::wstring>{L"\\pim.vol", L"\\Storage Card\\mail.cdb"}));

  // Setting the cursor back starts over from the first volume.
  guid = CEGUID::Invalid();
  // A name longer than the limit is cut and the call still succeeds. The limit counts characters
  // without a terminator: 3 leaves the backslash, p and i.
  ASSERT_TRUE(store.CeEnumDBVolumes(guid, name, 3));
  EXPECT_EQ(name, L"\\pi");
}

TEST(Databases, FailuresAsTheCallerSeesThem) {
  FaultTable faults;
  // A store for an image without a databases section, which reports the whole feature as
  // unsupported instead of an empty list.
  DatabaseStore none(std::nullopt, faults);
  EXPECT_FALSE(none.CeFindFirstDatabase(0).IsValid());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  CEGUID guid;
  std::wstring name;
  EXPECT_FALSE(none.CeEnumDBVolumes(guid, name));

  // A find that no call has opened is refused as a bad handle, which differs from the error at the
  // end of a walk.
  DatabaseFind closed;
  EXPECT_EQ(none.CeFindNextDatabase(closed), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // A walk that breaks after one database, each time it is walked.
  FaultTable breaking(FaultMap{{"CeFindNextDatabase", {ERROR_BADDB, 1}}});
  DatabaseStore store(FullImage().databases, breaking);
  // The second walk must yield one database again before it breaks. Were the steps counted across
  // walks, it would fail at once.
  for (int walk = 0; walk < 2; ++walk) {
    DatabaseFind find = store.CeFindFirstDatabase(0);
    EXPECT_NE(store.CeFindNextDatabase(find), 0u);
    EXPECT_EQ(store.CeFindNextDatabase(find), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BADDB));
  }
}

// Works on a private copy of the image, so tests can add and remove card folders without touching
// the fixture. The members are built in the order they are declared, and it matters: fs_ needs the
// path of image_, and cards_ needs fs_ and faults_.
class CardsTest : public ::testing::Test {
 protected:
  devtest::ImageCopy image_{"full"};
  HostFileSystem fs_{image_.Path() / "fs"};
  FaultTable faults_;
  StorageCards cards_{FullImage().storage_cards, fs_, faults_};

  // Lists the cards as a caller would. The first call already delivers an entry, so it is stored
  // before the loop asks for the next. With no card to list, the result is empty and the closing
  // error check is not reached.
  std::vector<std::wstring> Names() {
    std::vector<std::wstring> out;
    WIN32_FIND_DATA data;
    FlashCardFind find = cards_.FindFirstFlashCard(data);
    if (!find) return out;
    out.push_back(data.cFileName);
    while (cards_.FindNextFlashCard(find, data)) out.push_back(data.cFileName);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    return out;
  }
};

TEST_F(CardsTest, OnlyCardsWhoseFolderIsThereAreListed) {
  WIN32_FIND_DATA data;
  FlashCardFind find = cards_.FindFirstFlashCard(data);
  ASSERT_TRUE(find.IsValid());
  EXPECT_EQ(data.cFileName, L"Storage Card");
  // Masks the two bits of interest, so further attributes on the folder do not matter.
  EXPECT_EQ(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY),
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY);
  EXPECT_FALSE(cards_.FindNextFlashCard(find, data));  // "CF Card" has no folder

  // The folders change while cards_ stays the same object, so presence has to be looked up at each
  // search. The new folder comes second, since the order is that of the image and not of the
  // names.
  std::filesystem::create_directory(image_.Path() / "fs" / "CF Card");
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Storage Card", L"CF Card"}));
  std::filesystem::remove_all(image_.Path() / "fs" / "Storage Card");
  EXPECT_EQ(Names(), std::vector<std::wstring>{L"CF Card"});
  std::filesystem::remove_all(image_.Path() / "fs" / "CF Card");
  EXPECT_TRUE(Names().empty());
  EXPECT_FALSE(cards_.FindFirstFlashCard(data).IsValid());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
}

TEST_F(CardsTest, VolumesCarryTheCardFigures) {
  auto volumes = cards_.Volumes();
  // Both cards are given here even though "CF Card" has no folder at this point, unlike in the
  // search above. Their folders start with a backslash, which the found names lack.
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_EQ(volumes[0].folder, L"\\Storage Card");
  EXPECT_EQ(volumes[0].space.total_bytes, 67108864u);
  EXPECT_EQ(volumes[0].space.free_bytes_available, 16777216u);
}

TEST(DeviceLibrary, InstalledFunctionsAnswerByName) {
  FaultTable faults;
  DeviceLibrary lib(FullImage().device_library, faults);
  ASSERT_TRUE(lib.IsInstalled());
  // The name matches in any letter case, bare or with the Windows folder in front. The same file
  // name in another folder is not found.
  EXPECT_TRUE(lib.LoadLibrary(L"\\windows\\IPAQUTIL.DLL"));
  EXPECT_FALSE(lib.LoadLibrary(L"\\Temp\\iPAQUtil.dll"));
  EXPECT_FALSE(lib.LoadLibrary(L"other.dll"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  auto module = lib.LoadLibrary(L"iPAQUtil.dll");
  ASSERT_TRUE(module);
  auto rom = module->GetProcAddress("iPAQGetRomSize");
  ASSERT_TRUE(rom);
  DWORD size = 0;
  // Call answers nonzero for success and 0 for failure.
  EXPECT_NE(rom->Call(&size), 0);
  EXPECT_EQ(size, 33554432u);
  wchar_t text[200];
  EXPECT_EQ(rom->Call(text, 200), 0);  // a number function fills no text

  auto serial = module->GetProcAddress("iPAQGetSerialNumber");
  ASSERT_TRUE(serial);
  EXPECT_NE(serial->Call(text, 200), 0);
  EXPECT_EQ(std::wstring(text), L"4H38KL1Z");
  // Here the size includes the terminator, so 4 leaves room for "4H3", and a cut text still counts
  // as success.
  EXPECT_NE(serial->Call(text, 4), 0);
  EXPECT_EQ(std::wstring(text), L"4H3");

  auto date = module->GetProcAddress("iPAQGetRomDate");
  ASSERT_TRUE(date);  // exported, but fails
  EXPECT_EQ(date->Call(text, 200), 0);
  EXPECT_FALSE(date->Text());

  // A function the image leaves out cannot be looked up at all, whereas iPAQGetRomDate above is
  // found and fails only when called.
  EXPECT_FALSE(module->GetProcAddress("iPAQGetModelID"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
}

TEST(DeviceLibrary, NotInstalled) {
  FaultTable faults;
  DeviceLibrary lib(std::nullopt, faults);
  EXPECT_FALSE(lib.IsInstalled());
  // Even the library's own name is not found, with the same error that an unknown library gives.
  EXPECT_FALSE(lib.LoadLibrary(DeviceLibrary::kName));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

}  // namespace
}  // namespace ce
