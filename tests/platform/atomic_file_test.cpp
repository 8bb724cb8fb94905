/*
 * Checks that a file is replaced as a whole or left alone, and that leftovers of interrupted
 * writes can be removed. Each test works in its own scratch folder and compares the sorted folder
 * listing with the names it expects, which is how a forgotten temp file would be noticed. Errors
 * are compared as errno values, with 0 for success. Targets that are not plain files, and links to
 * files, have their own cases because a rename would destroy what they are.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <thread>

#include "temp_dir.h"

namespace ce {
namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  // A test may take the write permission away; the folder cannot go without it.
  void TearDown() override {
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
  }
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Read(const std::filesystem::path& p) {
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(p, bytes), 0);
    return bytes;
  }
  // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
  static mode_t Mode(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
  }

  // Must be declared before dir_, which is initialised from it.
  kvtest::TempDir temp_{"atomictest"};
  std::filesystem::path dir_ = temp_.Path();
};

TEST_F(AtomicFileTest, CreatesAndReplacesKeepingTheMode) {
  const auto file = dir_ / "registry.reg";
  // With this mask a new file gets 0666 less 022, that is 0644. The mask belongs to the whole
  // process, so the old one is put back after the write.
  const mode_t mask = ::umask(022);
  // The explicit length of 14 carries the text past its embedded nul.
  ASSERT_EQ(WriteFileAtomically(file, std::string("first\0with nul", 14)), 0);
  ::umask(mask);
  EXPECT_EQ(Read(file), std::string("first\0with nul", 14));
  EXPECT_EQ(Mode(file), 0644u);  // not mkstemp's 0600

  ::chmod(file.c_str(), 0640);
  // Empty content is a valid write, and the mode set just before has to survive the replacement.
  ASSERT_EQ(WriteFileAtomically(file, ""), 0);
  EXPECT_EQ(Read(file), "");
  EXPECT_EQ(Mode(file), 0640u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"registry.reg"});
}

TEST_F(AtomicFileTest, FailureLeavesTargetAndNoTempFile) {
  EXPECT_EQ(WriteFileAtomically(dir_ / "missing" / "f", "x"), ENOENT);

  // A folder where the file should be: the rename fails, the folder stays.
  std::filesystem::create_directory(dir_ / "taken");
  EXPECT_NE(WriteFileAtomically(dir_ / "taken", "x"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "taken"));
  EXPECT_EQ(Entries(), std::vector<std::string>{"taken"});

  // Mode 0555 stops new names from being made in the folder, so the write fails although the file
  // itself is writable, and the old content stays.
  if (::geteuid() != 0) {  // root writes anywhere
    const auto file = dir_ / "kept";
    ASSERT_EQ(WriteFileAtomically(file, "old"), 0);
    ::chmod(dir_.c_str(), 0555);
    EXPECT_EQ(WriteFileAtomically(file, "new"), EACCES);
    ::chmod(dir_.c_str(), 0755);
    EXPECT_EQ(Read(file), "old");
  }
}

// Only a plain file named after the target plus ".tmp-" and six characters counts. "toolong" has
// seven, the bare suffix none, and other.reg belongs to another target. "folder" does have six
// characters but is a directory. That leaves two to remove.
TEST_F(AtomicFileTest, RemovesOnlyItsOwnStaleTempFiles) {
  const auto file = dir_ / "registry.reg";
  for (const char* name :
       {"registry.reg", "registry.reg.tmp-Ab12Cd", "registry.reg.tmp-zzzzzz",
        "registry.reg.tmp-toolong", "registry.reg.tmp-", "other.reg.tmp-Ab12Cd"}) {
    std::ofstream(dir_ / name) << "x";
  }
  std::filesystem::create_directory(dir_ / "registry.reg.tmp-folder");
  EXPECT_EQ(RemoveStaleTempFiles(file), 2);
  EXPECT_EQ(Entries(),
            (std::vector<std::string>{"other.reg.tmp-Ab12Cd", "registry.reg", "registry.reg.tmp-",
                                      "registry.reg.tmp-folder", "registry.reg.tmp-toolong"}));
  // A folder that does not exist counts as nothing removed, not as an error.
  EXPECT_EQ(RemoveStaleTempFiles(dir_ / "nowhere" / "registry.reg"), 0);
}

// A device or FIFO named as the target is written where it is: it stays
// what it was, and no temp file is made beside it.
TEST_F(AtomicFileTest, TargetsThatAreNotFilesAreWrittenInPlace) {
  const auto fifo = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::string received;
  // Opening a FIFO normally waits for the other end, so the reader needs its own thread. It
  // finishes when the writer closes, and received may be looked at only after the join.
  std::thread reader([&] { ReadWholeFile(fifo, received); });
  EXPECT_EQ(WriteFileAtomically(fifo, "through the pipe"), 0);
  reader.join();
  EXPECT_EQ(received, "through the pipe");
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));

  // A null device of our own (making one needs root).
  const auto null_device = dir_ / "null";
  // Without the right to make devices this part is skipped, and the listing below allows for both
  // outcomes.
  if (::mknod(null_device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    EXPECT_EQ(WriteFileAtomically(null_device, "into nothing"), 0);
    EXPECT_TRUE(std::filesystem::is_character_file(null_device));
  }

  std::filesystem::create_directory(dir_ / "folder");
  EXPECT_EQ(WriteFileAtomically(dir_ / "folder", "x"), EISDIR);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "folder"));

  std::vector<std::string> expected = {"folder", "pipe"};
  // "null" sorts between "folder" and "pipe", hence the second position.
  if (std::filesystem::exists(null_device)) expected.insert(expected.begin() + 1, "null");
  EXPECT_EQ(Entries(), expected);
}

TEST_F(AtomicFileTest, ALinkToAFileReplacesTheFileAndKeepsTheLink) {
  std::filesystem::create_directory(dir_ / "real");
  ASSERT_EQ(WriteFileAtomically(dir_ / "real" / "report.htm", "old"), 0);
  // The link target is relative, so it has to be resolved from the link's own folder.
  std::filesystem::create_symlink("real/report.htm", dir_ / "link.htm");
  ASSERT_EQ(WriteFileAtomically(dir_ / "link.htm", "new"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.htm"));
  EXPECT_EQ(Read(dir_ / "real" / "report.htm"), "new");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"link.htm", "real"}));
}

}  // namespace
}  // namespace ce
