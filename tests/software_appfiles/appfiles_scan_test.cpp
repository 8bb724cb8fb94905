// Application Files: filing programs by the company in their version block,
// the walk of the block, the search with its patterns and options, the
// rows of the list, the report and the stored options.
#include "modules/software/appfiles_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/module_ids.h"
#include "platform/device_image.h"
#include "platform/registry.h"
#include "platform/version_info.h"
#include "report/report_writer.h"
#include "software_fixture.h"
#include "tests/harness/fifo_guard.h"
#include "xml_check.h"

namespace korvane::test {
namespace {

using Names = std::vector<std::wstring>;
using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

// Makes the bytes of a PE file that is a program and not a DLL. A VersionResource without string
// tables yields a block that can be read but holds no texts, which is how nostrings.exe is made
// below.
std::vector<std::uint8_t> Program(std::vector<kvgen::VersionResource> versions) {
  kvgen::PeRecipe recipe;
  recipe.dll = false;
  recipe.versions = std::move(versions);
  return kvgen::BuildPe(recipe);
}
// The usual case: one resource made from one list of strings. The order of the list matters to the
// tests, since the tree is filled while the block is being walked.
std::vector<std::uint8_t> Program(std::vector<kvgen::VersionString> strings) {
  return Program(std::vector<kvgen::VersionResource>{VersionWith(std::move(strings))});
}
// Reads the block back out of a finished file, so the tree gets what the platform returns for it.
// An empty optional stands for a file without a version block, and some tests pass std::nullopt
// directly for that.
std::optional<std::vector<std::uint8_t>> Block(const std::vector<std::uint8_t>& file) {
  return ce::GetFileVersionInfo(file);
}

// The texts of a node's children.
Names Children(const AppFilesTree& tree, int node) {
  Names out;
  for (int child : tree.Node(node).children) out.push_back(tree.Node(child).text);
  return out;
}
// Compares the text exactly, case included, and returns the first match, so of two equal names
// only the earlier node can be reached this way. Without a match the result is -1, which is not a
// node and must not be passed to Node().
int Child(const AppFilesTree& tree, int node, const std::wstring& text) {
  for (int child : tree.Node(node).children)
    if (tree.Node(child).text == text) return child;
  return -1;
}

constexpr int kRecognized = AppFilesTree::kRecognized;
constexpr int kUnrecognized = AppFilesTree::kUnrecognized;

TEST(AppFilesClassify, CompaniesAreFiledByTheirExactTrimmedText) {
  AppFilesTree tree(L"Pocket_PC");
  // The blanks around the company are there to be trimmed, and the lower-case fileversion has to
  // come out as FileVersion. Comments is not among the names a record keeps.
  tree.FileProgram(L"a.exe", L"\\Apps", 2,
                   Block(Program({{L"CompanyName", L"  Contoso Ltd. "},
                                  {L"FileDescription", L"First"},
                                  {L"Comments", L"not kept"},
                                  {L"fileversion", L"1.0"},
                                  {L"FileDescription", L"Replaced"}})),
                   false);
  // This company differs from the first in case alone and must still get a node of its own.
  tree.FileProgram(L"b.exe", L"\\Apps", 2,
                   Block(Program({{L"CompanyName", L"CONTOSO LTD."}, {L"ProductName", L"B"}})),
                   false);
  tree.FileProgram(L"c.exe", L"\\", 2,
                   Block(Program({{L"CompanyName", L"Contoso Ltd."}, {L"ProductName", L"C"}})),
                   false);
  // Companies stand in the order they were first met. Sorted by character code, CONTOSO LTD. would
  // come first.
  EXPECT_EQ(Children(tree, kRecognized), (Names{L"Contoso Ltd.", L"CONTOSO LTD."}));
  const int contoso = Child(tree, kRecognized, L"Contoso Ltd.");
  EXPECT_EQ(Children(tree, contoso), (Names{L"a.exe", L"c.exe"}));
  EXPECT_EQ(tree.Node(contoso).image, kCompanyImage);
  const AppFileRecord* a = tree.RecordOf(tree.Node(contoso).children[0]);
  ASSERT_NE(a, nullptr);
  // Fixed names in their own spelling, a repeated name replaced in place.
  EXPECT_EQ(a->pairs, (Pairs{{L"FileDescription", L"Replaced"}, {L"FileVersion", L"1.0"}}));
  EXPECT_EQ(a->company, -1);  // the record came after the company's node
  EXPECT_EQ(tree.FolderText(a->folder), L"\\Apps");
  // A folder is stored once however many programs lie in it: a.exe and b.exe share \Apps, and
  // c.exe adds the root.
  EXPECT_EQ(tree.FolderCount(), 2u);
  EXPECT_EQ(tree.ProgramCount(), 3);
  EXPECT_TRUE(Children(tree, kUnrecognized).empty());
}

TEST(AppFilesClassify, UnrecognizedProgramsAndTheirColour) {
  AppFilesTree tree;
  // A company of blanks, no company at all, no StringFileInfo, no block.
  tree.FileProgram(L"blank.exe", L"\\", 5,
                   Block(Program({{L"CompanyName", L"   "}, {L"FileDescription", L"Blank"}})),
                   false);
  tree.FileProgram(L"nocompany.exe", L"\\", 5, Block(Program({{L"FileDescription", L"Nobody's"}})),
                   false);
  kvgen::VersionResource fixedOnly;
  tree.FileProgram(L"nostrings.exe", L"\\", 5, Block(Program({fixedOnly})), false);
  tree.FileProgram(L"plain.exe", L"\\", 5, std::nullopt, false);
  EXPECT_TRUE(Children(tree, kRecognized).empty());
  EXPECT_EQ(Children(tree, kUnrecognized),
            (Names{L"blank.exe", L"nocompany.exe", L"nostrings.exe", L"plain.exe"}));
  const auto& nodes = tree.Node(kUnrecognized).children;
  EXPECT_FALSE(tree.Node(nodes[0]).green);
  // A company of blanks counts as none, but the other strings of the block are still kept in the
  // record.
  EXPECT_EQ(tree.RecordOf(nodes[0])->pairs, (Pairs{{L"FileDescription", L"Blank"}}));
  EXPECT_NE(tree.RecordOf(nodes[1]), nullptr);
  // A block without strings: no record, normal colour.
  EXPECT_EQ(tree.RecordOf(nodes[2]), nullptr);
  EXPECT_FALSE(tree.Node(nodes[2]).green);
  // No block: green, a record without pairs.
  EXPECT_TRUE(tree.Node(nodes[3]).green);
  ASSERT_NE(tree.RecordOf(nodes[3]), nullptr);
  EXPECT_TRUE(tree.RecordOf(nodes[3])->pairs.empty());
  EXPECT_EQ(tree.Node(nodes[3]).image, 5);
  EXPECT_EQ(tree.ProgramCount(), 4);

  // With "version details only" a program without a block is not listed.
  tree.FileProgram(L"other.exe", L"\\", 5, std::nullopt, true);
  // Neither the group nor the count moves from four, so a program left out by the option is not
  // counted either.
  EXPECT_EQ(tree.Node(kUnrecognized).children.size(), 4u);
  EXPECT_EQ(tree.ProgramCount(), 4);
}

TEST(AppFilesClassify, EveryCompanyNameMetFilesTheProgramOnceMore) {
  // Both string tables will name the same company and differ only in the description, EN in the
  // first and DE in the second.
  kvgen::VersionResource v =
      VersionWith({{L"CompanyName", L"Fabrikam"}, {L"FileDescription", L"EN"}});
  kvgen::VersionStringTable german = v.string_tables[0];
  german.key = L"040704B0";
  // Index 1 is the FileDescription given second above; the CompanyName at index 0 stays Fabrikam.
  german.strings[1].value = L"DE";
  v.string_tables.push_back(german);
  AppFilesTree tree;
  tree.FileProgram(L"two.exe", L"\\", 2, Block(Program({v})), false);
  const int fabrikam = Child(tree, kRecognized, L"Fabrikam");
  ASSERT_EQ(Children(tree, fabrikam), (Names{L"two.exe", L"two.exe"}));
  const auto& nodes = tree.Node(fabrikam).children;
  // One record for both nodes; the later table's value replaces the first.
  EXPECT_EQ(tree.RecordOf(nodes[0]), tree.RecordOf(nodes[1]));
  EXPECT_EQ(tree.RecordOf(nodes[1])->pairs, (Pairs{{L"FileDescription", L"DE"}}));
  // The record was made by the first table's description, so it already exists when the second
  // table's CompanyName is met and can take the company's node. In the first test the only
  // CompanyName came before the record, which left -1 there.
  EXPECT_EQ(tree.RecordOf(nodes[1])->company, fabrikam);
  EXPECT_EQ(tree.RecordCount(), 1u);
  // The count is of files, not of nodes: two nodes here, one program.
  EXPECT_EQ(tree.ProgramCount(), 1);

  // VarFileInfo walked first leaves the program under "Unrecognized
  // software" before its company is met.
  kvgen::VersionResource varFirst = VersionWith({{L"CompanyName", L"Fabrikam"}});
  varFirst.var_file_info_first = true;
  AppFilesTree late;
  late.FileProgram(L"late.exe", L"\\", 2, Block(Program({varFirst})), false);
  EXPECT_EQ(Children(late, kUnrecognized), Names{L"late.exe"});
  // Meeting the company later does not take back the first node, so the program stands in both
  // groups.
  EXPECT_EQ(Children(late, Child(late, kRecognized, L"Fabrikam")), Names{L"late.exe"});
}

// A hand-made version block: entries of (length, value length, type, key,
// value, children) with the alignment of the format.
struct Entry {
  std::wstring key;
  std::vector<std::uint8_t> value;
  // Written into the header as it is and not compared with the size of value, so that a test can
  // state a wrong length. Text() counts characters here, Root() counts bytes.
  std::uint16_t valueLength = 0;
  std::vector<Entry> children;
};
// Offsets are counted from the start of the entry being built. That agrees with the offsets in the
// whole block because every child starts at a multiple of four within its parent.
void Pad(std::vector<std::uint8_t>& b) {
  while (b.size() % 4) b.push_back(0);
}
// Builds an entry from the inside out: the children are turned into bytes first and the length is
// filled in last. For the key B with the value "two" that is 6 bytes of header and 4 of key,
// padded from 10 to 12, then 8 of value, so the length is 20 and the value length 4.
std::vector<std::uint8_t> Bytes(const Entry& e) {
  std::vector<std::uint8_t> b(6, 0);
  // Each character becomes two bytes, low byte first, and the terminating zero is written as part
  // of the key.
  for (wchar_t c : e.key + L'\0') {
    b.push_back(static_cast<std::uint8_t>(c & 0xFF));
    b.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  Pad(b);
  b.insert(b.end(), e.value.begin(), e.value.end());
  for (const Entry& child : e.children) {
    // The padding goes in front of each child and not behind the last one, so an entry's length
    // does not include the gap that follows it.
    Pad(b);
    const auto c = Bytes(child);
    b.insert(b.end(), c.begin(), c.end());
  }
  // The length has 16 bits, so a block built here must stay below 65536 bytes. Bytes 4 and 5, the
  // type, keep their zero.
  b[0] = static_cast<std::uint8_t>(b.size() & 0xFF);
  b[1] = static_cast<std::uint8_t>(b.size() >> 8);
  b[2] = static_cast<std::uint8_t>(e.valueLength & 0xFF);
  b[3] = static_cast<std::uint8_t>(e.valueLength >> 8);
  return b;
}
Entry Text(const std::wstring& key, const std::wstring& value) {
  // The length includes the terminator, so "two" gives 4, but an empty text gives 0. The loop
  // below still writes the terminator of an empty text, which leaves two bytes that the length
  // does not mention.
  Entry e{key, {}, static_cast<std::uint16_t>(value.empty() ? 0 : value.size() + 1), {}};
  for (wchar_t c : value + L'\0') {
    e.value.push_back(static_cast<std::uint8_t>(c & 0xFF));
    e.value.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return e;
}
// The value has 52 bytes, the size of VS_FIXEDFILEINFO, but is filled with 0xAA. The walk has to
// step over it by its length and cannot rely on its contents.
Entry Root(std::vector<Entry> children) {
  return {L"VS_VERSION_INFO", std::vector<std::uint8_t>(52, 0xAA), 52, std::move(children)};
}

TEST(AppFilesVersionBlock, WalksStringFileInfoOnlyAndStaysInside) {
  // The same table goes under both spellings of StringFileInfo below, so reading the wrong one as
  // well would show up as doubled strings.
  const Entry table{L"040904B0",
                    {},
                    0,
                    {Text(L"CompanyName", L"Contoso"), Text(L"Empty", L""), Text(L"B", L"two")}};
  const auto block = Bytes(Root({{L"VarFileInfo", {}, 0, {Text(L"Translation", L"x")}},
                                 {L"stringfileinfo", {}, 0, {table}},
                                 {L"StringFileInfo", {}, 0, {table}}}));
  const auto events = WalkVersionBlock(block);
  std::vector<std::wstring> seen;
  seen.reserve(events.size());
  // Marks and strings are put into one list, which lets a single comparison check the order of the
  // marks too.
  for (const auto& e : events) seen.push_back(e.endOfChild ? L"|" : e.key + L"=" + e.value);
  // Three children, each closed by a mark; only the exactly named one is
  // read; the string without a value is skipped.
  EXPECT_EQ(seen, (Names{L"|", L"|", L"CompanyName=Contoso", L"B=two", L"|"}));

  // Cut short, or with a zero length inside: the walk ends where the bytes do.
  for (std::size_t cut = 0; cut < block.size(); cut += 7) {
    const std::vector<std::uint8_t> part(block.begin(), block.begin() + std::ptrdiff_t(cut));
    EXPECT_LE(WalkVersionBlock(part).size(), events.size());
  }
  auto zero = block;
  // 0x5C is 92: 6 bytes of header, 32 of key with its terminator, 2 of padding and 52 of value.
  // That is the length field of the first child, and a walk that moved on by a length of zero
  // would never end.
  const std::size_t second = 0x5C;  // inside the children
  zero[second] = zero[second + 1] = 0;
  EXPECT_LE(WalkVersionBlock(zero).size(), events.size());
  // A value longer than its entry is cut at the entry's end.
  Entry longValue = Text(L"CompanyName", L"Contoso");
  // The entry itself has room for 8 characters, Contoso and its terminator, and its own length
  // stays true.
  longValue.valueLength = 400;
  const auto overlong =
      Bytes(Root({{L"StringFileInfo", {}, 0, {{L"040904B0", {}, 0, {longValue}}}}}));
  const auto cut = WalkVersionBlock(overlong);
  // One string and the mark that closes its StringFileInfo.
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0].value, L"Contoso");
}

// An image with four programs in three folders, next to a DLL and a folder that must not be taken
// for programs. Each test searches it through Collect().
class AppFilesSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_image.Write(L"\\Windows\\notes.exe",
                  Program({{L"CompanyName", L"Microsoft"}, {L"FileDescription", L"Notes"}}));
    // With a company and nothing else, calc.exe gets no record, yet its block is read and its size
    // counts.
    m_image.Write(L"\\Windows\\calc.exe", Program({{L"CompanyName", L"Microsoft"}}));
    m_image.SetAttributes(L"\\Windows\\calc.exe", ce::FILE_ATTRIBUTE_INROM);
    // Only a size is given, so there is no version block to find and the program ends up under the
    // unrecognized ones.
    m_image.Write(L"\\Apps\\plain.exe", 1000);
    // The same file name as in \Windows but another company, so one pattern finds two programs
    // that are filed apart.
    m_image.Write(L"\\Apps\\Sub\\notes.exe", Program({{L"CompanyName", L"Other"}}));
    // If DLLs were searched, Nobody would appear among the companies.
    m_image.Write(L"\\Apps\\lib.dll", Program({{L"CompanyName", L"Nobody"}}));
    m_image.MakeFolder(L"\\Apps\\folder.exe");
  }
  AppFilesTree Collect(Names patterns, bool hideRom = false, bool versionOnly = false) {
    AppFilesSources src;
    src.fs = &m_image.Fs();
    // The shell is a member because the callback below reaches it through this. Each call replaces
    // the one before.
    m_shell = std::make_unique<ce::Shell>(*src.fs);
    src.fileInfo = [this](const std::wstring& path) { return m_shell->GetFileInfo(path); };
    AppFilesTree tree(L"Dev");
    tree.Collect(src, {std::move(patterns), hideRom, versionOnly});
    return tree;
  }
  // Every program node's path in tree order.
  static Names Programs(const AppFilesTree& tree) {
    Names out;
    for (std::size_t n = 0; n < tree.NodeCount(); ++n)
      if (tree.Node(int(n)).kind == AppNodeKind::Program)
        out.push_back(tree.Node(tree.Node(int(n)).parent).text + L":" + tree.Node(int(n)).text);
    return out;
  }

  TempImage m_image;
  std::unique_ptr<ce::Shell> m_shell;
};

TEST_F(AppFilesSearchTest, AStarAnywhereSearchesEveryProgramOnce) {
  // If the list were worked through pattern by pattern, notes would add its two programs to the
  // four of the star and make six.
  const AppFilesTree all = Collect({L"notes", L"*"});
  EXPECT_EQ(all.ProgramCount(), 4);
  EXPECT_EQ(Children(all, kRecognized), (Names{L"Microsoft", L"Other"}));
  EXPECT_EQ(Children(all, Child(all, kRecognized, L"Microsoft")),
            (Names{L"calc.exe", L"notes.exe"}));
  EXPECT_EQ(Children(all, kUnrecognized), Names{L"plain.exe"});
  // The extension is compared without regard to case, and *.* does not bring in lib.dll.
  for (const wchar_t* star : {L"*.*", L"*.EXE"}) EXPECT_EQ(Collect({star}).ProgramCount(), 4);
}

TEST_F(AppFilesSearchTest, NamesAreSearchedOneByOneInListOrder) {
  // Patterns need no extension. notes finds two programs, calc one and n* the same two again,
  // which makes five.
  const AppFilesTree tree = Collect({L"notes", L"calc", L"n*"});
  // notes twice for its two patterns, each walk depth first.
  EXPECT_EQ(tree.ProgramCount(), 5);
  const int microsoft = Child(tree, kRecognized, L"Microsoft");
  // The order is that of the patterns, with notes.exe back at the end for n*. The search with a
  // star above lists calc.exe first.
  EXPECT_EQ(Children(tree, microsoft), (Names{L"notes.exe", L"calc.exe", L"notes.exe"}));
  EXPECT_EQ(Children(tree, Child(tree, kRecognized, L"Other")),
            (Names{L"notes.exe", L"notes.exe"}));
  // A pattern is held against the file name alone, so one with a folder in it matches nothing.
  EXPECT_EQ(Collect({L"Windows\\notes"}).ProgramCount(), 0);
}

TEST_F(AppFilesSearchTest, OptionsTotalAndIcons) {
  const AppFilesTree rom = Collect({L"*"}, true);
  // calc.exe is the one file marked as lying in ROM, so three of the four programs are left.
  EXPECT_EQ(Child(rom, Child(rom, kRecognized, L"Microsoft"), L"calc.exe"), -1);
  EXPECT_EQ(rom.ProgramCount(), 3);

  // Here plain.exe is the one dropped, having no version block.
  const AppFilesTree versions = Collect({L"*"}, false, true);
  EXPECT_TRUE(Children(versions, kUnrecognized).empty());
  EXPECT_EQ(versions.ProgramCount(), 3);

  // Only programs whose block was read count towards the total.
  std::uint32_t expected = 0;
  for (const wchar_t* p :
       {L"\\Windows\\notes.exe", L"\\Windows\\calc.exe", L"\\Apps\\Sub\\notes.exe"})
    expected += static_cast<std::uint32_t>(*m_image.Fs().GetFileSize(p));
  const AppFilesTree all = Collect({L"*"});
  // The 1000 bytes of plain.exe are missing from the sum although the program is listed.
  EXPECT_EQ(all.TotalSize(), expected);
  EXPECT_EQ(all.RecordOf(Child(all, kUnrecognized, L"plain.exe"))->icon,
            int(ce::SystemIcon::Application));

  // A failed icon lookup takes \Windows\device.exe's, then 2.
  AppFilesTree tree;
  AppFilesSources src;
  src.fs = &m_image.Fs();
  int asked = 0;
  // Stands in for the shell with fixed answers. The 99 given for plain.exe is not accepted as an
  // icon, so the tree goes on to device.exe and takes its 9.
  src.fileInfo = [&asked](const std::wstring& path) -> std::optional<ce::ShellFileInfo> {
    ++asked;
    if (path == L"\\Windows\\device.exe") return ce::ShellFileInfo{L"Application", 9};
    if (path == L"\\Apps\\plain.exe") return ce::ShellFileInfo{L"Application", 99};
    return std::nullopt;
  };
  tree.Collect(src, {{L"plain"}, false, false});
  EXPECT_EQ(tree.RecordOf(Child(tree, kUnrecognized, L"plain.exe"))->icon, 9);
  src.fileInfo = [](const std::wstring&) { return std::optional<ce::ShellFileInfo>(); };
  // The same tree is filled again. Child() returns the first plain.exe, and since that one has the
  // new icon, no node of the first search is left in front of it.
  tree.Collect(src, {{L"plain"}, false, false});
  EXPECT_EQ(tree.RecordOf(Child(tree, kUnrecognized, L"plain.exe"))->icon, 2);
}

TEST_F(AppFilesSearchTest, FolderLinksAndFifosNeitherRepeatNorBlock) {
  // Both links lead back to the folder they are in. Following them would find every program again
  // under x, y, x\y and so on without end; the link in Apps does the same by way of its parent.
  std::filesystem::create_directory_symlink(".", m_image.Root() / "x");
  std::filesystem::create_directory_symlink(".", m_image.Root() / "y");
  std::filesystem::create_directory_symlink("..", m_image.Root() / "Apps" / "up");
  const auto fifo = m_image.Root() / "Apps" / "pipe.exe";
  // The name ends in .exe so that the search comes across it. Opening a FIFO for reading waits
  // until somebody writes to it, so a search that tried to read its version block would hang.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  RunWithoutWaitingOn(fifo, [this] { EXPECT_EQ(Collect({L"*"}).ProgramCount(), 4); });
}

TEST_F(AppFilesSearchTest, PathsAndListRows) {
  const AppFilesTree tree = Collect({L"*"});
  const int microsoft = Child(tree, kRecognized, L"Microsoft");
  const int notes = Child(tree, microsoft, L"notes.exe");
  // NodePath() gives the place in the tree, starting with the tree's name, while ProgramPath()
  // gives the file's place on the device and is empty for a node that is not a program.
  EXPECT_EQ(tree.NodePath(microsoft), L"\\Dev\\Recognized software\\Microsoft");
  EXPECT_EQ(tree.ProgramPath(notes), L"\\Windows\\notes.exe");
  EXPECT_EQ(tree.ProgramPath(microsoft), L"");

  const AppListView root = ListViewOf(tree, AppFilesTree::kRoot);
  EXPECT_FALSE(root.twoColumns);
  // Tells which images the rows count in: the page's own for the two groups, the system's icons
  // for programs.
  EXPECT_TRUE(root.pageImages);
  EXPECT_EQ(root.firstTitle, L"\\Dev");
  ASSERT_EQ(root.rows.size(), 2u);
  EXPECT_EQ(root.rows[1].name, L"Unrecognized software");
  EXPECT_EQ(root.rows[1].image, kPageIconFolder);
  // The node to select when the row is tapped. Rows that lead nowhere, such as the details of a
  // program, have -1.
  EXPECT_EQ(root.rows[1].childNode, kUnrecognized);

  const AppListView company = ListViewOf(tree, microsoft);
  EXPECT_FALSE(company.pageImages);
  EXPECT_EQ(company.firstTitle, L"\\Dev\\Recognized software\\Microsoft");
  EXPECT_EQ(company.rows.size(), 2u);
  EXPECT_FALSE(company.programSelected);

  const AppListView unrecognized = ListViewOf(tree, kUnrecognized);
  ASSERT_EQ(unrecognized.rows.size(), 1u);
  EXPECT_TRUE(unrecognized.rows[0].green);
  EXPECT_EQ(unrecognized.rows[0].image, int(ce::SystemIcon::Application));

  const AppListView program = ListViewOf(tree, notes);
  EXPECT_TRUE(program.twoColumns);
  EXPECT_TRUE(program.programSelected);
  // Stops the test here, since back() on an empty vector is undefined.
  ASSERT_FALSE(program.rows.empty());
  EXPECT_EQ(program.rows.back().name, L"Path");
  // The folder alone, without the file name.
  EXPECT_EQ(program.rows.back().value, L"\\Windows");
  EXPECT_EQ(program.rows.back().childNode, -1);

  // An empty group: two columns under its path, nothing to open.
  const AppFilesTree none = Collect({L"nothing"});
  const AppListView empty = ListViewOf(none, kUnrecognized);
  EXPECT_TRUE(empty.twoColumns);
  EXPECT_EQ(empty.firstTitle, L"\\Dev\\Unrecognized software");
  EXPECT_TRUE(empty.rows.empty());
  // Two columns do not by themselves mean that a program is selected, so the view carries a flag
  // for it.
  EXPECT_FALSE(empty.programSelected);
}

// The device name is kept outside the fixture, so it has to be cleared again or later tests in the
// same process would run with it.
class AppFilesReportTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDeviceName(L"Dev"); }
  void TearDown() override { SetDeviceName(L""); }
};

TEST_F(AppFilesReportTest, HtmlAndXmlWalkTheTree) {
  AppFilesTree tree(L"Dev");
  // The folder, the company and the version each hold a character that has to be escaped in the
  // report.
  tree.FileProgram(L"a.exe", L"\\Tools & Co", 2,
                   Block(Program({{L"CompanyName", L"A&B"}, {L"FileVersion", L"1<2"}})), false);
  tree.FileProgram(L"b.exe", L"\\", 2,
                   Block(Program({{L"CompanyName", L"A&B"}, {L"ProductName", L"Bee"}})), false);
  // A node without a record is not written.
  tree.FileProgram(L"c.exe", L"\\", 2, Block(Program({{L"CompanyName", L"A&B"}})), false);
  // No block still means a record, if an empty one, so unlike c.exe this program is written, with
  // its name only.
  tree.FileProgram(L"d.exe", L"\\", 2, std::nullopt, false);

  // Format 0 is HTML. In the section of a company each program is followed by a blank row, and
  // d.exe in the last section has none. The backslash between folder and name is added for \Tools
  // & Co but not doubled for the root.
  EXPECT_EQ(AppFilesReportText(tree, 0, L"Apps"),
            L"<html>\r\n<head>\r\n<title>Dev - Apps</title>\r\n</head>\r\n"
            L"<body bgcolor=\"#FFFFFF\">\r\n<font face=\"Tahoma\" size=\"1\">\r\n"
            L"<h3>Dev - Apps</h3>\r\n<table width=\"100%\" bordercolor=\"#003399\" "
            L"cellspacing=\"0\" cellpadding=\"2\" border=\"1\">\r\n"
            L"<tr><td colspan=\"2\"><b>Recognized Software</b></td></tr>"
            L"\r\n<tr><td colspan=\"2\" bgColor=\"#ffffcc\"><b><i>A&amp;B</i></b></td></tr>"
            L"\r\n<tr><td>FileName</td><td>\\Tools &amp; Co\\a.exe</td></tr>"
            L"\r\n<tr><td>FileVersion</td><td>1&lt;2</td></tr>"
            L"\r\n<tr><td colspan=\"2\">&nbsp;</td></tr>"
            L"\r\n<tr><td>FileName</td><td>\\b.exe</td></tr>"
            L"\r\n<tr><td>ProductName</td><td>Bee</td></tr>"
            L"\r\n<tr><td colspan=\"2\">&nbsp;</td></tr>"
            L"\r\n<tr><td colspan=\"2\"><b>UnRegconsized software</b></td></tr>"
            L"\r\n<tr><td>FileName</td><td>\\d.exe</td></tr>"
            L"\r\n</table>\r\n</font>\r\n</body>\r\n</html>");

  const std::wstring xml = AppFilesReportText(tree, 1, L"Apps");
  // In XML the pairs of a record become attributes of its item, and the company becomes the
  // attribute of the row around it.
  EXPECT_EQ(xml,
            L"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Dev>"
            L"\r\n<row companyname=\"A&amp;B\">"
            L"\r\n<item name=\"\\Tools &amp; Co\\a.exe\" FileVersion=\"1&lt;2\"/>"
            L"\r\n<item name=\"\\b.exe\" ProductName=\"Bee\"/>"
            L"\r\n</row>"
            L"\r\n<row companyname=\"UnRegconsized\">\r\n<item name=\"\\d.exe\"/>\r\n</row>"
            L"\r\n</Dev>");
  EXPECT_EQ(XmlProblem(xml), "");

  // Without unrecognized programs their section is left out.
  AppFilesTree known(L"Dev");
  known.FileProgram(L"a.exe", L"\\", 2, Block(Program({{L"CompanyName", L"A"}})), false);
  EXPECT_EQ(AppFilesReportText(known, 1, L"x").find(L"UnRegconsized"), std::wstring::npos);
  EXPECT_EQ(AppFilesReportText(known, 0, L"x").find(L"UnRegconsized"), std::wstring::npos);
}

TEST_F(AppFilesReportTest, ALargeTreeIsWrittenInTheOrderOfItsNodes) {
  // Enough programs that the report is made in several stretches.
  AppFilesTree tree(L"Dev");
  // Built once and used for all the programs, since only their names need to differ.
  const auto file = Program({{L"CompanyName", L"Acme"}, {L"FileVersion", L"1.0"}});
  const auto block = Block(file);
  constexpr int kPrograms = 5000;
  for (int i = 0; i < kPrograms; ++i)
    tree.FileProgram(L"p" + std::to_wstring(i) + L".exe", L"\\", 2, block, false);
  // Belongs to the second group and has to come after all 5000 of the first.
  tree.FileProgram(L"last.exe", L"\\", 2, std::nullopt, false);

  for (const int format : {kReportHtml, kReportXml}) {
    const std::wstring text = AppFilesReportText(tree, format, L"Apps");
    // The text in front of a file name in the root folder, as each format writes it.
    const std::wstring opening =
        format == kReportXml ? L"<item name=\"\\" : L"<td>FileName</td><td>\\";
    std::size_t at = 0;
    for (int i = 0; i < kPrograms; ++i) {
      // Each search starts at the hit before it, so a program written out of order is not found.
      // The .exe in the text keeps p1 from matching p10.
      at = text.find(opening + L"p" + std::to_wstring(i) + L".exe", at);
      ASSERT_NE(at, std::wstring::npos) << format << " program " << i;
    }
    EXPECT_NE(text.find(L"last.exe", at), std::wstring::npos);
    if (format == kReportXml) {
      EXPECT_EQ(XmlProblem(text), "");
    }

    // korvane-report's bytes, made in pieces, are those of the whole text.
    std::string bytes;
    ReportBytesSink sink([&bytes](std::string_view piece) {
      bytes += piece;
      return true;
    });
    // Writes to the sink without first making the whole text, as AppFilesReportText() does above.
    PutAppFilesReport(tree, format, L"Apps", sink);
    EXPECT_TRUE(sink.Finish());
    EXPECT_EQ(bytes, ReportFileBytes(text));
  }
}

TEST(AppFilesOptionsTest, StoredOptionsAndTheCollectorCreateNothing) {
  ce::Registry empty;
  const AppFilesOptions defaults = ReadAppFilesOptions(&empty);
  EXPECT_EQ(defaults.patterns, Names{L"*"});
  EXPECT_FALSE(defaults.hideRom);
  EXPECT_FALSE(defaults.versionOnly);
  ce::RegKey none;
  // Reading must not create the settings key on the way: even its parent cannot be opened
  // afterwards.
  EXPECT_NE(empty.OpenKey(ce::RootKey::CurrentUser, L"Software\\Brellwick", none),
            ce::ERROR_SUCCESS);

  TempImage image;
  image.Write(L"\\Windows\\notes.exe", Program({{L"CompanyName", L"Microsoft"}}));
  image.Write(L"\\calc.exe", 10);
  auto registry = std::make_unique<ce::Registry>();
  // Keeps access to the registry while it is filled. The registry is moved into the device further
  // down, and the pointer is not used after that.
  ce::Registry* reg = registry.get();
  ce::RegKey key;
  ASSERT_EQ(
      reg->CreateKey(ce::RootKey::CurrentUser, L"Software\\Brellwick\\Korvane\\Settings", key),
      ce::ERROR_SUCCESS);
  // The list is split at the semicolons and empty pieces are dropped, which leaves notes and calc.
  reg->SetString(key, L"al", L"notes;;calc;");
  // Both flags are off when nothing is stored, as the empty registry showed, so each is set to 1
  // here.
  reg->SetDword(key, L"sd9", 1);
  reg->SetDword(key, L"hr9", 1);
  const AppFilesOptions stored = ReadAppFilesOptions(reg);
  EXPECT_EQ(stored.patterns, (Names{L"notes", L"calc"}));
  EXPECT_TRUE(stored.hideRom);
  EXPECT_TRUE(stored.versionOnly);

  auto device =
      ce::DeviceImage::Assemble(image.Root(), ce::DeviceDescription{}, std::move(registry));
  ASSERT_TRUE(device);
  // The collector takes its options from the device's registry. Both patterns find a file, and the
  // version option then drops calc.exe.
  const auto list = CollectAppFilesList(*device);
  EXPECT_EQ(list->tree.ProgramCount(), 1);  // calc.exe has no block
}

}  // namespace
}  // namespace korvane::test
