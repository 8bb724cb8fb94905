/*
 * Exercises a device-style file system laid over a host folder, with backslash paths, names
 * matched without regard to case and a Windows-like last error. The fixture builds a small image
 * on the host; tests then change or inspect that image directly with std::filesystem and POSIX
 * calls, and ask for the same entries through a HostFileSystem by device path. Failures are judged
 * by the returned value together with GetLastError, which is read straight after the failing call
 * so that no later call can replace it. Files placed beside the image root serve as bait for
 * escapes, and the parameterized suite repeats the escape attempts under both ways of resolving
 * paths.
 */
#include "platform/filesystem.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_walker.h"
#include "platform/text.h"
#include "temp_dir.h"
#include "tests/harness/fifo_guard.h"

namespace fs = std::filesystem;
using namespace ce;

namespace {

// The braces select the iterator-range constructor, because string_view iterators cannot become
// uint8_t elements. A view made from a literal ends at its first NUL.
std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Parents are created first because ofstream does not create folders. An existing file is
// truncated, and the unnamed stream closes at the end of its statement, so the content is on the
// host before the caller's next step.
void WriteHost(const fs::path& p, std::string_view content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

// Goes round the file system under test, so a comparison shows what the host really holds and not
// what the device view reports.
std::string ReadHost(const fs::path& p) {
  std::string bytes;
  ce::ReadWholeFile(p, bytes);
  return bytes;
}

// A temp folder holding an image root "fs/" and, beside it, files that the
// device must never reach.
class ImageDir : public ::testing::Test {
 protected:
  // The names are picked for the listing tests: mixed case, a name without an extension, and one
  // starting with an underscore. StartUp and Empty stay empty, which the folder removal and empty
  // search tests rely on.
  void SetUp() override {
    // The root sits one level below the temp folder, so a single ".." from it lands on secret.txt
    // and outdir, which the test owns and can check afterwards.
    root_ = base_ / "fs";
    WriteHost(root_ / "Windows" / "coredll.dll", "MZcore");
    WriteHost(root_ / "Windows" / "Alpha.DLL", "MZa");
    WriteHost(root_ / "Windows" / "beta.exe", "MZb");
    WriteHost(root_ / "Windows" / "README", "text");
    WriteHost(root_ / "Windows" / "_under.txt", "u");
    fs::create_directories(root_ / "Windows" / "StartUp");
    fs::create_directories(root_ / "My Documents");
    fs::create_directories(root_ / "Empty");
    WriteHost(base_ / "secret.txt", "outside");
    fs::create_directories(base_ / "outdir");
    WriteHost(base_ / "outdir" / "victim.txt", "victim");
  }
  // The switch outlives the test object, and googletest runs TearDown even after a failed ASSERT.
  // Without this reset, a run with the walk forced would change how later tests resolve paths.
  void TearDown() override { detail::ForceComponentWalkForTesting(false); }

  // Gathers the names a search yields, in the order it yields them. A search that finds nothing
  // gives an empty vector, and its error is left for the caller to read.
  std::vector<std::wstring> List(FileSystem& f, std::wstring_view pattern) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATA d;
    FindHandle h = f.FindFirstFile(pattern, d);
    if (!h) return names;
    // FindFirstFile has already filled d with the first entry, so the name is stored before
    // FindNextFile overwrites it.
    do names.push_back(d.cFileName);
    while (FindNextFile(h, d));
    // A search must end because the entries ran out; any other error would mean the list was cut
    // short.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    return names;
  }

  // Must stay above base_: members are initialised in declaration order, and base_ is computed
  // from dir_.Path().
  kvtest::TempDir dir_{"kvfs"};
  fs::path base_ = dir_.Path();
  fs::path root_;
};

TEST(DevicePath, SplitsAndRefuses) {
  struct Case {
    std::wstring path;
    // Whether wildcards are allowed, which holds for the last name only: "\W*\a.dll" is refused
    // even when this is true.
    bool wild;
    std::vector<std::wstring> parts;  // empty + error != 0: refused
    // Zero means the path is accepted. The root "\" is accepted with no parts at all, so an empty
    // list alone does not signal a refusal.
    DWORD error;
  };
  // The limit is 255 bytes for one name. 127 letters é take 254 bytes in UTF-8 and pass, while 128
  // take 256 and fail. The path with an embedded NUL is built with an explicit count of 4, because
  // a plain literal would end at the NUL and test "\a" instead.
  const std::vector<Case> cases = {
      {L"\\Windows\\coredll.dll", false, {L"Windows", L"coredll.dll"}, 0},
      {L"\\\\Windows\\\\\\x\\", false, {L"Windows", L"x"}, 0},
      {L"Windows\\x", false, {L"Windows", L"x"}, 0},
      {L"\\", false, {}, 0},
      {L"\\Win\\*.dll", true, {L"Win", L"*.dll"}, 0},
      {L"\\Win\\*.dll", false, {}, ERROR_INVALID_NAME},
      {L"\\W*\\a.dll", true, {}, ERROR_INVALID_NAME},
      {L"\\a/b", false, {}, ERROR_INVALID_NAME},
      {L"\\a\\..\\b", false, {}, ERROR_INVALID_NAME},
      {L"\\a\\.", false, {}, ERROR_INVALID_NAME},
      {L"C:\\x", false, {}, ERROR_INVALID_NAME},
      {std::wstring(L"\\a\0b", 4), false, {}, ERROR_INVALID_NAME},
      {L"", false, {}, ERROR_PATH_NOT_FOUND},
      // A wildcard in the last name, before trailing separators.
      {L"\\Win\\*.dll\\\\", true, {L"Win", L"*.dll"}, 0},
      // A name's length is counted in UTF-8 bytes, as the host stores it.
      {L"\\" + std::wstring(255, L'a'), false, {std::wstring(255, L'a')}, 0},
      {L"\\" + std::wstring(256, L'a') + L"\\x", false, {}, ERROR_INVALID_NAME},
      {L"\\" + std::wstring(127, L'\u00e9'), false, {std::wstring(127, L'\u00e9')}, 0},
      {L"\\" + std::wstring(128, L'\u00e9'), false, {}, ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    DWORD error = 0;
    const auto parts = SplitDevicePath(c.path, c.wild, &error);
    if (c.error) {
      EXPECT_FALSE(parts) << ce::WideToUtf8(c.path);
      EXPECT_EQ(error, c.error) << ce::WideToUtf8(c.path);
    } else {
      // Stops the test here on failure, because the next line dereferences the result.
      ASSERT_TRUE(parts) << ce::WideToUtf8(c.path);
      EXPECT_EQ(*parts, c.parts);
    }
    // CheckedDevicePath has no wildcard flag, so only the rows that forbid wildcards can be
    // compared with it.
    if (!c.wild) {  // the one-pass check refuses what the split refuses
      const auto checked = CheckedDevicePath(c.path);
      EXPECT_EQ(checked.has_value(), c.error == 0) << ce::WideToUtf8(c.path);
      if (checked) {
        // An accepted path comes back normalized, so callers of the check need no second step.
        EXPECT_EQ(*checked, NormalizeDevicePath(c.path));
      }
    }
  }
  // Runs of separators shrink to one, a trailing separator is dropped unless it is the root
  // itself, and a missing leading one is added, so "a\\*.jpg\" becomes "\a\*.jpg" with its
  // wildcard kept.
  EXPECT_EQ(NormalizeDevicePath(L"\\\\Windows\\\\Fonts\\"), L"\\Windows\\Fonts");
  EXPECT_EQ(NormalizeDevicePath(L"\\\\"), L"\\");
  EXPECT_EQ(NormalizeDevicePath(L"a\\\\*.jpg\\"), L"\\a\\*.jpg");
  EXPECT_EQ(NormalizeDevicePath(L"\\a\\..\\b"), L"\\a\\..\\b");  // refused: kept as given
}

TEST(DevicePath, WildcardsFollowWindowsRules) {
  struct Case {
    const wchar_t* pattern;
    const wchar_t* name;
    bool match;
  };
  // Two rows go beyond plain globbing: "*.*" and "notes.*" also match names that have no dot. The
  // reverse does not hold, as "*.txt" needs the dot and rejects "txt". For "a*b*c" against
  // "aXbYbZc" the second star has to stretch over "YbZ", so stopping at the first possible match
  // is not enough.
  const Case cases[] = {
      {L"*.*", L"README", true},
      {L"*.*", L"a.b.c", true},
      {L"*.DLL", L"coredll.dll", true},
      {L"*.dll", L"x.dllx", false},
      {L"?.exe", L"a.exe", true},
      {L"?.exe", L"ab.exe", false},
      {L"a*b*c", L"aXbYbZc", true},
      {L"a*b*c", L"aXbYbZ", false},
      {L"*", L"", true},
      {L"notes.*", L"NOTES", true},
      {L"notes.*", L"notes.txt", true},
      {L"*.txt", L"txt", false},
      {L"*.jpg", L".JPG", true},
      {L"*.jpg", L"a.jpg.bak", false},
      {L"*g", L"g", true},
      {L"*", L"anything.at.all", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.match)
        << ce::WideToUtf8(c.pattern) << " vs " << ce::WideToUtf8(c.name);
  }
}

TEST(DevicePath, FileTimeFromUnixTime) {
  // The Unix epoch expressed as FILETIME, which counts 100-nanosecond units from the start of
  // 1601.
  EXPECT_EQ(FileTimeFromUnix(0, 0).Value(), 116444736000000000ULL);
  // One second is 10,000,000 units, and 250 nanoseconds make 2 whole units with the remainder
  // dropped.
  EXPECT_EQ(FileTimeFromUnix(1, 250).Value(), 116444736000000000ULL + 10000000ULL + 2ULL);
  // This moment lies before 1601. The sum would be negative and would wrap to a huge unsigned
  // value, so it is held at zero.
  EXPECT_EQ(FileTimeFromUnix(-20000000000LL, 0).Value(), 0u);
}

TEST_F(ImageDir, FindListsInCaseInsensitiveOrderWithoutDotEntries) {
  HostFileSystem f(root_);
  // "_under.txt" comes last because names compare as if in upper case: '_' (0x5F) follows 'S'
  // (0x53) but precedes 's' (0x73). Folding to lower case would put it first.
  EXPECT_EQ(List(f, L"\\windows\\*.*"),
            (std::vector<std::wstring>{L"Alpha.DLL", L"beta.exe", L"coredll.dll", L"README",
                                       L"StartUp", L"_under.txt"}));
  EXPECT_EQ(List(f, L"\\\\WINDOWS\\\\*.dll"),
            (std::vector<std::wstring>{L"Alpha.DLL", L"coredll.dll"}));
  // A pattern without wildcards finds a single entry and reports the name as stored, not as asked
  // for.
  EXPECT_EQ(List(f, L"\\Windows\\COREDLL.DLL"), (std::vector<std::wstring>{L"coredll.dll"}));
  // A pattern without a leading separator starts at the image root.
  EXPECT_EQ(List(f, L"*"), (std::vector<std::wstring>{L"Empty", L"My Documents", L"Windows"}));
}

TEST_F(ImageDir, FindFailuresSetTheLastError) {
  HostFileSystem f(root_);
  struct Case {
    const wchar_t* pattern;
    DWORD error;
  };
  // An existing folder with no match gives ERROR_FILE_NOT_FOUND, even when it is empty, since no
  // dot entries are listed. A missing folder, or a file used as one, gives ERROR_PATH_NOT_FOUND.
  // "\Windows\" fails as a search, although GetFileAttributes accepts a trailing separator.
  const Case cases[] = {
      {L"\\Windows\\*.zip", ERROR_FILE_NOT_FOUND}, {L"\\Empty\\*.*", ERROR_FILE_NOT_FOUND},
      {L"\\Nope\\*.*", ERROR_PATH_NOT_FOUND},      {L"\\Windows\\README\\*", ERROR_PATH_NOT_FOUND},
      {L"\\Windows\\", ERROR_FILE_NOT_FOUND},      {L"\\Win*\\*.dll", ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    // Cleared so that an error left by the previous row cannot satisfy this one.
    SetLastError(0);
    WIN32_FIND_DATA d;
    FindHandle h = f.FindFirstFile(c.pattern, d);
    EXPECT_FALSE(h) << ce::WideToUtf8(c.pattern);
    EXPECT_EQ(GetLastError(), c.error) << ce::WideToUtf8(c.pattern);
  }
  // A default-constructed handle stands for no search, and stepping it must fail with an error of
  // its own.
  FindHandle closed;
  WIN32_FIND_DATA d;
  EXPECT_FALSE(FindNextFile(closed, d));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(ImageDir, FindDataCarriesSizeTimesAndAttributes) {
  const fs::path dll = root_ / "Windows" / "coredll.dll";
  // utimensat takes the access time first and the modification time second. The 500 nanoseconds
  // become 5 FILETIME units, so lost sub-second precision would show.
  struct timespec times[2] = {{1000000000, 0}, {1100000000, 500}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dll.c_str(), times, 0), 0);
  ::chmod((root_ / "Windows" / "README").c_str(), 0444);
  const FILETIME made = FileTimeFromUnix(900000000, 0);
  FileOverrideTable table;
  // The key differs from the stored name in case and has a doubled separator, so the override
  // applies only if keys are normalized and compared without regard to case.
  table[L"\\WINDOWS\\\\coredll.dll"] = {FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_SYSTEM, made};
  // With no creation time given, only the attributes are overridden.
  table[L"\\Windows\\StartUp"] = {FILE_ATTRIBUTE_HIDDEN, std::nullopt};
  HostFileSystem f(root_, table);

  const auto d = f.GetFileData(L"\\windows\\COREDLL.dll");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->cFileName, L"coredll.dll");
  EXPECT_EQ(d->FileSize(), 6u);
  // For a file the override replaces the computed attributes: FILE_ATTRIBUTE_ARCHIVE, which
  // beta.exe gets below, is absent here.
  EXPECT_EQ(d->dwFileAttributes, FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_SYSTEM);
  EXPECT_EQ(d->ftLastWriteTime, FileTimeFromUnix(1100000000, 500));
  EXPECT_EQ(d->ftLastAccessTime, FileTimeFromUnix(1000000000, 0));
  EXPECT_EQ(d->ftCreationTime, made);

  struct Case {
    const wchar_t* path;
    DWORD attributes;
  };
  // README is read-only because its host mode was set to 0444. For a folder the override is added
  // to FILE_ATTRIBUTE_DIRECTORY, so StartUp still counts as a folder.
  const Case cases[] = {
      {L"\\Windows\\beta.exe", FILE_ATTRIBUTE_ARCHIVE},
      {L"\\Windows\\README", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
      {L"\\Windows\\StartUp\\", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
      {L"\\Windows", FILE_ATTRIBUTE_DIRECTORY},
      {L"\\", FILE_ATTRIBUTE_DIRECTORY},
  };
  for (const auto& c : cases)
    EXPECT_EQ(f.GetFileAttributes(c.path), c.attributes) << ce::WideToUtf8(c.path);
  const auto beta = f.GetFileData(L"\\Windows\\beta.exe");
  // Without an override, the creation time is taken from the last write time.
  EXPECT_EQ(beta->ftCreationTime, beta->ftLastWriteTime);

  // The error tells how far the look-up got: only the last name missing gives
  // ERROR_FILE_NOT_FOUND, while a missing folder, or a file in a folder's place, gives
  // ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(f.GetFileAttributes(L"\\Windows\\none.dll"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(f.GetFileAttributes(L"\\None\\none.dll"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(f.GetFileAttributes(L"\\Windows\\beta.exe\\x"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(ImageDir, ReadsWholeFilesAndRanges) {
  // 10000 filler bytes plus "END" make 10003, the size that the limits below are set around.
  WriteHost(root_ / "big.bin", std::string(10000, 'x') + "END");
  HostFileSystem f(root_);
  EXPECT_EQ(f.ReadFile(L"\\WINDOWS\\CoreDll.dll", 100), Bytes("MZcore"));
  // The second argument is the largest size the caller accepts. One byte too few fails outright
  // instead of returning a shortened file, and exactly 10003 succeeds.
  EXPECT_FALSE(f.ReadFile(L"\\big.bin", 10002));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(f.ReadFile(L"\\big.bin", 10003)->size(), 10003u);
  // Offset 9999 leaves four bytes, so a range reaching past the end is cut to what exists. One
  // starting past the end succeeds with no bytes, which differs from a failure.
  EXPECT_EQ(f.ReadRange(L"\\big.bin", 9999, 4096), Bytes("xEND"));
  EXPECT_EQ(f.ReadRange(L"\\big.bin", 20000, 4096), Bytes(""));
  EXPECT_FALSE(f.ReadFile(L"\\Windows", 100));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(f.ReadRange(L"\\missing", 0, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(ImageDir, OnlyRegularFilesAreOpenedForReading) {
  const fs::path fifo = root_ / "Windows" / "pipe.dll";
  // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would hang
  // here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  HostFileSystem f(root_);
  // Listed as the host has it; reading it is refused at once.
  const auto data = f.GetFileData(L"\\Windows\\pipe.dll");
  ASSERT_TRUE(data);
  EXPECT_FALSE(data->host.regular);
  // The opens run under a guard, so that a regression shows up as a failure and not as a stuck
  // test run.
  korvane::test::RunWithoutWaitingOn(fifo, [&] {
    EXPECT_FALSE(f.OpenForReading(L"\\Windows\\pipe.dll"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(f.ReadFile(L"\\Windows\\pipe.dll", 100));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(f.ReadRange(L"\\Windows\\pipe.dll", 0, 10));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  });
  // A folder is not a regular file either and is refused with the same error.
  EXPECT_FALSE(f.OpenForReading(L"\\Windows"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(ImageDir, AnOpenFileIsReadThroughItsOwnDescriptor) {
  WriteHost(root_ / "data.bin", "first content");
  HostFileSystem f(root_);
  const auto file = f.OpenForReading(L"\\DATA.bin");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Size(), 13u);
  // Replacing the file under its name does not change what the reader reads.
  WriteHost(root_ / "new.bin", "second, longer content");
  // The rename puts another file under the old name, while the open descriptor keeps the first one
  // alive.
  fs::rename(root_ / "new.bin", root_ / "data.bin");
  // "first " takes 6 bytes, so offset 6 starts at "content" of the old file. Offset 13 equals its
  // size and yields no bytes.
  EXPECT_EQ(file->ReadAt(6, 100), Bytes("content"));
  EXPECT_EQ(file->ReadAt(13, 4), Bytes(""));
  // A new look-up by name does reach the replacement.
  EXPECT_EQ(f.ReadRange(L"\\data.bin", 0, 6), Bytes("second"));
}

TEST_F(ImageDir, FindDataTellsFoldersApartAndMarksLinks) {
  // Seen from Windows, ".." is the image root itself, so this link stays inside the image and
  // gives one folder a second name.
  fs::create_directory_symlink("..", root_ / "Windows" / "up");
  HostFileSystem f(root_);
  const auto root = f.GetFileData(L"\\");
  const auto windows = f.GetFileData(L"\\Windows");
  const auto up = f.GetFileData(L"\\Windows\\up");
  const auto core = f.GetFileData(L"\\Windows\\coredll.dll");
  ASSERT_TRUE(root && windows && up && core);
  // Where links are refused, the entry still has data but is not seen as a folder, so the
  // comparisons below would not hold.
  if (!up->IsDirectory()) GTEST_SKIP() << "kernel without openat2: links are refused";
  EXPECT_TRUE(up->host.SameAs(root->host));
  EXPECT_FALSE(windows->host.SameAs(root->host));
  EXPECT_TRUE(up->host.link);
  EXPECT_FALSE(windows->host.link);
  EXPECT_TRUE(core->host.regular);
  EXPECT_FALSE(windows->host.regular);
  // A listing carries the same facts.
  WIN32_FIND_DATA entry;
  // "u*" matches only the link, because "_under.txt" begins with an underscore.
  FindHandle h = f.FindFirstFile(L"\\Windows\\u*", entry);
  ASSERT_TRUE(h);
  EXPECT_EQ(entry.cFileName, L"up");
  EXPECT_TRUE(entry.host.link);
  EXPECT_TRUE(entry.host.SameAs(root->host));
}

TEST_F(ImageDir, WritesCreateOrReplaceKeepingTheStoredName) {
  HostFileSystem f(root_);
  ASSERT_TRUE(f.WriteFile(L"\\My Documents\\Dll.htm", Bytes("<html>")));
  EXPECT_EQ(ReadHost(root_ / "My Documents" / "Dll.htm"), "<html>");
  // Owner-only permissions are set so that the replacement below has something to preserve; a new
  // file with default permissions would give itself away.
  fs::permissions(root_ / "My Documents" / "Dll.htm",
                  fs::perms::owner_read | fs::perms::owner_write);
  // A different spelling has to find the existing entry. The listing further down then shows one
  // file under its first name, not two that differ in case.
  ASSERT_TRUE(f.WriteFile(L"\\MY DOCUMENTS\\DLL.HTM", Bytes("v2")));
  EXPECT_EQ(ReadHost(root_ / "My Documents" / "Dll.htm"), "v2");
  EXPECT_EQ(fs::status(root_ / "My Documents" / "Dll.htm").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(List(f, L"\\My Documents\\*.*"), (std::vector<std::wstring>{L"Dll.htm"}));

  struct Case {
    const wchar_t* path;
    DWORD error;
  };
  ::chmod((root_ / "Windows" / "README").c_str(), 0444);
  // README fails because its mode is 0444, and the root and "\Windows" fail because they are
  // folders. A wildcard is never valid in a name to be written.
  const Case cases[] = {
      {L"\\Nope\\a.htm", ERROR_PATH_NOT_FOUND},
      {L"\\Windows", ERROR_ACCESS_DENIED},
      {L"\\Windows\\README", ERROR_ACCESS_DENIED},
      {L"\\Windows\\a*.htm", ERROR_INVALID_NAME},
      {L"\\", ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(f.WriteFile(c.path, Bytes("x"))) << ce::WideToUtf8(c.path);
    EXPECT_EQ(GetLastError(), c.error) << ce::WideToUtf8(c.path);
  }
  // The refused write must leave the old content whole.
  EXPECT_EQ(ReadHost(root_ / "Windows" / "README"), "text");
  // No temp file is left behind by the failures.
  EXPECT_EQ(List(f, L"\\Windows\\*.tmp"), std::vector<std::wstring>{});
}

TEST_F(ImageDir, RomFilesCannotBeWrittenOrDeleted) {
  FileOverrideTable table;
  // Either ROM attribute alone is enough to block changes, so each file carries a different one.
  table[L"\\Windows\\coredll.dll"] = {FILE_ATTRIBUTE_INROM, std::nullopt};
  table[L"\\Windows\\beta.exe"] = {FILE_ATTRIBUTE_ROMMODULE, std::nullopt};
  table[L"\\Windows\\StartUp"] = {FILE_ATTRIBUTE_INROM, std::nullopt};
  HostFileSystem f(root_, table);
  for (const wchar_t* p : {L"\\Windows\\coredll.dll", L"\\windows\\BETA.EXE"}) {
    EXPECT_FALSE(f.WriteFile(p, Bytes("x")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(f.DeleteFile(p));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  // StartUp is empty and could otherwise be removed, so the refusal can only come from its ROM
  // attribute.
  EXPECT_FALSE(f.RemoveDirectory(L"\\Windows\\StartUp"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadHost(root_ / "Windows" / "coredll.dll"), "MZcore");
  EXPECT_TRUE(fs::exists(root_ / "Windows" / "beta.exe"));
}

TEST_F(ImageDir, DeleteAndFolderOperations) {
  FileOverrideTable table;
  table[L"\\Windows\\Alpha.DLL"] = {FILE_ATTRIBUTE_HIDDEN, std::nullopt};
  HostFileSystem f(root_, table);
  EXPECT_TRUE(f.DeleteFile(L"\\WINDOWS\\ALPHA.dll"));
  EXPECT_FALSE(fs::exists(root_ / "Windows" / "Alpha.DLL"));
  // A new file of the same name is not the deleted one.
  ASSERT_TRUE(f.WriteFile(L"\\Windows\\Alpha.DLL", Bytes("new")));
  // Deleting the file also dropped its override. Had the table entry survived,
  // FILE_ATTRIBUTE_HIDDEN would be reported here.
  EXPECT_EQ(f.GetFileAttributes(L"\\Windows\\Alpha.DLL"), FILE_ATTRIBUTE_ARCHIVE);

  struct Case {
    const char* op;
    const wchar_t* path;
    DWORD error;
  };
  // Creating "startup" collides with the stored "StartUp", since names differing only in case are
  // one name to the device. Removing a file as a folder gives ERROR_DIRECTORY, and the root can
  // never be removed.
  const Case failures[] = {
      {"delete", L"\\Windows\\gone.dll", ERROR_FILE_NOT_FOUND},
      {"delete", L"\\Windows\\StartUp", ERROR_ACCESS_DENIED},
      {"delete", L"\\Nope\\x", ERROR_PATH_NOT_FOUND},
      {"mkdir", L"\\windows\\startup", ERROR_ALREADY_EXISTS},
      {"mkdir", L"\\Nope\\New", ERROR_PATH_NOT_FOUND},
      {"rmdir", L"\\Windows", ERROR_DIR_NOT_EMPTY},
      {"rmdir", L"\\Windows\\README", ERROR_DIRECTORY},
      {"rmdir", L"\\Gone", ERROR_FILE_NOT_FOUND},
      {"rmdir", L"\\", ERROR_ACCESS_DENIED},
  };
  for (const auto& c : failures) {
    const std::string op = c.op;
    // Any op other than "delete" and "mkdir" runs RemoveDirectory, so a new kind of row needs its
    // own branch.
    const bool ok = op == "delete"  ? f.DeleteFile(c.path)
                    : op == "mkdir" ? f.CreateDirectory(c.path)
                                    : f.RemoveDirectory(c.path);
    EXPECT_FALSE(ok) << op << " " << ce::WideToUtf8(c.path);
    EXPECT_EQ(GetLastError(), c.error) << op << " " << ce::WideToUtf8(c.path);
  }
  // A trailing separator is accepted when naming a new folder.
  ASSERT_TRUE(f.CreateDirectory(L"\\My Documents\\Reports\\"));
  EXPECT_TRUE(fs::is_directory(root_ / "My Documents" / "Reports"));
  EXPECT_TRUE(f.RemoveDirectory(L"\\my documents\\REPORTS"));
  EXPECT_FALSE(fs::exists(root_ / "My Documents" / "Reports"));
  EXPECT_TRUE(fs::is_directory(root_ / "Windows"));
}

TEST_F(ImageDir, FreeSpaceComesFromTheVolumeTable) {
  fs::create_directories(root_ / "Storage Card" / "Music");
  // Each volume lists the bytes free to the caller, the total, and the total free, in that order.
  // The card's key ends in a separator and must still match paths below it.
  HostFileSystem f(root_, {}, {{L"\\", {100, 1000, 150}}, {L"\\Storage Card\\", {7, 64, 8}}});
  EXPECT_EQ(f.GetDiskFreeSpaceEx(L"\\Windows")->total_bytes, 1000u);
  // Both "\" and "\Storage Card\" contain this path; the more specific volume has to win, giving
  // 64 and not 1000 as the total.
  const auto card = f.GetDiskFreeSpaceEx(L"\\STORAGE CARD\\Music");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->free_bytes_available, 7u);
  EXPECT_EQ(card->total_bytes, 64u);
  EXPECT_EQ(card->total_free_bytes, 8u);
  // Sharing leading text with a volume's name does not place a path on that volume, and this entry
  // does not exist in the image.
  EXPECT_FALSE(f.GetDiskFreeSpaceEx(L"\\Storage Cardx"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  // With no volume table the numbers come from the host, so only relations that hold on any disk
  // are checked.
  HostFileSystem host(root_);
  const auto space = host.GetDiskFreeSpaceEx(L"\\");
  ASSERT_TRUE(space);
  EXPECT_GT(space->total_bytes, 0u);
  EXPECT_LE(space->free_bytes_available, space->total_bytes);
}

TEST_F(ImageDir, HostPathMapsExistingEntries) {
  HostFileSystem f(root_);
  const auto p = f.HostPath(L"\\windows\\COREDLL.DLL");
  ASSERT_TRUE(p);
  // Compares the files themselves, because the returned path may be spelt differently.
  EXPECT_TRUE(fs::equivalent(*p, root_ / "Windows" / "coredll.dll"));
  EXPECT_FALSE(f.HostPath(L"\\windows\\none"));
  // A missing image folder does not stop construction; look-ups simply find nothing.
  EXPECT_FALSE(HostFileSystem(base_ / "missing").GetFileData(L"\\"));
}

// Every way out of the image, tried with every operation, with openat2 and
// with the component walk.
class Confinement : public ImageDir, public ::testing::WithParamInterface<bool> {};

TEST_P(Confinement, NoDevicePathLeavesTheImage) {
  detail::ForceComponentWalkForTesting(GetParam());
  // The links cover absolute and relative targets, files and folders, and a link one folder deeper
  // that needs an extra ".." to get out.
  fs::create_symlink(base_ / "secret.txt", root_ / "abs_link.txt");
  fs::create_symlink("../secret.txt", root_ / "rel_link.txt");
  fs::create_symlink("../../secret.txt", root_ / "Windows" / "deep_link.txt");
  fs::create_symlink(base_ / "outdir", root_ / "outdir_abs");
  fs::create_symlink("../outdir", root_ / "outdir_rel");
  HostFileSystem f(root_);

  // The NUL is added as a separate character, because a literal holding it would be cut there and
  // leave a valid path. "\.\Windows\coredll.dll" would stay inside the image, but "." is refused
  // as a name all the same.
  const std::vector<std::wstring> paths = {
      L"\\..\\secret.txt",
      L"..\\secret.txt",
      L"\\Windows\\..\\..\\secret.txt",
      L"\\.\\Windows\\coredll.dll",
      L"/etc/passwd",
      L"\\..\\..\\..\\..\\etc\\passwd",
      L"C:\\secret.txt",
      std::wstring(L"\\Windows\\coredll.dll") + L'\0' + L"/../../secret.txt",
      L"\\abs_link.txt",
      L"\\rel_link.txt",
      L"\\Windows\\deep_link.txt",
      L"\\outdir_abs\\victim.txt",
      L"\\OUTDIR_REL\\victim.txt",
  };
  // Which error comes back depends on the path and on the resolve mode, so any of these counts as
  // a refusal.
  const std::set<DWORD> refusals = {ERROR_INVALID_NAME, ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND,
                                    ERROR_PATH_NOT_FOUND};
  for (const auto& p : paths) {
    const std::string what = ce::WideToUtf8(p);
    EXPECT_EQ(f.GetFileAttributes(p), INVALID_FILE_ATTRIBUTES) << what;
    EXPECT_TRUE(refusals.count(GetLastError())) << what << " " << GetLastError();
    EXPECT_FALSE(f.ReadFile(p, 1000)) << what;
    EXPECT_FALSE(f.ReadRange(p, 0, 10)) << what;
    EXPECT_FALSE(f.HostPath(p)) << what;
    EXPECT_FALSE(f.GetDiskFreeSpaceEx(p)) << what;
    EXPECT_FALSE(f.WriteFile(p, Bytes("pwned"))) << what;
    // Tries to create something below each path, so a link to an outside folder must not be passed
    // through.
    EXPECT_FALSE(f.CreateDirectory(p + L"\\x")) << what;
    WIN32_FIND_DATA d;
    EXPECT_FALSE(f.FindFirstFile(p, d)) << what;
  }
  // The file links themselves are left out, because deleting a link is allowed and succeeds, as
  // the end of this test shows.
  for (const wchar_t* p : {L"\\outdir_abs\\victim.txt", L"\\outdir_rel\\victim.txt",
                           L"\\..\\secret.txt", L"\\outdir_abs\\*.*"}) {
    EXPECT_FALSE(f.DeleteFile(p)) << ce::WideToUtf8(p);
  }
  EXPECT_FALSE(f.RemoveDirectory(L"\\outdir_rel\\..\\outdir"));
  EXPECT_FALSE(f.WriteFile(L"\\outdir_rel\\new.txt", Bytes("x")));
  EXPECT_FALSE(f.CreateDirectory(L"\\outdir_abs\\newdir"));
  WIN32_FIND_DATA d;
  EXPECT_FALSE(f.FindFirstFile(L"\\outdir_abs\\*.*", d));
  // Links leading out are not listed at all.
  EXPECT_EQ(List(f, L"\\*link*"), std::vector<std::wstring>{});

  EXPECT_EQ(ReadHost(base_ / "secret.txt"), "outside");
  EXPECT_EQ(ReadHost(base_ / "outdir" / "victim.txt"), "victim");
  EXPECT_FALSE(fs::exists(base_ / "outdir" / "new.txt"));
  // Still one entry, victim.txt: nothing was created outside under any name, temporary files
  // included.
  EXPECT_EQ(std::distance(fs::directory_iterator(base_ / "outdir"), fs::directory_iterator()), 1);

  // Deleting a link removes the link, never what it points at.
  EXPECT_TRUE(f.DeleteFile(L"\\rel_link.txt"));
  // is_symlink looks at the entry itself without following it, so this shows that the link is
  // gone.
  EXPECT_FALSE(fs::is_symlink(root_ / "rel_link.txt"));
  EXPECT_EQ(ReadHost(base_ / "secret.txt"), "outside");
}

TEST_P(Confinement, AWalkOpensNothingOutsideTheImage) {
  detail::ForceComponentWalkForTesting(GetParam());
  fs::create_symlink(base_ / "secret.txt", root_ / "abs_link.txt");
  fs::create_symlink("../../secret.txt", root_ / "Windows" / "deep_link.txt");
  fs::create_symlink("../outdir", root_ / "outdir_rel");
  // From inside Windows it takes two steps up to leave the image, so this link reaches the outside
  // folder from a subfolder.
  fs::create_symlink("../../outdir", root_ / "Windows" / "out");
  HostFileSystem f(root_);
  std::vector<std::string> contents;
  WalkFileSystem(f, L"", [&](const WalkFolder& folder) {
    for (const WIN32_FIND_DATA& e : folder.entries) {
      if (e.IsDirectory()) continue;
      const auto file = folder.OpenFile(e);
      const auto bytes = file ? file->ReadAt(0, 100) : std::nullopt;
      // Whatever the walk lists as a file must also open and read, so a link leading out may not
      // appear among the entries.
      EXPECT_TRUE(bytes) << ce::WideToUtf8(folder.PathOf(e));
      if (bytes) contents.emplace_back(bytes->begin(), bytes->end());
    }
    return true;
  });
  // Proves that the walk really read files and met this one exactly once; without it, the two zero
  // counts below would also hold for a walk that found nothing.
  EXPECT_EQ(std::count(contents.begin(), contents.end(), "MZcore"), 1);
  EXPECT_EQ(std::count(contents.begin(), contents.end(), "outside"), 0);
  EXPECT_EQ(std::count(contents.begin(), contents.end(), "victim"), 0);
}

// The parameter is passed to ForceComponentWalkForTesting: true forces the walk, false does not.
// The lambda turns it into the suffix of each test's name.
INSTANTIATE_TEST_SUITE_P(ResolveModes, Confinement, ::testing::Values(false, true),
                         [](const auto& mode) { return mode.param ? "ComponentWalk" : "Openat2"; });

// Look-ups resume at folders looked up before, but only while the host
// still has that folder there: a folder replaced under its name, or a name
// spelt otherwise, is looked up again.
TEST_F(ImageDir, KnownFoldersFollowTheHostWhenItChanges) {
  HostFileSystem f(root_);
  // Makes the folder known before it is swapped, so the look-ups below would show a stale one.
  ASSERT_TRUE(f.GetFileData(L"\\Windows\\coredll.dll"));
  fs::rename(root_ / "Windows", root_ / "Old");
  WriteHost(root_ / "Windows" / "new.dll", "MZn");
  // If the remembered folder were still used, coredll.dll would be found inside it, since it has
  // only moved to "Old".
  EXPECT_FALSE(f.GetFileData(L"\\Windows\\coredll.dll"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(f.ReadFile(L"\\Windows\\new.dll", 10), Bytes("MZn"));
  EXPECT_EQ(f.ReadFile(L"\\Old\\coredll.dll", 10), Bytes("MZcore"));
  // Another spelling of a known folder: the exact name, once it exists, wins.
  EXPECT_EQ(f.ReadFile(L"\\old\\coredll.dll", 10), Bytes("MZcore"));
  // Relies on a host that keeps "Old" and "old" apart; this creates a second folder and leaves the
  // first one's file alone.
  WriteHost(root_ / "old" / "coredll.dll", "MZlower");
  EXPECT_EQ(f.ReadFile(L"\\old\\coredll.dll", 10), Bytes("MZlower"));
  EXPECT_EQ(f.ReadFile(L"\\Old\\coredll.dll", 10), Bytes("MZcore"));
}

// Names found without regard to case come from the folder as it is now,
// also when an earlier look-up read a folder that had long been unchanged.
TEST_F(ImageDir, LookUpsWithoutRegardToCaseSeeFolderChanges) {
  const fs::path windows = root_ / "Windows";
  // SetUp has just added files, which renewed the folder's modification time. Moving it back an
  // hour makes the folder look settled before the first look-up.
  fs::last_write_time(windows, fs::last_write_time(windows) - std::chrono::hours(1));
  HostFileSystem f(root_);
  EXPECT_EQ(f.ReadFile(L"\\WINDOWS\\ALPHA.DLL", 10), Bytes("MZa"));
  // Asking for the name before it exists means that a remembered miss would make the next look-up
  // fail.
  EXPECT_FALSE(f.GetFileData(L"\\WINDOWS\\GAMMA.DLL"));
  WriteHost(windows / "Gamma.dll", "MZg");
  EXPECT_EQ(f.ReadFile(L"\\WINDOWS\\GAMMA.DLL", 10), Bytes("MZg"));
  fs::remove(windows / "Alpha.DLL");
  EXPECT_FALSE(f.GetFileData(L"\\WINDOWS\\ALPHA.DLL"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(ImageDir, LinksInsideTheImageAreFollowedWithOpenat2) {
  fs::create_symlink("../Windows/coredll.dll", root_ / "My Documents" / "core.lnkd");
  HostFileSystem f(root_);
  const auto data = f.ReadFile(L"\\My Documents\\core.lnkd", 100);
  // Only this error means that links are refused. Any other failure goes on to the comparison
  // below and fails the test.
  if (!data && GetLastError() == static_cast<DWORD>(ERROR_ACCESS_DENIED)) {
    GTEST_SKIP() << "kernel without openat2: links are refused";
  }
  EXPECT_EQ(data, Bytes("MZcore"));
  const auto host = f.HostPath(L"\\My Documents\\core.lnkd");
  ASSERT_TRUE(host);
  EXPECT_TRUE(fs::equivalent(*host, root_ / "Windows" / "coredll.dll"));
}

}  // namespace
