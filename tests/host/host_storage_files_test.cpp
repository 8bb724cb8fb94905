/*
 * Checks how mount tables, removable disks and file access of a host machine are turned into a
 * device image. The parsers are first fed literal text; the later tests open an image on a small
 * machine built in a temporary folder, whose root, proc and sys trees replace the real ones
 * through the options. Walks, card searches and refused changes then all go through that image.
 * One test instead compares the real machine with findmnt and is skipped where that tool or a
 * removable volume is absent.
 */
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <nlohmann/json.hpp>
#include <set>

#include "host_tools.h"
#include "platform/device_image.h"
#include "platform/file_walker.h"
#include "platform/host/host_actions.h"
#include "platform/host/host_files.h"
#include "platform/host/host_options.h"
#include "platform/host/host_storage.h"
#include "platform/text.h"
#include "temp_dir.h"

namespace {

// The kernel writes a space in a mount point as the octal escape \040, which must be undone before
// the folder can be used as a path. A partition has no removable flag here, so its disk answers
// for it: sdb1 lies under sdb, whose flag is 1, while sda2 lies under sda, whose flag is 0. A
// whole disk such as mmcblk0 is looked up directly.
TEST(HostStorage, MountsAreUnescapedAndRemovableDisksFoundThroughSysBlock) {
  const auto mounts = ce::ParseMounts(
      "/dev/sda2 / ext4 rw 0 0\n/dev/sdb1 /media/ann/MY\\040STICK vfat rw 0 0\nproc /proc proc rw "
      "0 0\n");
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[1].folder, "/media/ann/MY STICK");
  EXPECT_EQ(mounts[1].type, "vfat");

  kvtest::TempDir sys;
  ce::HostOptions options;
  options.sys = sys.Path();
  kvtest::WriteText(sys / "block" / "sda" / "removable", "0\n");
  kvtest::WriteText(sys / "block" / "sda" / "sda2" / "partition", "2\n");
  kvtest::WriteText(sys / "block" / "sdb" / "removable", "1\n");
  kvtest::WriteText(sys / "block" / "sdb" / "sdb1" / "partition", "1\n");
  kvtest::WriteText(sys / "block" / "mmcblk0" / "removable", "1\n");
  EXPECT_FALSE(ce::IsRemovableSource(options, "/dev/sda2"));
  EXPECT_TRUE(ce::IsRemovableSource(options, "/dev/sdb1"));
  EXPECT_TRUE(ce::IsRemovableSource(options, "/dev/mmcblk0"));
  EXPECT_FALSE(ce::IsRemovableSource(options, "proc"));
  // The last part names a known removable partition, so this holds only if a source containing
  // ".." is refused instead of being cut down to its file name.
  EXPECT_FALSE(ce::IsRemovableSource(options, "/dev/../etc/sdb1"));
}

// A machine of the test's own: a root folder with a stick mounted in it.
struct FixtureHost {
  // The paths in options lie inside this folder, so the fixture has to outlive the image opened
  // from it.
  kvtest::TempDir dir;
  ce::HostOptions options;
  FixtureHost() {
    options.root = dir / "root";
    options.proc = dir / "proc";
    options.sys = dir / "sys";
    const auto root = options.root.string();
    kvtest::WriteText(dir / "root" / "media" / "ann" / "STICK" / "photo.jpg", "jpeg");
    kvtest::WriteText(dir / "root" / "home" / "ann" / "notes.txt", "notes");
    kvtest::WriteText(dir / "root" / "net" / "share" / "remote.txt", "far away");
    // Gives the skipped folder real content, so a walk that failed to skip it would be able to
    // list it.
    kvtest::WriteText(dir / "root" / "proc" / "1" / "stat", "fake");
    kvtest::WriteText(dir / "sys" / "block" / "sdb" / "removable", "1\n");
    kvtest::WriteText(dir / "sys" / "block" / "sdb" / "sdb1" / "partition", "1\n");
    // Mount points carry the temporary root as a prefix, as they are absolute paths of the real
    // machine. The stick is found by joining this table with the sys tree: sdb1 is mounted on
    // STICK and its disk sdb is marked removable.
    kvtest::WriteText(dir / "proc" / "mounts", "/dev/sda1 " + root + " ext4 rw 0 0\n/dev/sdb1 " +
                                                   root + "/media/ann/STICK vfat rw 0 0\n");
    // The same machine in the mountinfo layout, where the file system type follows the lone dash.
    // It puts a proc and an nfs4 mount below the root, which a walk must leave out.
    kvtest::WriteText(dir / "proc" / "self" / "mountinfo",
                      "20 1 8:1 / " + root +
                          " rw - ext4 /dev/sda1 rw\n"
                          "21 20 0:5 / " +
                          root +
                          "/proc rw - proc proc rw\n"
                          "22 20 0:40 / " +
                          root + "/net/share rw - nfs4 srv:/share rw\n");
  }
};

TEST(HostStorage, RemovableMountIsACardNamedByItsFolderWith64BitSpace) {
  FixtureHost host;
  auto image = ce::DeviceImage::OpenHost(host.options);
  ASSERT_TRUE(image);
  ce::WIN32_FIND_DATA card;
  ce::FlashCardFind find = image->GetStorageCards().FindFirstFlashCard(card);
  ASSERT_TRUE(find);
  // The card name is the mount folder relative to the root, without a leading backslash. The file
  // system call below takes the same path with one.
  EXPECT_EQ(card.cFileName, L"media\\ann\\STICK");
  EXPECT_FALSE(image->GetStorageCards().FindNextFlashCard(find, card));
  const auto space = image->GetFileSystem().GetDiskFreeSpaceEx(L"\\media\\ann\\STICK");
  ASSERT_TRUE(space);
  // The stick is only a folder of the temporary tree, so its size is that of the file system
  // holding the tree, and media gives the same figures. Only the total is compared, because free
  // space can change between the two calls. The block count is widened before multiplying so that
  // a large disk cannot wrap a 32-bit product.
  struct statvfs st {};
  ASSERT_EQ(::statvfs((host.options.root / "media").c_str(), &st), 0);
  EXPECT_EQ(space->total_bytes, std::uint64_t{st.f_blocks} * st.f_frsize);
}

TEST(HostStorage, CardsAgreeWithFindmnt) {
  // The -l option gives a flat list; without it findmnt nests child mounts, and the loop below
  // would miss them.
  const auto text = kvtest::ToolOutput("findmnt -J -l -o TARGET,SOURCE");
  if (!text) GTEST_SKIP() << "findmnt is not installed (util-linux)";
  std::set<std::string> removable;
  const auto mounted = nlohmann::json::parse(*text);
  for (const auto& fs : mounted.at("filesystems")) {
    if (!fs.at("source").is_string()) continue;
    if (ce::IsRemovableSource(ce::HostOptions{}, fs.at("source")))
      removable.insert(fs.at("target"));
  }
  std::set<std::string> ours;
  // Both sides use the same removable test, so what is compared here is the reading of the mount
  // table.
  for (const auto& m : ce::RemovableMounts(ce::HostOptions{})) ours.insert(m.folder);
  EXPECT_EQ(ours, removable);
  // The skip comes after the comparison, so a volume wrongly reported on a machine without any
  // still fails the test.
  if (removable.empty()) GTEST_SKIP() << "no removable volume is mounted here";
}

// Optional fields such as shared:1 may stand before the dash, so the type cannot be read at a
// fixed position. A line too short to hold a type is passed over.
TEST(HostFiles, PseudoAndNetworkMountsAreSkipped) {
  const std::string info =
      "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "2 1 0:5 / /proc rw - proc proc rw\n"
      "3 1 0:6 / /home/ann/My\\040Share rw shared:1 - cifs //srv/x rw\n"
      "4 1 0:7 / /run/user/1000 rw - tmpfs tmpfs rw\n"
      "5 1 8:2 / /home rw - ext4 /dev/sda2 rw\n"
      "short line\n";
  const auto skips = ce::ParseSkippedMounts(info, "/");
  // /sys, /dev and /run have no line of their own in info, so they must be skipped whatever the
  // table says.
  for (const char* folder :
       {"/proc", "/sys", "/dev", "/run", "/home/ann/My Share", "/run/user/1000"})
    EXPECT_TRUE(skips.folders.count(folder)) << folder;
  EXPECT_FALSE(skips.folders.count("/home"));
  EXPECT_FALSE(skips.folders.count("/"));
  EXPECT_TRUE(ce::IsPseudoOrNetworkFileSystem("nfs4"));
  EXPECT_FALSE(ce::IsPseudoOrNetworkFileSystem("btrfs"));
}

// Returning true keeps the walk going. Folders are collected without looking at their error, so
// one that could not be listed is counted too.
std::set<std::wstring> WalkedFolders(ce::FileSystem& fs) {
  std::set<std::wstring> folders;
  ce::WalkFileSystem(fs, L"\\", [&](const ce::WalkFolder& f) {
    folders.insert(f.path);
    return true;
  });
  return folders;
}

TEST(HostFiles, WalkStaysOnRealFileSystems) {
  FixtureHost host;
  auto image = ce::DeviceImage::OpenHost(host.options);
  ASSERT_TRUE(image);
  const auto folders = WalkedFolders(image->GetFileSystem());
  EXPECT_TRUE(folders.count(L"\\home\\ann"));
  EXPECT_TRUE(folders.count(L"\\media\\ann\\STICK"));
  // Only the mount point is left out; the local folder that contains it is still walked.
  EXPECT_TRUE(folders.count(L"\\net"));
  EXPECT_FALSE(folders.count(L"\\net\\share"));
  EXPECT_FALSE(folders.count(L"\\proc"));
}

TEST(HostFiles, ChangesAreRefusedAndSayWhy) {
  FixtureHost host;
  // The two refusals have an order: with actions off that is the reported reason, and with actions
  // on the host files are still write protected. The image is opened anew in each pass, after the
  // option is set.
  for (bool allowed : {false, true}) {
    SCOPED_TRACE(allowed);
    host.options.allow_actions = allowed;
    auto image = ce::DeviceImage::OpenHost(host.options);
    ASSERT_TRUE(image);
    ce::FileSystem& fs = image->GetFileSystem();
    const auto expected =
        static_cast<ce::DWORD>(allowed ? ce::ERROR_WRITE_PROTECT : ce::ERROR_ACTIONS_OFF);
    EXPECT_FALSE(fs.DeleteFile(L"\\home\\ann\\notes.txt"));
    EXPECT_EQ(ce::GetLastError(), expected);
    EXPECT_FALSE(fs.RemoveDirectory(L"\\media\\ann\\STICK"));
    EXPECT_EQ(ce::GetLastError(), expected);
    const std::uint8_t byte = 'x';
    EXPECT_FALSE(fs.WriteFile(L"\\home\\ann\\new.txt", {&byte, 1}));
    EXPECT_FALSE(fs.CreateDirectory(L"\\home\\ann\\new"));
    // Checks the disk itself, since a false result alone would not show that nothing was changed.
    EXPECT_TRUE(std::filesystem::exists(host.options.root / "home" / "ann" / "notes.txt"));
    EXPECT_FALSE(std::filesystem::exists(host.options.root / "home" / "ann" / "new.txt"));
    EXPECT_FALSE(std::filesystem::exists(host.options.root / "home" / "ann" / "new"));
  }
}

TEST(HostFiles, ListingObserverSeesEachFolderAndCanCancelTheWalk) {
  FixtureHost host;
  auto image = ce::DeviceImage::OpenHost(host.options);
  ASSERT_TRUE(image);
  // The observer is set on the host class, so the general file system reference has to be cast
  // down first.
  auto* fs = dynamic_cast<ce::HostRootFileSystem*>(&image->GetFileSystem());
  ASSERT_NE(fs, nullptr);
  std::vector<std::wstring> heard;
  fs->SetListingObserver([&](std::wstring_view folder) {
    heard.emplace_back(folder);
    return true;
  });
  const auto all = WalkedFolders(*fs);
  EXPECT_EQ(heard.size(), all.size());
  EXPECT_EQ(heard.front(), L"\\");

  bool cancelled = false;
  fs->SetListingObserver([&](std::wstring_view folder) {
    // The flag stays set once \home is reached, so each later folder is refused as well.
    cancelled = cancelled || folder == L"\\home";
    return !cancelled;
  });
  std::set<std::wstring> listed;
  ce::DWORD last_error = 0;
  // A folder whose listing was refused still reaches this callback, with its error set, so success
  // has to be checked before counting it as listed.
  ce::WalkFileSystem(*fs, L"\\", [&](const ce::WalkFolder& f) {
    if (f.error == ce::ERROR_SUCCESS)
      listed.insert(f.path);
    else
      last_error = f.error;
    return true;
  });
  EXPECT_FALSE(listed.count(L"\\home\\ann"));
  // The stick is not below \home, so its absence shows that cancelling ends the rest of the walk
  // and not just one branch.
  EXPECT_FALSE(listed.count(L"\\media\\ann\\STICK"));
  EXPECT_EQ(last_error, static_cast<ce::DWORD>(ce::ERROR_CANCELLED));
}

}  // namespace
