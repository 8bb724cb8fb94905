// The media search: which folders are searched for which pattern, hidden
// ROM files, "*.*", pattern splitting, the rows' texts and icons, the
// comparators, deletion and the collector of the report.
#include "modules/hardware/mediafiles_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/module_ids.h"
#include "media_fixture.h"
#include "platform/device_image.h"
#include "platform/registry.h"

namespace korvane::test {
namespace {

using Paths = std::vector<std::wstring>;

// One walk over a fresh image. The test creates `files`, then marks `rom`, then runs all
// `patterns` in a single search. `expected` is compared as an ordered list, so a row in another
// place or listed twice fails just like a missing one.
struct SearchCase {
  const char* what;
  Paths files;  // a trailing "\" makes a folder
  Paths rom;    // files in ROM
  Paths patterns;
  bool hideRom;
  Paths expected;  // full paths of the rows, in row order
};

const SearchCase kSearchCases[] = {
    {"a folder with a match is not descended, one without is",
     {L"\\Pics\\one.jpg", L"\\Pics\\Sub\\two.jpg", L"\\Docs\\Deep\\three.jpg"},
     {},
     {L"*.jpg"},
     false,
     {L"\\Docs\\Deep\\three.jpg", L"\\Pics\\one.jpg"}},
    {"every pattern walks the whole file system, in list order",
     {L"\\a.mp3", L"\\Music\\b.mp3", L"\\Pics\\c.jpg"},
     {},
     {L"*.jpg", L"*.mp3"},
     false,
     {L"\\Pics\\c.jpg", L"\\a.mp3"}},
    {"a file matching two patterns is listed once per pattern",
     {L"\\Music\\a.mp3", L"\\Music\\b.mp3"},
     {},
     {L"*.mp3", L"a*"},
     false,
     {L"\\Music\\a.mp3", L"\\Music\\b.mp3", L"\\Music\\a.mp3"}},
    {"\"*.*\" anywhere searches only \"*.*\": folders are rows and are descended at once",
     {L"\\A\\x.txt", L"\\b.jpg", L"\\C\\"},
     {},
     {L"*.jpg", L"*.*", L"*.mp3"},
     false,
     {L"\\A", L"\\A\\x.txt", L"\\b.jpg", L"\\C"}},
    {"a matching folder is listed and searched, its siblings are not",
     {L"\\Album.jpg\\in.jpg", L"\\Album.jpg\\Deeper\\deep.jpg", L"\\x.jpg", L"\\Other\\o.jpg"},
     {},
     {L"*.jpg"},
     false,
     {L"\\Album.jpg", L"\\Album.jpg\\in.jpg", L"\\x.jpg"}},
    {"ROM files are listed unless hidden",
     {L"\\Windows\\rom.jpg", L"\\Windows\\module.jpg", L"\\Windows\\Sub\\ram.jpg"},
     {L"\\Windows\\rom.jpg"},
     {L"*.jpg"},
     false,
     {L"\\Windows\\module.jpg", L"\\Windows\\rom.jpg"}},
    {"a folder whose only matches are hidden ROM files is still not descended",
     {L"\\Windows\\rom.jpg", L"\\Windows\\Sub\\ram.jpg", L"\\Mine\\ram.jpg"},
     {L"\\Windows\\rom.jpg"},
     {L"*.jpg"},
     true,
     {L"\\Mine\\ram.jpg"}},
    {"a pattern with a folder part finds nothing",
     {L"\\Pics\\one.jpg"},
     {},
     {L"Pics\\*.jpg", L""},
     false,
     {}},
};

class MediaSearchTable : public ::testing::TestWithParam<SearchCase> {};

// Builds the device tree of one case, runs the search over it and compares the full paths of the
// rows with the expected list.
TEST_P(MediaSearchTable, ListsWhatTheWalkRulesReach) {
  const SearchCase& c = GetParam();
  MediaImage image;
  for (const std::wstring& f : c.files) {
    // back() needs a non-empty path. The trailing "\" only selects the branch, as HostOf skips
    // empty parts.
    if (f.back() == L'\\')
      image.Folder(f);
    else
      image.File(f);
  }
  // ROM marks must be set before Sources(), which builds the file system from the table they are
  // kept in.
  for (const std::wstring& f : c.rom) image.Rom(f);
  // The sources hold plain pointers to the file system and shell owned by the image. The image
  // must outlive the search, and a second Sources() call would replace the objects this search
  // still uses.
  MediaFileSearch search(image.Sources());
  MediaRowModel model;
  search.Run(c.patterns, c.hideRom, model);
  EXPECT_EQ(RowPaths(search, model), c.expected) << c.what;
}

// Each row of the table becomes a test of its own, so one failing case does not stop the others.
INSTANTIATE_TEST_SUITE_P(Rules, MediaSearchTable, ::testing::ValuesIn(kSearchCases));

// Hiding covers both attributes, FILE_ATTRIBUTE_INROM and FILE_ATTRIBUTE_ROMMODULE.
TEST(MediaSearch, RomModulesAreHiddenLikeRomFiles) {
  MediaImage image;
  image.File(L"\\Windows\\chime.wav");
  image.Rom(L"\\Windows\\chime.wav", ce::FILE_ATTRIBUTE_ROMMODULE);
  image.File(L"\\Windows\\mine.wav", 300);
  MediaFileSearch search(image.Sources());
  MediaRowModel model;
  search.Run({L"*.wav"}, true, model);
  EXPECT_EQ(RowPaths(search, model), (Paths{L"\\Windows\\mine.wav"}));
  // chime.wav has the default size of 1 byte, so 301 here would mean that the hidden file was
  // still counted.
  EXPECT_EQ(search.Total(), 300u);
}

// Links back to a folder already entered must neither repeat its files nor keep the walk from
// ending, and a file that is not a regular one gives no row even if its name matches.
TEST(MediaSearch, FolderLinksDoNotRepeatOrLoopAndFifosAreLeftOut) {
  MediaImage image;
  // This comes first because it also creates \Pics, where the loop link and the FIFO are placed.
  image.File(L"\\Pics\\a.jpg");
  // Both links lead to the root itself. The one in \Pics leads there too, since ".." is taken from
  // the link's own folder.
  image.Link(L"\\x", ".");
  image.Link(L"\\y", ".");
  image.Link(L"\\Pics\\loop", "..");
  // Nor is a FIFO anything to list.
  ASSERT_EQ(::mkfifo(image.HostOf(L"\\Pics\\pipe.jpg").c_str(), 0600), 0);
  MediaFileSearch search(image.Sources());
  MediaRowModel model;
  search.Run({L"*.jpg"}, false, model);
  EXPECT_EQ(RowPaths(search, model), (Paths{L"\\Pics\\a.jpg"}));
  // Every entry is a row once; the links are rows but lead nowhere new.
  search.Run({L"*.*"}, false, model);
  // The second Run on the same model replaces the rows of the first; otherwise \Pics\a.jpg would
  // stand here twice. pipe.jpg is missing for "*.*" as well.
  EXPECT_EQ(RowPaths(search, model),
            (Paths{L"\\Pics", L"\\Pics\\a.jpg", L"\\Pics\\loop", L"\\x", L"\\y"}));
}

// Each pattern's search enters folders on its own: a link is entered for a
// pattern whose search has not been in the folder it leads to, and not for
// one that was (even where it only passed through).
TEST(MediaSearch, EachPatternFollowsALinkUnlessItHasEnteredItsFolder) {
  MediaImage image;
  image.File(L"\\P\\b.mp3");
  image.File(L"\\P\\X\\a.jpg");
  image.File(L"\\P\\X\\S\\a2.jpg");
  image.File(L"\\P\\X\\S\\b2.mp3");
  // The target is a host path, hence the forward slashes, and it is relative to the root, where
  // the link lies.
  image.Link(L"\\L", "P/X/S");
  MediaFileSearch search(image.Sources());
  MediaRowModel model;
  // "*.jpg" passed through \P\X\S (a match in \P\X); "*.mp3" stopped at \P.
  search.Run({L"*.jpg", L"*.mp3"}, false, model);
  // a2.jpg is in no row: \P\X had a match of its own, and \L leads to a folder the "*.jpg" search
  // had already been in. For "*.mp3" the match in \P keeps the walk out of \P\X, so \L is the
  // first way into S and b2.mp3 is listed under the link's path.
  EXPECT_EQ(RowPaths(search, model), (Paths{L"\\P\\X\\a.jpg", L"\\L\\b2.mp3", L"\\P\\b.mp3"}));
}

TEST(MediaSearch, PathsLongerThanTheBufferAreNotListed) {
  MediaImage image;
  // The length is split over folder and name because common host file systems allow at most 255
  // bytes for a single name.
  const std::wstring folder = L"\\" + std::wstring(200, L'F');
  // 1 + 200 + 1 + name: 259 characters fit the buffer, 260 do not.
  const std::wstring fits = std::wstring(53, L'a') + L".jpg";
  // 54 + 4 = 58 characters of name after the 202 before it make 260, one more than the 53 + 4 = 57
  // that end at 259.
  const std::wstring tooLong = std::wstring(54, L'b') + L".jpg";
  image.File(folder + L"\\" + fits);
  image.File(folder + L"\\" + tooLong);
  MediaFileSearch search(image.Sources());
  MediaRowModel model;
  search.Run({L"*.jpg"}, false, model);
  EXPECT_EQ(RowPaths(search, model), (Paths{folder + L"\\" + fits}));
}

// Blanks around a piece belong to the pattern and stay. Empty pieces are dropped, so a text of
// separators alone gives an empty list, not a list with an empty pattern.
TEST(MediaPatterns, SplitKeepsEveryNonEmptyPieceUnchanged) {
  const std::pair<const wchar_t*, Paths> cases[] = {
      {L"*.jpg;;*.gif;", {L"*.jpg", L"*.gif"}},
      {L"*.jpg", {L"*.jpg"}},
      {L" *.jpg ; *.gif", {L" *.jpg ", L" *.gif"}},
      {L";;", {}},
      {L"", {}},
  };
  for (const auto& [text, pieces] : cases) EXPECT_EQ(SplitPatterns(text), pieces) << text;
  // One separator goes between the pieces and none after the last, so splitting the joined text
  // gives the same list again.
  EXPECT_EQ(JoinPatterns({L"*.jpg", L"*.gif"}), L"*.jpg;*.gif");
}

// The search's matcher answers as the file system's wildcard match does,
// for the tail-only patterns it tells by their tail and for the others.
TEST(MediaPatterns, MatcherAgreesWithTheFileSystemsMatch) {
  const wchar_t* patterns[] = {L"*.jpg", L"*.JPG", L"*",   L"*.",  L"*jpg",   L"*.j?g",
                               L"*.*",   L"a*",    L"*a*", L"x.*", L"*.mpeg", L"\u00c9*.jpg"};
  // Near misses for a comparison of tails: names shorter than the tail, a tail in the middle
  // (a.jpg.txt), one letter too many (a.jpgg) and the empty name.
  const wchar_t* names[] = {
      L"a.jpg", L"A.JPG",  L"jpg",    L".jpg",  L"a.jpg.txt",         L"x",
      L"x.y",   L"a.jpgg", L"b.mpeg", L"peg",   L"\u00e9t\u00e9.JPG", L"a.j\u00e9g",
      L"",      L"no dot", L"x.",     L"a..jpg"};
  for (const wchar_t* pattern : patterns) {
    // One matcher serves all the names of a pattern, so an answer must not depend on the names
    // asked before.
    const NameMatcher matcher(pattern);
    for (const wchar_t* name : names)
      EXPECT_EQ(matcher.Matches(name), ce::MatchesPattern(pattern, name))
          << ce::WideToUtf8(pattern) << " " << ce::WideToUtf8(name);
  }
}

// The shell's answers by name, counting the questions.
struct ScriptedShell {
  std::map<std::wstring, ce::ShellFileInfo> answers;  // by full path; others fail
  // Counts failed lookups too, as it grows before the answer is looked up.
  int asked = 0;
  // The returned function keeps a pointer to this object, which therefore has to stay in place and
  // outlive each search that uses it.
  std::function<std::optional<ce::ShellFileInfo>(const std::wstring&)> Function() {
    return [this](const std::wstring& path) -> std::optional<ce::ShellFileInfo> {
      ++asked;
      auto it = answers.find(path);
      if (it == answers.end()) return std::nullopt;
      return it->second;
    };
  }
};

// 1.jpg and 3.jpg get answers, 2.jpg and 4.jpg do not, so each failure can be checked once after a
// success in the same folder and once at the start of a new folder.
TEST(MediaRows, TypeAndIconFromTheShellWithTheCacheAndItsFallbacks) {
  MediaImage image;
  for (const wchar_t* f : {L"\\A\\1.jpg", L"\\A\\2.jpg", L"\\A\\3.jpg", L"\\B\\4.jpg"})
    image.File(f);
  ScriptedShell shell;
  shell.answers[L"\\A\\1.jpg"] = {L"JPEG Image", 7};
  shell.answers[L"\\A\\3.jpg"] = {L"Other Image", 5};
  MediaSearchSources src = image.Sources();
  // Replaces the image's own shell; the file system still comes from the image.
  src.fileInfo = shell.Function();
  MediaFileSearch search(src);
  MediaRowModel model;
  search.Run({L"*.jpg"}, false, model);
  ASSERT_EQ(model.RowCount(), 4u);
  // One question per row: the icon cache does not save the question, because the type is still
  // needed for each file.
  EXPECT_EQ(shell.asked, 4);
  // A failed lookup: icon 0 and the type of the listing's previous entry;
  // the next listing starts without one.
  EXPECT_EQ(model.FieldText(1, kMediaType), L"JPEG Image");
  // Icon 7 is already kept for "*.jpg" at this point, but a failed lookup shows 0 and not the kept
  // icon.
  EXPECT_EQ(model.RowImage(1), 0);
  EXPECT_EQ(model.FieldText(3, kMediaType), L"");
  // "*.jpg" is its own cache key: the first icon stays for the pattern.
  EXPECT_EQ(model.RowImage(0), 7);
  // The type is the file's own answer, while its icon 5 gives way to the 7 kept from 1.jpg.
  EXPECT_EQ(model.FieldText(2, kMediaType), L"Other Image");
  EXPECT_EQ(model.RowImage(2), 7);
  // Types and locations are entered once each.
  EXPECT_EQ(search.TypeCount(), 3u);
  EXPECT_EQ(search.LocationCount(), 2u);

  // A pattern that fixes the extension is the key itself, even with a "?" in it. The patterns
  // below have a "*" after the dot, no extension or no leading "*.", and there the file's name is
  // the key.
  EXPECT_EQ(MediaIconKey(L"*.jpg", L"a.jpg"), L"*.jpg");
  EXPECT_EQ(MediaIconKey(L"*.jp?", L"a.jpg"), L"*.jp?");
  for (const wchar_t* byName : {L"*.*", L"a*", L"*.j*", L"*.", L"x.jpg"})
    EXPECT_EQ(MediaIconKey(byName, L"a.jpg"), L"a.jpg") << byName;
}

TEST(MediaRows, CellsTotalAndPaths) {
  MediaImage image;
  image.File(L"\\root.mp3", 2048);
  image.File(L"\\Music\\song.mp3", 1536);
  const auto host = image.HostOf(L"\\root.mp3");
  std::filesystem::last_write_time(host, std::filesystem::file_time_type::clock::now());
  MediaFileSearch search(image.Sources());
  MediaRowModel model;
  search.Run({L"*.mp3"}, false, model);
  ASSERT_EQ(model.RowCount(), 1u);  // the root matched: \Music is not searched
  const MediaFileRow& row = *model.RecordAt(0);
  EXPECT_EQ(search.Location(row), L"\\");
  EXPECT_EQ(search.FullPath(row), L"\\root.mp3");
  EXPECT_EQ(model.FieldText(0, kMediaName), L"root.mp3");
  EXPECT_EQ(model.FieldText(0, kMediaSize), L"2 KB");
  EXPECT_EQ(model.FieldText(0, kMediaType), L"MP3 Audio");
  // Date and time of the default locale, joined by a blank.
  EXPECT_NE(model.FieldText(0, kMediaModified).find(L' '), std::wstring::npos);
  // The time ends in AM or PM, so the last letter is the same at whatever hour the test runs.
  EXPECT_TRUE(model.FieldText(0, kMediaModified).ends_with(L"M"));
  // Only listed rows count: 2048, not the 3584 bytes of both files.
  EXPECT_EQ(search.Total(), 2048u);
  EXPECT_EQ(MediaCountText(3), L"3 item(s) found");
  EXPECT_EQ(MediaTotalText(1536), L"Total size: 1.5 KB");
}

// A row made by hand. `location` and `type` are indexes into the tables of a search, and `time` is
// the plain 64-bit FILETIME value.
MediaFileRow Row(const wchar_t* name, std::uint32_t size, std::uint64_t time, int location = 0,
                 int type = 0) {
  MediaFileRow r;
  r.name = name;
  r.size = size;
  r.modified = ce::FILETIME::FromValue(time);
  r.location = location;
  r.type = type;
  return r;
}

TEST(MediaSort, ComparatorsFallBackToNames) {
  MediaImage image;
  image.File(L"\\A\\x.jpg");
  image.File(L"\\b\\y.jpg");
  MediaFileSearch search(image.Sources());
  MediaRowModel model;
  // This search is run only to fill the location table that the handmade rows point into.
  search.Run({L"*.jpg"}, false, model);
  ASSERT_EQ(search.LocationCount(), 2u);  // 0 "\A", 1 "\b"
  const MediaFileRow a = Row(L"apple", 5, 100, 1), b = Row(L"Banana", 5, 100, 0);
  EXPECT_LT(search.Compare(kMediaName, a, b), 0);  // without regard to case
  // Row a lies in "\b" and row b in "\A", so the location decides against the order of the names.
  EXPECT_GT(search.Compare(kMediaLocation, a, b), 0);
  EXPECT_LT(search.Compare(kMediaSize, a, b), 0);      // equal sizes: names
  EXPECT_LT(search.Compare(kMediaModified, a, b), 0);  // equal times: names
  // 0x80000000 must count as larger than 1. A comparison as signed numbers, or by the sign of a
  // 32-bit difference, would turn the result round.
  EXPECT_GT(search.Compare(kMediaSize, Row(L"a", 0x80000000u, 0), Row(L"b", 1, 0)), 0);
  EXPECT_GT(search.Compare(kMediaModified, Row(L"a", 0, 2), Row(L"b", 0, 1)), 0);

  // -1 ascending, +1 descending; ties by name follow the direction.
  MediaRowModel rows;
  rows.SetFields({L"Name", L"Location", L"Type", L"Size", L"Modified"});
  for (const MediaFileRow& r : {Row(L"b", 1, 9), Row(L"a", 1, 9), Row(L"c", 0, 9)}) {
    // The model takes ownership of a copy. Only the name is given as cell text; sizes and times
    // are in the record alone, which is what the sorting goes by.
    rows.AddRecord(std::make_unique<MediaFileRow>(r), {r.name});
  }
  auto names = [&rows] {
    Paths out;
    for (std::size_t i = 0; i < rows.RowCount(); ++i) out.push_back(rows.RecordAt(i)->name);
    return out;
  };
  // c has size 0, a and b have size 1. Ascending gives c and then the tie by name, a before b;
  // descending reverses the whole list, the tie included.
  search.Sort(rows, kMediaSize, -1);
  EXPECT_EQ(names(), (Paths{L"c", L"a", L"b"}));
  search.Sort(rows, kMediaSize, 1);
  EXPECT_EQ(names(), (Paths{L"b", L"a", L"c"}));
  // All times are 9, so names alone bring the b, a, c left by the last sort into order.
  search.Sort(rows, kMediaModified, -1);
  EXPECT_EQ(names(), (Paths{L"a", L"b", L"c"}));
}

// Deletion acts on the file and leaves the model alone; taking the row out is up to the caller.
TEST(MediaDelete, DeletesInsideTheImageOnlyAndKeepsTheRow) {
  MediaImage image;
  image.File(L"\\Pics\\a.jpg");
  image.File(L"\\Pics\\rom.jpg");
  image.Rom(L"\\Pics\\rom.jpg");
  image.Folder(L"\\Pics\\Album.jpg");
  MediaFileSearch search(image.Sources());
  MediaRowModel model;
  search.Run({L"*.jpg"}, false, model);
  ASSERT_EQ(model.RowCount(), 3u);
  // These references stay valid through the deletions below because the rows are kept.
  const MediaFileRow& a = *model.RecordAt(0);
  const MediaFileRow& album = *model.RecordAt(1);
  const MediaFileRow& rom = *model.RecordAt(2);
  ASSERT_EQ(a.name, L"a.jpg");
  EXPECT_TRUE(search.IsFolder(album));
  EXPECT_FALSE(search.IsFolder(a));

  EXPECT_TRUE(search.DeleteFile(a));
  EXPECT_FALSE(std::filesystem::exists(image.HostOf(L"\\Pics\\a.jpg")));
  EXPECT_EQ(model.RowCount(), 3u);
  EXPECT_FALSE(search.PathExists(a));
  ce::DWORD error = 0;
  // The file is already gone, so the second attempt reports that it was not found. The error
  // argument may be left out, as in the first call.
  EXPECT_FALSE(search.DeleteFile(a, &error));
  EXPECT_EQ(error, ce::ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(search.DeleteFile(album, &error));
  EXPECT_EQ(error, ce::ERROR_ACCESS_DENIED);
  // The refusal comes from the ROM attribute: on the host this is an ordinary file, and it must
  // still be there afterwards.
  EXPECT_FALSE(search.DeleteFile(rom, &error));
  EXPECT_EQ(error, ce::ERROR_ACCESS_DENIED);
  EXPECT_TRUE(std::filesystem::exists(image.HostOf(L"\\Pics\\rom.jpg")));
}

TEST(MediaList, CollectsWithTheStoredOptionsAndCreatesNothing) {
  MediaImage image;
  image.File(L"\\Pics\\a.jpg", 10);
  image.File(L"\\Pics\\b.png", 20);
  image.File(L"\\Windows\\rom.png", 30);
  auto registry = std::make_unique<ce::Registry>();
  // Ownership moves into the device below; this plain pointer is kept to change settings between
  // the two collections.
  ce::Registry* reg = registry.get();
  ce::DeviceDescription desc;
  // The ROM mark is given through the device description here, since the device is assembled from
  // the root folder and not from the image's table.
  desc.files[L"\\Windows\\rom.png"].attributes = ce::FILE_ATTRIBUTE_INROM;
  auto device = ce::DeviceImage::Assemble(image.Root(), desc, std::move(registry));
  ASSERT_TRUE(device);

  auto list = CollectMediaFileList(*device);
  ASSERT_TRUE(list->search);
  // The default patterns contain no "*.png", so only a.jpg is listed.
  EXPECT_EQ(RowPaths(*list->search, list->model), (Paths{L"\\Pics\\a.jpg"}));
  EXPECT_EQ(list->model.ColumnTitle(0), L"Name");
  ce::RegKey none;
  // Reading options must not create the key: a device without settings stays without them after a
  // report.
  EXPECT_NE(reg->OpenKey(ce::RootKey::CurrentUser, L"Software\\Brellwick", none),
            ce::ERROR_SUCCESS);
  EXPECT_EQ(ReadMediaPatterns(reg), SplitPatterns(kDefaultMediaPatterns));

  ce::RegKey key;
  ASSERT_EQ(
      reg->CreateKey(ce::RootKey::CurrentUser, L"Software\\Brellwick\\Korvane\\Settings", key),
      ce::ERROR_SUCCESS);
  reg->SetString(key, L"ml", L";*.png;");
  // Each digit is a field number and its place is the column: 3 puts Size first, 0 puts Name
  // second.
  reg->SetString(key, L"mc", L"30");
  reg->SetDword(key, L"hr7", 1);
  list = CollectMediaFileList(*device);
  // Without the hide flag \Windows\rom.png would be listed too, since it matches the same pattern.
  EXPECT_EQ(RowPaths(*list->search, list->model), (Paths{L"\\Pics\\b.png"}));
  ASSERT_EQ(list->model.ColumnCount(), 2u);
  EXPECT_EQ(list->model.ColumnTitle(0), L"Size");
  EXPECT_EQ(list->model.CellText(0, 1), L"b.png");
  // A stored text without a pattern gives the defaults.
  reg->SetString(key, L"ml", L";;");
  EXPECT_EQ(ReadMediaPatterns(reg), SplitPatterns(kDefaultMediaPatterns));
  reg->SetDword(key, L"hr7", 0);
  EXPECT_FALSE(ReadMediaHideRom(reg));
}

}  // namespace
}  // namespace korvane::test
