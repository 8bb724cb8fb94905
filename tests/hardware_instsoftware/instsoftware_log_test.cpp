// The uninstall log: the records the details parse reads, the registry
// lines, the size scan, the entries of the detailed report and the tree of
// the Installed Files window.
#include "modules/hardware/instsoftware_log.h"

#include <gtest/gtest.h>

#include "instsoftware_fixture.h"
#include "platform/shell.h"

namespace korvane::test {
namespace {

using Records = std::vector<UninstallRecord>;

// An empty string in an expected triple stands for a field the record lacks as well as for a blank
// one, so only the "!" tells a file record with a blank name from one whose name line never came.
struct ParseCase {
  const char* what;
  std::wstring text;
  // code, second, third of each record; a trailing "!" on the code marks
  // a record cut short.
  std::vector<std::vector<std::wstring>> expected;
};

// Turns records into plain strings so that whole tables compare with one EXPECT_EQ. The isDll mark
// is left out here; DllMarkAndCount checks it.
std::vector<std::vector<std::wstring>> Summary(const Records& records) {
  std::vector<std::vector<std::wstring>> out;
  for (const UninstallRecord& r : records)
    out.push_back({r.code + (r.cutShort ? L"!" : L""), r.second, r.third});
  return out;
}

// Codes 0 and 1 are followed by two lines, folder and file name; the other codes in the table by
// one. Blanks around a line are dropped. Only a line closed by LF counts, so a log without any LF
// gives no record even though it holds a code.
TEST(UninstallRecords, ParseTable) {
  const std::vector<ParseCase> cases = {
      {"codes with blanks and CR LF, indentation",
       L" 0 \r\n  \\Program Files\\A \r\n\ta.exe\r\n2\r\n\\Program Files\\A\r\n",
       {{L"0", L"\\Program Files\\A", L"a.exe"}, {L"2", L"\\Program Files\\A", L""}}},
      {"LF alone ends lines too",
       L"1\n\\Windows\nshared.dll\n6\n\\Windows\\x.dll\n",
       {{L"1", L"\\Windows", L"shared.dll"}, {L"6", L"\\Windows\\x.dll", L""}}},
      {"two LFs end the parse", L"2\n\\A\n\n2\n\\B\n", {{L"2", L"\\A", L""}}},
      {"a line of only CR ends it as well", L"2\r\n\\A\r\n\r\n2\r\n\\B\r\n", {{L"2", L"\\A", L""}}},
      {"a file record without its name line is cut short",
       L"2\r\n\\A\r\n0\r\n\\Dir\r\n",
       {{L"2", L"\\A", L""}, {L"0!", L"\\Dir", L""}}},
      {"a name line without its LF is missing",
       L"0\r\n\\Dir\r\nfile.exe",
       {{L"0!", L"\\Dir", L""}}},
      {"a code with nothing after it ends the parse", L"2\r\n\\A\r\n6\r\n", {{L"2", L"\\A", L""}}},
      {"a blank file-name line is a line",
       L"0\r\n\\Dir\r\n\r\n4\r\nl Key\r\n",
       {{L"0", L"\\Dir", L""}, {L"4", L"l Key", L""}}},
      {"codes outside the table take one line",
       L"9\r\nupdate-1.5\r\n7\r\nc Key\r\n",
       {{L"9", L"update-1.5", L""}, {L"7", L"c Key", L""}}},
      {"no LF at all", L"0", {}},
      {"empty log", L"", {}},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the row's
  // description says which one failed.
  for (const ParseCase& c : cases)
    EXPECT_EQ(Summary(ParseUninstallRecords(c.text)), c.expected) << c.what;
}

// The mark depends on how the file name ends, whatever its case: LIB.Dll and x.dll have it,
// lib.dll.txt does not.
TEST(UninstallRecords, DllMarkAndCount) {
  // Gives five records. The last has its folder line but no name line, so it is kept and flagged
  // instead of being dropped.
  const Records records = ParseUninstallRecords(
      L"0\r\n\\A\r\nLIB.Dll\r\n1\r\n\\A\r\nlib.dll.txt\r\n0\r\n\\A\r\nx.dll\r\n6\r\n\\A\\x.dll\r\n"
      L"0\r\n\\A\r\n");
  // The checks below index the vector, so a wrong size has to stop the test here.
  ASSERT_EQ(records.size(), 5u);
  EXPECT_TRUE(records[0].isDll);
  EXPECT_FALSE(records[1].isDll);
  EXPECT_TRUE(records[2].isDll);
  EXPECT_FALSE(records[3].isDll);  // only a file name marks a DLL
  EXPECT_TRUE(records[4].cutShort);
  // The record cut short is not counted: five records less one gives 4.
  EXPECT_EQ(CountedRecords(records), 4u);
}

// The first letter picks the root in either case, and the key path starts at the third character.
// An unknown letter leaves the root name empty but still yields the key. In "lm Software" the
// second character is not a blank, so no root is found, yet two characters are still skipped and
// the key keeps its leading blank.
TEST(UninstallRecords, RegistryLineRoots) {
  struct Case {
    std::wstring line, root, key;
  };
  const std::vector<Case> cases = {
      {L"l Software\\A", L"HKEY_LOCAL_MACHINE", L"Software\\A"},
      {L"C Software\\B", L"HKEY_CURRENT_USER", L"Software\\B"},
      {L"r CLSID\\{1}", L"HKEY_CLASSES_ROOT", L"CLSID\\{1}"},
      {L"x Software\\C", L"", L"Software\\C"},
      {L"lm Software", L"", L" Software"},  // the root is one letter
      {L"l", L"HKEY_LOCAL_MACHINE", L""},
      {L"", L"", L""},
  };
  for (const Case& c : cases) {
    const RegistryLine line = SplitRegistryLine(c.line);
    EXPECT_EQ(line.rootName, c.root) << ce::WideToUtf8(c.line);
    EXPECT_EQ(line.keyPath, c.key) << ce::WideToUtf8(c.line);
  }
}

// The scan reads the same text by looser rules than the record parse: an empty line does not end
// it, and only code 0 gives a path. Folder and name are trimmed and always joined with a
// backslash, so a folder that already ends in one yields two. The last record is left out because
// its name line has no LF.
TEST(SizeScan, PathsOfEveryZeroRecordWithTwoLines) {
  EXPECT_EQ(InstalledFileScanPaths(L"0\r\n\\Dir\\\r\na.exe\r\n"
                                   L"1\r\n\\Windows\r\nshared.dll\r\n"
                                   L"\r\n"  // the details stop here; the scan does not
                                   L" 0\r\n \\Dir \r\n b.dat \r\n"
                                   L"0\r\n\\Dir\r\nc.dat"),
            (std::vector<std::wstring>{L"\\Dir\\\\a.exe", L"\\Dir\\b.dat"}));
  EXPECT_TRUE(InstalledFileScanPaths(L"0\r\n\\Dir\r\n").empty());
}

// Gives each test its own device files and a record of the message boxes shown, so a test can
// check both the result and whether the user was told anything.
class UninstallLogFiles : public ::testing::Test {
 protected:
  AppsImage m_image;
  KeptBoxes m_boxes;
};

// The expected sum is the length of the log itself plus 1000 for app.exe and 24 for data.dat. The
// 4096 bytes of shared.dll stay out although the file exists, and the missing gone.txt neither
// adds anything nor raises a box.
TEST_F(UninstallLogFiles, SizeIsTheLogPlusTheInstalledFilesThatExist) {
  m_image.Write(L"\\Program Files\\App\\app.exe", 1000);
  m_image.Write(L"\\Program Files\\App\\data.dat", 24);
  m_image.Write(L"\\Windows\\shared.dll", 4096);
  m_image.MakeFolder(L"\\Program Files\\App\\folder");
  const std::wstring log =
      L"2\r\n\\Program Files\\App\r\n"
      L"0\r\n\\Program Files\\App\r\napp.exe\r\n"
      L"0\r\n\\Program Files\\App\\\r\ndata.dat\r\n"  // joined with two backslashes, still found
      L"0\r\n\\Program Files\\App\r\ngone.txt\r\n"
      L"0\r\n\\Program Files\\App\r\nfolder\r\n"  // a folder adds nothing
      L"0\r\n\\Program Files\\App\r\n*.exe\r\n"   // nor does a pattern
      L"1\r\n\\Windows\r\nshared.dll\r\n"         // nor a shared file
      L"4\r\nl Software\\App\r\n";
  m_image.WriteLog(L"App", log);
  // The log is stored with two bytes to a character. The factor is written as 2 because
  // sizeof(wchar_t) may be 4 on the machine that runs the tests. The sum holds only while WriteLog
  // puts nothing else in the file, such as a byte order mark.
  const auto logBytes = static_cast<std::uint32_t>(2 * log.size());
  EXPECT_EQ(MeasureInstalledSize(m_image.Fs(), L"App"), logBytes + 1000 + 24);
  EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(UninstallLogFiles, OddLastByteCountsInTheLengthButNotInTheText) {
  // The length 11 has to be passed, since the text holds zero bytes and a string built from the
  // bare literal would end after the first character. The bytes make five two-byte characters and
  // one left over.
  m_image.Write(L"\\Windows\\Odd.unload", std::string("2\0\n\0\\\0A\0\n\0\x7F", 11));
  const UninstallLogText log = ReadUninstallLogText(m_image.Fs(), UninstallLogPath(L"Odd"));
  ASSERT_TRUE(log.opened);
  EXPECT_EQ(log.byteLength, 11u);
  EXPECT_EQ(log.text, L"2\n\\A\n");
  // The only record is a folder, which adds nothing, so the result is the byte length of the log,
  // with the odd byte included.
  EXPECT_EQ(MeasureInstalledSize(m_image.Fs(), L"Odd"), 11u);
}

// The total is kept in 32 bits and wraps: 2^32 + 40 leaves 40. The length still counts when the
// text cannot be loaded, while the entry list comes back empty.
TEST_F(UninstallLogFiles, ALogTooLargeToHoldCountsItsLengthAndListsNothing) {
  m_image.Write(L"\\Windows\\Huge.unload", 2);
  constexpr std::uintmax_t kHuge = (std::uintmax_t{1} << 32) + 40;  // past the 32-bit count too
  // Growing the file on the host sets its length without writing four gigabytes from the test. The
  // path is where the device's \Windows folder lies in the image directory.
  std::filesystem::resize_file(m_image.Dir() / "fs" / "Windows" / "Huge.unload", kHuge);
  EXPECT_EQ(MeasureInstalledSize(m_image.Fs(), L"Huge"), 40u);
  EXPECT_TRUE(ReadUninstallEntries(m_image.Fs(), UninstallLogPath(L"Huge")).empty());
  // The log did open, so no error is shown, unlike for a log that is missing.
  EXPECT_TRUE(m_boxes.shown.empty());
}

// Three ways to fail: no file, a folder under the log's name, and a name with a wildcard. Each
// measurement gives 0 and shows one box of its own.
TEST_F(UninstallLogFiles, ALogThatDoesNotOpenIsSaidAndMeasuresNothing) {
  m_image.MakeFolder(L"\\Windows\\Folder.unload");
  EXPECT_EQ(MeasureInstalledSize(m_image.Fs(), L"Missing"), 0u);
  EXPECT_EQ(MeasureInstalledSize(m_image.Fs(), L"Folder"), 0u);
  EXPECT_EQ(MeasureInstalledSize(m_image.Fs(), L"a*b"), 0u);  // no such device name
  ASSERT_EQ(m_boxes.shown.size(), 3u);
  for (const ShownBox& box : m_boxes.shown) {
    EXPECT_EQ(box.caption, L"Error");
    EXPECT_EQ(box.type, MB_OK | MB_ICONEXCLAMATION);
  }
  EXPECT_EQ(m_boxes.shown[0].text, ce::SystemMessageText(ce::ERROR_FILE_NOT_FOUND));
  // Reading the entries reports the failure in the same way, which makes this the fourth box.
  EXPECT_TRUE(ReadUninstallEntries(m_image.Fs(), UninstallLogPath(L"Missing")).empty());
  EXPECT_EQ(m_boxes.shown.size(), 4u);
}

TEST_F(UninstallLogFiles, EntriesOfEveryKind) {
  // 1536 / 1024 gives the "1.5 KB" expected below; the 10 bytes of a.dll are under one kilobyte
  // and are written out as bytes.
  m_image.Write(L"\\Program Files\\App\\app.exe", 1536);
  m_image.Write(L"\\a.dll", 10);
  m_image.WriteLog(L"App",
                   L"2\r\n\\Program Files\\App\r\n"
                   L"0\r\n\\Program Files\\App\\\r\napp.exe\r\n"
                   L"0\r\n\\\r\na.dll\r\n"
                   L"0\r\n\\Program Files\\App\r\ngone.txt\r\n"
                   L"1\r\n\\Windows\r\nshared.dll\r\n"
                   L"6\r\n\\Program Files\\App\\app.dll\r\n"
                   L"4\r\nl Software\\App\r\n"
                   L"7\r\nq Software\\Odd\r\n"
                   L"9\r\nupdate\r\n"
                   L"0\r\n\\Program Files\\App\r\n");
  using T = UninstallEntryType;
  // What location holds depends on the type: the folder line for files, the root name for registry
  // keys, and nothing for the others.
  struct Expected {
    T type;
    std::wstring size, name, location;
  };
  // One entry for each record, in log order. A file that is not on the device has an empty size,
  // not "0 bytes". Codes 4 and 7 both become Registry, and the unknown root letter q leaves the
  // location empty.
  const std::vector<Expected> expected = {
      {T::Directory, L"", L"\\Program Files\\App", L""},
      {T::File, L"1.5 KB", L"app.exe", L"\\Program Files\\App\\"},
      {T::File, L"10 bytes", L"a.dll", L"\\"},
      {T::File, L"", L"gone.txt", L"\\Program Files\\App"},
      {T::SharedFile, L"", L"shared.dll", L"\\Windows"},
      {T::SelfRegisterDll, L"", L"\\Program Files\\App\\app.dll", L""},
      {T::Registry, L"", L"Software\\App", L"HKEY_LOCAL_MACHINE"},
      {T::Registry, L"", L"Software\\Odd", L""},
      {T::Other, L"", L"update", L""},
      {T::Other, L"", L"\\Program Files\\App", L""},  // cut short: listed as it stands
  };
  const auto entries = ReadUninstallEntries(m_image.Fs(), UninstallLogPath(L"App"));
  // Both vectors are indexed together below, so their lengths must agree first.
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].type, expected[i].type) << i;
    EXPECT_EQ(entries[i].size, expected[i].size) << i;
    EXPECT_EQ(entries[i].name, expected[i].name) << i;
    EXPECT_EQ(entries[i].location, expected[i].location) << i;
  }
  EXPECT_STREQ(UninstallTypeWord(T::SelfRegisterDll), L"Self-Register DLL");
  EXPECT_STREQ(UninstallTypeWord(T::SharedFile), L"Shared File");
  EXPECT_STREQ(UninstallTypeWord(T::Other), L"");
}

// Takes the direct children only and keeps their order, so comparing the result checks the sorting
// as well as the texts.
std::vector<std::wstring> Texts(const UninstallTreeNode& node) {
  std::vector<std::wstring> texts;
  for (const UninstallTreeNode& child : node.children) texts.push_back(child.text);
  return texts;
}

// Groups appear under the root in the order their first record turns up, while the nodes inside
// each are sorted. Codes 4 and 7 share the Registry group, and the unknown code 9 has no group, so
// its text stands directly under the root.
TEST_F(UninstallLogFiles, TreeGroupsInFirstAppearanceOrderEachSorted) {
  m_image.Write(L"\\Program Files\\App\\app.exe", 10);
  // The tree takes its images from this shell, which looks at the image's files; app.exe is the
  // only one of the listed files that exists there.
  ce::Shell shell(m_image.Fs());
  const UninstallTree tree =
      BuildUninstallTree(L"App",
                         ParseUninstallRecords(L"4\r\nl Software\\B\r\n"
                                               L"0\r\n\\Program Files\\App\\\r\napp.exe\r\n"
                                               L"7\r\nc Software\\A\r\n"
                                               L"4\r\nl Software\\A\r\n"
                                               L"0\r\n\\Program Files\\App\r\nLib.DLL\r\n"
                                               L"9\r\nupdate\r\n"
                                               L"4\r\nz Strange\r\n"
                                               L"2\r\n\\Program Files\\App\r\n"
                                               L"1\r\n\\Windows\r\nshared.dll\r\n"
                                               L"6\r\n\\Windows\\shared.dll\r\n"
                                               L"0\r\n\\Program Files\\App\r\n"),
                         &shell);
  const UninstallTreeNode& root = tree.root;
  EXPECT_EQ(root.text, L"App");
  EXPECT_EQ(root.extraIcon, kUninstallProgramIcon);
  EXPECT_EQ(Texts(root),
            (std::vector<std::wstring>{L"Registry", L"Files", L"update", L"Directories",
                                       L"Shared Files", L"DLL Self-Register"}));
  // The key with the unknown root letter z hangs directly under Registry and is sorted in among
  // the root names.
  const UninstallTreeNode& registry = *root.Child(L"Registry");
  EXPECT_EQ(Texts(registry),
            (std::vector<std::wstring>{L"HKEY_CURRENT_USER", L"HKEY_LOCAL_MACHINE", L"Strange"}));
  EXPECT_EQ(Texts(*registry.Child(L"HKEY_LOCAL_MACHINE")),
            (std::vector<std::wstring>{L"Software\\A", L"Software\\B"}));
  const UninstallTreeNode& key = registry.Child(L"HKEY_CURRENT_USER")->children.at(0);
  EXPECT_EQ(key.image, kUninstallFallbackImage);
  EXPECT_EQ(key.extraIcon, kUninstallRegistryIcon);
  EXPECT_FALSE(key.fileLeaf);

  // The sort ignores case: by plain character codes the capital L of Lib.DLL would come before the
  // small a of app.exe.
  const UninstallTreeNode& files = *root.Child(L"Files");
  // One separator after a folder that ends in one; the cut-short record
  // makes no leaf.
  EXPECT_EQ(Texts(files), (std::vector<std::wstring>{L"\\Program Files\\App\\app.exe",
                                                     L"\\Program Files\\App\\Lib.DLL"}));
  EXPECT_TRUE(files.children[0].fileLeaf);
  EXPECT_EQ(files.children[0].image, static_cast<int>(ce::SystemIcon::Application));
  EXPECT_EQ(files.children[0].extraIcon, -1);
  EXPECT_EQ(files.children[1].image, kUninstallFallbackImage);  // not on the device
  EXPECT_EQ(files.children[1].extraIcon, kUninstallDllIcon);
  // The fileLeaf flag follows the group and not the text: the self-registered DLL is a path too,
  // but its leaf is not marked.
  EXPECT_TRUE(root.Child(L"Shared Files")->children.at(0).fileLeaf);
  EXPECT_FALSE(root.Child(L"DLL Self-Register")->children.at(0).fileLeaf);
  // The folder exists on the device because app.exe was written into it.
  EXPECT_EQ(root.Child(L"Directories")->children.at(0).image,
            static_cast<int>(ce::SystemIcon::Folder));
  // Eleven records went in, and the one cut short is not counted.
  EXPECT_EQ(tree.count, 10u);
}

// The empty line after the first record keeps \B out of the tree and out of the count. Without a
// shell there is nowhere to ask for icons, so the leaf gets the fallback image.
TEST(UninstallTree, EmptyLineEndsTheTreeWithTheCountSoFar) {
  const UninstallTree tree =
      BuildUninstallTree(L"App", ParseUninstallRecords(L"2\r\n\\A\r\n\r\n2\r\n\\B\r\n"), nullptr);
  ASSERT_EQ(tree.root.children.size(), 1u);
  EXPECT_EQ(Texts(tree.root.children[0]), (std::vector<std::wstring>{L"\\A"}));
  EXPECT_EQ(tree.root.children[0].children[0].image, kUninstallFallbackImage);
  EXPECT_EQ(tree.count, 1u);
}

}  // namespace
}  // namespace korvane::test
