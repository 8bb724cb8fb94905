#include "platform/file_walker.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/filesystem.h"
#include "platform/text.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace ce {
namespace {

using Lines = std::vector<std::string>;

// The host's files walked by the base class's device paths, as file
// systems without descriptors walk.
class ByPath : public HostFileSystem {
 public:
  using HostFileSystem::HostFileSystem;
  std::unique_ptr<WalkDirectory> OpenWalkDirectory(std::wstring_view path) override {
    return FileSystem::OpenWalkDirectory(path);  // NOLINT(bugprone-parent-virtual-call)
  }
};

// An image root with two folder levels; tests add links and special files.
class FileWalkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = base_ / "fs";
    File("a.dll");
    File("Windows/b.dll");
    File("Windows/Fonts/c.ttf");
    File("Windows/Start Menu/d.lnk");
    File("Temp/e.tmp");
  }

  void File(const std::string& rel) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << "x";
  }
  void Link(const std::string& rel, const std::string& target) {
    fs::create_directory_symlink(target, root_ / rel);
  }

  // "folder: entry entry/ ...", folders marked with '/'.
  static std::string LineOf(const WalkFolder& folder) {
    std::string line = WideToUtf8(folder.path) + ":";
    for (const WIN32_FIND_DATA& e : folder.entries) {
      // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) on the
      // temporary of `" " + name`.
      line += ' ';
      line += WideToUtf8(e.cFileName);
      if (e.IsDirectory()) line += '/';
    }
    return line;
  }

  // One LineOf per folder visited.
  // The walk stops descending after `budget` folders, so a walk that would
  // not end shows as too many lines instead of a hang.
  Lines Walk(std::wstring_view from = L"", std::size_t budget = 50,
             FolderLinks links = FolderLinks::kEnterLast) {
    HostFileSystem files(root_);
    Lines lines;
    WalkFileSystem(
        files, from,
        [&](const WalkFolder& folder) {
          lines.push_back(LineOf(folder));
          return lines.size() < budget;
        },
        links);
    return lines;
  }

  kvtest::TempDir dir_{"kvwalk"};
  fs::path base_ = dir_.Path(), root_;
};

const Lines kPlainWalk = {
    ": a.dll Temp/ Windows/",
    "\\Temp: e.tmp",
    "\\Windows: b.dll Fonts/ Start Menu/",
    "\\Windows\\Fonts: c.ttf",
    "\\Windows\\Start Menu: d.lnk",
};

TEST_F(FileWalkerTest, ListsEachFolderThenItsSubfoldersDepthFirst) {
  EXPECT_EQ(Walk(), kPlainWalk);
  EXPECT_EQ(Walk(L"\\"), kPlainWalk);
  EXPECT_EQ(Walk(L"\\windows\\"),
            (Lines{"\\windows: b.dll Fonts/ Start Menu/", "\\windows\\Fonts: c.ttf",
                   "\\windows\\Start Menu: d.lnk"}));
  EXPECT_EQ(Walk(L"\\a.dll"), Lines{});
  EXPECT_EQ(Walk(L"\\missing"), Lines{});
}

TEST_F(FileWalkerTest, AFolderIsEnteredOnceWhateverLinksLeadBackToIt) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;
    Lines walk;
  };
  const Case cases[] = {
      {"two links to the root",
       {{"x", "."}, {"y", "."}},
       {": a.dll Temp/ Windows/ x/ y/", "\\Temp: e.tmp", "\\Windows: b.dll Fonts/ Start Menu/",
        "\\Windows\\Fonts: c.ttf", "\\Windows\\Start Menu: d.lnk"}},
      {"a link to a folder on the walk",
       {{"Windows/loop", "."}, {"Windows/Fonts/up", ".."}},
       {": a.dll Temp/ Windows/", "\\Temp: e.tmp", "\\Windows: b.dll Fonts/ loop/ Start Menu/",
        "\\Windows\\Fonts: c.ttf up/", "\\Windows\\Start Menu: d.lnk"}},
      // The real folder comes later in the walk and still shows under its own path.
      {"a link to a folder visited later",
       {{"Temp/fonts", "../Windows/Fonts"}},
       {": a.dll Temp/ Windows/", "\\Temp: e.tmp fonts/", "\\Windows: b.dll Fonts/ Start Menu/",
        "\\Windows\\Fonts: c.ttf", "\\Windows\\Start Menu: d.lnk"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [rel, target] : c.links) Link(rel, target);
    EXPECT_EQ(Walk(), c.walk);
    for (const auto& link : c.links) fs::remove(root_ / link.first);
  }
}

TEST_F(FileWalkerTest, ALinkIsEnteredLastWhenItAloneReachesAFolder) {
  // ':' cannot be in a device name, so the folder itself is never listed.
  File("Temp/hidden:folder/f.txt");
  Link("Windows/alias", "../Temp/hidden:folder");
  EXPECT_EQ(Walk(), (Lines{": a.dll Temp/ Windows/", "\\Temp: e.tmp",
                           "\\Windows: alias/ b.dll Fonts/ Start Menu/", "\\Windows\\Fonts: c.ttf",
                           "\\Windows\\Start Menu: d.lnk", "\\Windows\\alias: f.txt"}));
}

TEST_F(FileWalkerTest, AWalkThatSkipsLinksEntersNone) {
  File("Temp/hidden:folder/f.txt");
  Link("Windows/alias", "../Temp/hidden:folder");
  Link("x", ".");
  Link("Temp/win", "../Windows");
  EXPECT_EQ(Walk(L"", 50, FolderLinks::kSkip),
            (Lines{": a.dll Temp/ Windows/ x/", "\\Temp: e.tmp win/",
                   "\\Windows: alias/ b.dll Fonts/ Start Menu/", "\\Windows\\Fonts: c.ttf",
                   "\\Windows\\Start Menu: d.lnk"}));
  EXPECT_EQ(Walk(L"\\Temp\\win", 50, FolderLinks::kSkip), Lines{});
  EXPECT_EQ(Walk(L"\\Temp\\win").front(), "\\Temp\\win: alias/ b.dll Fonts/ Start Menu/");
}

TEST_F(FileWalkerTest, ListingsHoldOnlyRegularFilesAndFolders) {
  ASSERT_EQ(::mkfifo((root_ / "Temp" / "pipe.dll").c_str(), 0644), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = (root_ / "Temp" / "sock.dll").string();
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(Walk(), kPlainWalk);
  ::close(sock);
}

TEST_F(FileWalkerTest, TheVisitorDecidesWhetherSubfoldersAreEntered) {
  HostFileSystem files(root_);
  Lines visited;
  WalkFileSystem(files, L"", [&](const WalkFolder& folder) {
    visited.push_back(WideToUtf8(folder.path));
    return folder.path != L"\\Windows";
  });
  EXPECT_EQ(visited, (Lines{"", "\\Temp", "\\Windows"}));
}

TEST_F(FileWalkerTest, FoldersPastTheLongestPathAreNotEntered) {
  // Each level adds ten characters ("\\level-07x"): 26 levels reach 260,
  // the 27th goes past it.
  std::string rel;
  for (int i = 1; i <= 27; ++i) {
    const std::string name = "level-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "x";
    rel += (rel.empty() ? "" : "/") + name;
  }
  File(rel + "/deep.txt");
  std::size_t longest = 0;
  for (const std::string& line : Walk(L"", 100)) longest = std::max(longest, line.find(':'));
  EXPECT_EQ(longest, kMaxWalkPath);
}

// Every file the walk lists is read through its folder, in a folder
// reached by its own path and in one only a link reaches; an entry gone
// since the listing fails to open instead of opening something else.
TEST_F(FileWalkerTest, FilesOpenThroughTheFolderTheWalkHolds) {
  File("Temp/hidden:folder/f.txt");
  Link("Windows/alias", "../Temp/hidden:folder");
  HostFileSystem files(root_);
  Lines read;
  WalkFileSystem(files, L"", [&](const WalkFolder& folder) {
    for (const WIN32_FIND_DATA& e : folder.entries) {
      if (e.IsDirectory()) continue;
      const auto file = folder.OpenFile(e);
      const auto bytes = file ? file->ReadAt(0, 10) : std::nullopt;
      const std::string text = bytes ? std::string(bytes->begin(), bytes->end()) : "?";
      read.push_back(WideToUtf8(folder.PathOf(e)) + "=" + text);
    }
    if (folder.path == L"\\Windows") {
      fs::remove(root_ / "Windows" / "b.dll");
      for (const WIN32_FIND_DATA& e : folder.entries) {
        if (e.cFileName != L"b.dll" && e.cFileName != L"alias") continue;
        // A folder is no file to read; a file gone is not found.
        EXPECT_EQ(folder.OpenFile(e), nullptr);
        const DWORD expected = e.IsDirectory() ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
        EXPECT_EQ(GetLastError(), expected) << WideToUtf8(e.cFileName);
      }
    }
    return true;
  });
  EXPECT_EQ(read, (Lines{"\\a.dll=x", "\\Temp\\e.tmp=x", "\\Windows\\b.dll=x",
                         "\\Windows\\Fonts\\c.ttf=x", "\\Windows\\Start Menu\\d.lnk=x",
                         "\\Windows\\alias\\f.txt=x"}));
}

// A folder's hold keeps it open past its visit: files listed during the
// walk still open through it once the walk is over.
TEST_F(FileWalkerTest, AHeldFolderOpensItsFilesAfterTheWalk) {
  HostFileSystem files(root_);
  std::vector<std::pair<std::shared_ptr<WalkDirectory>, WIN32_FIND_DATA>> kept;
  WalkFileSystem(files, L"", [&](const WalkFolder& folder) {
    for (const WIN32_FIND_DATA& e : folder.entries)
      if (!e.IsDirectory()) kept.emplace_back(folder.held, e);
    return true;
  });
  ASSERT_EQ(kept.size(), 5u);
  for (const auto& [folder, entry] : kept) {
    ASSERT_NE(folder, nullptr);
    const auto file = folder->OpenFile(entry);
    ASSERT_NE(file, nullptr) << WideToUtf8(entry.cFileName);
    EXPECT_EQ(file->ReadAt(0, 10), (std::vector<std::uint8_t>{'x'}));
  }
}

// A folder opened from its parent lists the same entries each time it is
// asked, files added since included.
TEST_F(FileWalkerTest, AFolderOpenedForAWalkListsAgainInFull) {
  HostFileSystem files(root_);
  const auto root = files.OpenWalkDirectory(L"\\");
  ASSERT_NE(root, nullptr);
  DWORD error = ERROR_SUCCESS;
  const auto top = root->List(L"*.*", &error);
  ASSERT_TRUE(top);
  const auto windows = std::find_if(
      top->begin(), top->end(), [](const WIN32_FIND_DATA& e) { return e.cFileName == L"Windows"; });
  ASSERT_NE(windows, top->end());
  const auto folder = root->OpenFolder(*windows);
  ASSERT_NE(folder, nullptr);
  auto names = [&] {
    std::vector<std::wstring> listed;
    const auto entries = folder->List(L"*.*", &error);
    if (entries)
      for (const WIN32_FIND_DATA& e : *entries) listed.push_back(e.cFileName);
    return listed;
  };
  const std::vector<std::wstring> first = names();
  EXPECT_EQ(first, (std::vector<std::wstring>{L"b.dll", L"Fonts", L"Start Menu"}));
  EXPECT_EQ(names(), first);
  File("Windows/g.dll");
  EXPECT_EQ(names(), (std::vector<std::wstring>{L"b.dll", L"Fonts", L"g.dll", L"Start Menu"}));
}

// The host walk lists the next subfolders ahead on other threads; what the
// visitor sees, and in which order, is what a walk listing one folder at a
// time by path gives, for wide and deep trees, links and folders too long
// to enter included.
TEST_F(FileWalkerTest, ListingAheadKeepsTheOrderOfAWalkThatListsOneAtATime) {
  for (int i = 0; i < 40; ++i) {
    const std::string top = "Wide/f" + std::to_string(i);
    File(top + "/x.dll");
    for (int j = 0; j < i % 4; ++j) File(top + "/s" + std::to_string(j) + "/y.dll");
  }
  std::string deep = "Deep";
  for (int i = 0; i < 36; ++i) deep += "/level" + std::to_string(i);
  File(deep + "/z.dll");
  Link("Wide/f3/back", "../../Windows");
  HostFileSystem ahead(root_);
  ByPath one_at_a_time(root_);
  for (const wchar_t* files : {L"*.*", L"*.dll"}) {
    auto walk = [&](FileSystem& fs) {
      Lines lines;
      WalkFileSystem(fs, L"", files, [&](const WalkFolder& folder) {
        lines.push_back(LineOf(folder));
        return folder.path != L"\\Wide\\f5";  // the visitor still decides
      });
      return lines;
    };
    const Lines expected = walk(one_at_a_time);
    EXPECT_GT(expected.size(), 100u);
    EXPECT_EQ(walk(ahead), expected) << WideToUtf8(files);
  }
}

// A walk that names its files lists every folder and only those files; a
// link is looked at to tell whether it is a folder.
TEST_F(FileWalkerTest, AWalkForSomeFilesListsThemAndEveryFolder) {
  File("Temp/lib.dll/inside.txt");
  Link("Windows/alias", "../Temp");
  fs::create_symlink("a.dll", root_ / "link.dll");
  HostFileSystem files(root_);
  Lines lines;
  WalkFileSystem(files, L"", L"*.dll", [&](const WalkFolder& folder) {
    lines.push_back(LineOf(folder));
    return true;
  });
  EXPECT_EQ(lines, (Lines{": a.dll link.dll Temp/ Windows/", "\\Temp: lib.dll/",
                          "\\Temp\\lib.dll:", "\\Windows: alias/ b.dll Fonts/ Start Menu/",
                          "\\Windows\\Fonts:", "\\Windows\\Start Menu:"}));
}

// A listing for several patterns holds every folder and the files that
// match any of them, as the host lists it through its descriptor and as
// any file system does by path; a FIFO stays out whatever matches it.
TEST_F(FileWalkerTest, AListingForSeveralPatternsHoldsTheFilesOfAnyOfThem) {
  File("Windows/e.TTF");
  File("Windows/f.txt");
  fs::create_symlink("b.dll", root_ / "Windows" / "link.jpg");
  ASSERT_EQ(::mkfifo((root_ / "Windows" / "pipe.dll").c_str(), 0644), 0);
  HostFileSystem host(root_);
  ByPath by_path(root_);
  const struct {
    std::vector<std::wstring_view> patterns;
    std::string line;
  } cases[] = {
      {{L"*.dll", L"*.ttf"}, "\\Windows: b.dll e.TTF Fonts/ Start Menu/"},
      {{L"*.jpg", L"f.*", L"nothing"}, "\\Windows: f.txt Fonts/ link.jpg Start Menu/"},
      {{}, "\\Windows: Fonts/ Start Menu/"},
  };
  for (const auto& c : cases) {
    for (FileSystem* files :
         {static_cast<FileSystem*>(&host), static_cast<FileSystem*>(&by_path)}) {
      std::shared_ptr<WalkDirectory> directory = files->OpenWalkDirectory(L"\\Windows");
      ASSERT_NE(directory, nullptr);
      const WalkFolder folder = ListWalkFolder(directory, L"\\Windows", ERROR_SUCCESS, c.patterns);
      EXPECT_EQ(folder.error, ERROR_SUCCESS);
      EXPECT_EQ(LineOf(folder), c.line);
    }
  }
}

// Walks given the same listings list each folder once: a later walk sees
// the folders as the first one listed them.
TEST_F(FileWalkerTest, KeptListingsServeLaterWalks) {
  HostFileSystem files(root_);
  WalkListings listings;
  auto walk = [&](WalkListings* kept) {
    Lines lines;
    const WalkVisitor visit = [&](const WalkFolder& folder) {
      for (const WIN32_FIND_DATA& e : folder.entries) lines.push_back(WideToUtf8(folder.PathOf(e)));
      return true;
    };
    if (kept)
      WalkFileSystem(files, L"", visit, FolderLinks::kEnterLast, *kept);
    else
      WalkFileSystem(files, L"", visit);
    return lines;
  };
  const Lines first = walk(&listings);
  fs::remove(root_ / "Temp" / "e.tmp");
  EXPECT_EQ(walk(&listings), first);
  const Lines fresh = walk(nullptr);
  EXPECT_EQ(fresh.size() + 1, first.size());
  EXPECT_EQ(std::count(fresh.begin(), fresh.end(), "\\Temp\\e.tmp"), 0);
}

}  // namespace
}  // namespace ce
