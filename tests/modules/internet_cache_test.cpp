/*
 * Checks how a cache folder is measured and emptied, where the browser folders are looked up and
 * how the address history is counted and cleared. The folder cases write files and links into a
 * scratch image, run the code through its file system, then look under image.Root() on the host to
 * see what is really left. Link cases wrap that file system in a counter, so a walk that circles
 * shows up as too many listings. The registry cases start from an empty registry and add values
 * between calls, so one case covers both the absent and the present state.
 */
#include "modules/system/internet_cache.h"

#include <gtest/gtest.h>

#include "platform/file_attributes.h"
#include "platform/registry.h"
#include "tests/software/software_fixture.h"

namespace korvane {
namespace {

using test::TempImage;

// The first three files are all left out, so 4000 + 100 + 300 bytes still measure 0. The second
// index file shows that the name matches in capitals and below the top folder.
TEST(InternetCache, SizesSkipIndexFilesAndSystemFiles) {
  TempImage image;
  image.Write(L"\\Cache\\index.dat", 4000);
  image.Write(L"\\Cache\\Sub\\INDEX.DAT", 100);
  image.Write(L"\\Cache\\sys.bin", 300);
  // The attribute is what excludes this file; its name plays no part.
  image.SetAttributes(L"\\Cache\\sys.bin", ce::FILE_ATTRIBUTE_SYSTEM);
  EXPECT_EQ(CacheFolderSize(image.Fs(), L"\\Cache"), 0u);
  EXPECT_EQ(CacheHeading(0), L"Temporary Internet Files (Size: 0 bytes)");

  // Ordinary files count at any depth: 1000 + 24 = 1024.
  image.Write(L"\\Cache\\a.htm", 1000);
  image.Write(L"\\Cache\\Sub\\Deeper\\b.gif", 24);
  EXPECT_EQ(CacheFolderSize(image.Fs(), L"\\Cache"), 1024u);
  EXPECT_EQ(CacheFolderSize(image.Fs(), L"\\Missing"), 0u);
}

TEST(InternetCache, DeletingLeavesWhatCannotGoAndTheFolderHoldingIt) {
  TempImage image;
  image.Write(L"\\Cache\\a.htm", 10);
  image.Write(L"\\Cache\\Sub\\b.htm", 10);
  image.Write(L"\\Cache\\Busy\\held.dat", 20);
  image.SetAttributes(L"\\Cache\\Busy\\held.dat", ce::FILE_ATTRIBUTE_INROM);  // cannot be deleted
  DeleteCacheFolder(image.Fs(), L"\\Cache");
  EXPECT_FALSE(std::filesystem::exists(image.Root() / "Cache" / "a.htm"));
  EXPECT_FALSE(std::filesystem::exists(image.Root() / "Cache" / "Sub"));
  EXPECT_TRUE(std::filesystem::exists(image.Root() / "Cache" / "Busy" / "held.dat"));
  // The 20 bytes of held.dat are all that is still counted, so one undeletable file did not stop
  // the rest from going.
  EXPECT_EQ(CacheFolderSize(image.Fs(), L"\\Cache"), 20u);

  // With nothing held back, the folder passed in is removed as well as its contents.
  image.Write(L"\\Other\\c.htm", 10);
  DeleteCacheFolder(image.Fs(), L"\\Other");
  EXPECT_FALSE(std::filesystem::exists(image.Root() / "Other"));
}

// Following "again" would add b.gif a second time and give 1048; following "up" or "self" would
// lead back into the cache.
TEST(InternetCache, FolderLinksNeitherLoopNorCountTwice) {
  TempImage image;
  image.Write(L"\\Cache\\a.htm", 1000);
  image.Write(L"\\Cache\\Sub\\b.gif", 24);
  image.Link(L"\\Cache\\Sub\\up", "..");  // a folder on the walk
  image.Link(L"\\Cache\\again", "Sub");   // a folder already counted
  image.Link(L"\\Cache\\self", ".");
  test::CountingFileSystem counted(image.Fs(), 100);
  EXPECT_EQ(CacheFolderSize(counted, L"\\Cache"), 1024u);
  EXPECT_LE(counted.listings, 100u);
}

TEST(InternetCache, DeletingNeverFollowsALink) {
  TempImage image;
  image.Write(L"\\Cache\\a.htm", 10);
  image.Write(L"\\Cache\\Sub\\b.htm", 10);
  image.Write(L"\\My Documents\\letter.txt", 10);
  image.Link(L"\\Cache\\docs", "../My Documents");  // a folder outside the cache
  image.Link(L"\\Cache\\Sub\\up", "..");
  image.Link(L"\\Cache\\self", ".");
  image.Link(L"\\Linked Cache", "Cache");
  test::CountingFileSystem counted(image.Fs(), 100);

  // Called through the link, the deletion must not reach a.htm in the real folder; the next call,
  // on the real path, must remove it.
  DeleteCacheFolder(counted, L"\\Linked Cache");  // the folder a link names stays
  EXPECT_TRUE(std::filesystem::exists(image.Root() / "Cache" / "a.htm"));
  DeleteCacheFolder(counted, L"\\Cache");
  EXPECT_TRUE(std::filesystem::exists(image.Root() / "My Documents" / "letter.txt"));
  EXPECT_FALSE(std::filesystem::exists(image.Root() / "Cache" / "a.htm"));
  EXPECT_FALSE(std::filesystem::exists(image.Root() / "Cache" / "Sub" / "b.htm"));
  EXPECT_LE(counted.listings, 100u);
}

TEST(InternetCache, TheDeviceRootIsNeverEmptied) {
  TempImage image;
  image.Write(L"\\Windows\\coredll.dll", 10);
  // Each spelling here has to be recognised as the root before anything is deleted.
  for (const wchar_t* folder : {L"\\", L"", L"\\\\"}) DeleteCacheFolder(image.Fs(), folder);
  EXPECT_TRUE(std::filesystem::exists(image.Root() / "Windows" / "coredll.dll"));
}

TEST(InternetCache, FoldersFromTheShellFoldersKeyOrDefaults) {
  ce::Registry registry;
  BrowserFolders folders = ReadBrowserFolders(registry);
  EXPECT_EQ(folders.cache, L"\\Windows\\Temporary Internet Files");
  EXPECT_EQ(folders.history, L"\\Windows\\History");
  EXPECT_EQ(folders.cookies, L"\\Windows\\Cookies");

  ce::RegKey key;
  ASSERT_EQ(registry.CreateKey(
                ce::RootKey::CurrentUser,
                L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", key),
            ce::ERROR_SUCCESS);
  // Only two of the three values are set, so the second read shows that each folder falls back to
  // its default on its own.
  registry.SetString(key, L"Cache", L"\\Profiles\\Cache");
  registry.SetString(key, L"History", L"\\Profiles\\History");
  folders = ReadBrowserFolders(registry);
  EXPECT_EQ(folders.cache, L"\\Profiles\\Cache");
  EXPECT_EQ(folders.history, L"\\Profiles\\History");
  EXPECT_EQ(folders.cookies, L"\\Windows\\Cookies");  // no "Cookies" value
}

TEST(InternetCache, AddressHistoryCountedAndCleared) {
  ce::Registry registry;
  EXPECT_EQ(AddressHistoryCount(registry), 0u);
  ClearAddressHistory(registry);  // no key: nothing happens
  ce::RegKey key;
  ASSERT_EQ(registry.CreateKey(ce::RootKey::LocalMachine, L"Explorer\\AddressHistory", key),
            ce::ERROR_SUCCESS);
  // All three values hold the same address, yet the count is 3: values are counted, not distinct
  // addresses.
  for (const wchar_t* name : {L"url1", L"url2", L"url3"})
    registry.SetString(key, name, L"http://example.com/");
  EXPECT_EQ(AddressHistoryCount(registry), 3u);
  EXPECT_EQ(AddressHistoryHeading(3), L"Address History (3 item(s) found)");
  ClearAddressHistory(registry);
  EXPECT_EQ(AddressHistoryCount(registry), 0u);
  EXPECT_EQ(AddressHistoryHeading(0), L"Address History (0 item(s) found)");
}

}  // namespace
}  // namespace korvane
