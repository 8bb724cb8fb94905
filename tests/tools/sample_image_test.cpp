// Writing the sample device: the same bytes every time, refusal to write
// over a user's folder, growth with --scale, and the per-user default copy.
// clang-format off
// The image header first: platform/filesystem.h names `::stat` as a type,
// which the stat() function that <gtest/gtest.h> brings in would hide.
#include "platform/device_image.h"
// clang-format on
#include "sample/sample_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/atomic_file.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "sample/default_image.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The tests run the command-line tool as a child process, or call the kvgen functions directly,
// and then inspect the folder that results. They look at it as plain files, through helpers that
// reduce a folder or registry key to comparable values, or as a device opened with
// ce::DeviceImage. Each test works in its own temporary folder. Those for the per-user copy also
// redirect XDG_DATA_HOME, which is state of the whole process, and put it back afterwards.
int RunTool(const std::string& args) {
  // The shell parses this line, so callers put paths in single quotes. Output is discarded, so a
  // test that needs the error text has to call the library instead.
  const int status = std::system(("'" KORVANE_DEVICE_EXE "' " + args + " >/dev/null 2>&1").c_str());
  // std::system returns a wait status, not the exit code: on Linux an exit code of 2 arrives as
  // 512. A shell ended by a signal gives -1, which equals no exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadAll(const fs::path& file) {
  std::string bytes;
  ce::ReadWholeFile(file, bytes);
  return bytes;
}

// Relative path -> content and modification time of every file and folder.
std::map<std::string, std::pair<std::string, long long>> Snapshot(const fs::path& dir) {
  std::map<std::string, std::pair<std::string, long long>> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    // lstat describes a link itself and not its target, and has the nanoseconds that the
    // comparison needs.
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    // Paths are kept relative so that entries of two images under different roots have equal keys.
    const std::string rel = fs::relative(e.path(), dir).string();
    // Whatever is not a regular file gets the same marker as content. The time becomes one number
    // of nanoseconds: 2 s and 5 ns give 2000000005.
    out[rel] = {e.is_regular_file() ? ReadAll(e.path()) : std::string("<dir>"),
                static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
  }
  return out;
}

ce::DWORD CountSubkeys(ce::Registry& reg, ce::RootKey root, const wchar_t* path) {
  ce::RegKey key;
  // A key that cannot be opened counts as having no subkeys; the helper itself does not fail the
  // test.
  if (reg.OpenKey(root, path, key) != ce::ERROR_SUCCESS) return 0;
  ce::DWORD subkeys = 0;
  reg.QueryInfoKey(key, &subkeys, nullptr);
  return subkeys;
}

// The extension must be passed in lower case with its dot, because only the file's side is folded:
// "A.JPG" counts for ".jpg".
std::size_t CountFiles(const fs::path& dir, const std::string& extension) {
  std::size_t n = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string ext = e.path().extension().string();
    // std::tolower is undefined for negative values other than EOF, and a plain char may be
    // negative for non-ASCII bytes, hence the cast.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (e.is_regular_file() && ext == extension) ++n;
  }
  return n;
}

TEST(SampleImage, TwoRunsOfNewWriteTheSameBytesAndTimes) {
  const kvtest::TempDir tmp("sample-image");
  const fs::path a = tmp / "a", b = tmp / "b";
  ASSERT_EQ(RunTool("new '" + a.string() + "'"), 0);
  ASSERT_EQ(RunTool("new '" + b.string() + "'"), 0);
  const auto first = Snapshot(a);
  const auto second = Snapshot(b);
  // Two empty folders would also compare equal, so the image must first have a plausible number of
  // entries.
  ASSERT_GT(first.size(), 150u);
  // Equal sizes, together with every path of the first being found in the second, prove that both
  // hold the same set of paths.
  EXPECT_EQ(first.size(), second.size());
  for (const auto& [path, entry] : first) {
    const auto it = second.find(path);
    ASSERT_NE(it, second.end()) << path;
    // The comparison is made inside EXPECT_TRUE so that a mismatch prints the path and not two
    // whole files.
    EXPECT_TRUE(entry.first == it->second.first) << "content differs: " << path;
    EXPECT_EQ(entry.second, it->second.second) << "time differs: " << path;
  }
}

TEST(SampleImage, NewThenTheLoaderOpensIt) {
  const kvtest::TempDir tmp("sample-image");
  const fs::path dir = tmp / "img";
  ASSERT_EQ(RunTool("new '" + dir.string() + "'"), 0);
  ce::ParseError error;
  const auto image = ce::DeviceImage::Open(dir, &error);
  ASSERT_TRUE(image) << error.ToString();
  EXPECT_TRUE(ce::DeviceImage::Check(dir).empty());
  EXPECT_EQ(RunTool("check '" + dir.string() + "'"), 0);
}

TEST(SampleImage, RefusesAFolderThatIsNotEmpty) {
  const kvtest::TempDir tmp("sample-image");
  const fs::path dir = tmp / "busy";
  fs::create_directories(dir);
  std::ofstream(dir / "notes.txt") << "mine";
  EXPECT_NE(RunTool("new '" + dir.string() + "'"), 0);
  std::string error;
  // The same refusal is repeated in process to get at its message.
  EXPECT_FALSE(kvgen::WriteSampleImage(dir, {}, &error));
  EXPECT_NE(error.find("not empty"), std::string::npos) << error;
  EXPECT_EQ(ReadAll(dir / "notes.txt"), "mine");
  EXPECT_FALSE(fs::exists(dir / "registry.reg"));

  // An existing image is a non-empty folder too: it is never written over.
  const fs::path image = tmp / "again";
  ASSERT_EQ(RunTool("new '" + image.string() + "'"), 0);
  EXPECT_NE(RunTool("new '" + image.string() + "'"), 0);
}

TEST(SampleImage, BadCommandLinesAreRefused) {
  const kvtest::TempDir tmp("sample-image");
  const fs::path dir = tmp / "args";
  // The cases cover a missing folder, a missing value, a value below the range, trailing text
  // after a number, a negative number, an unknown option and a second folder.
  for (const std::string& args :
       {std::string("new"), "new '" + dir.string() + "' --scale",
        "new '" + dir.string() + "' --scale 0", "new '" + dir.string() + "' --scale 2x",
        "new '" + dir.string() + "' --scale -3", "new '" + dir.string() + "' --size 3",
        "new '" + dir.string() + "' other"}) {
    EXPECT_EQ(RunTool(args), 2) << args;  // a usage error
  }
  // Arguments are parsed completely before anything is written, so none of these runs may leave an
  // image.
  EXPECT_FALSE(fs::exists(dir / "registry.reg"));
}

TEST(SampleImage, ScaleMultipliesFilesClassesDriversAndProcesses) {
  const kvtest::TempDir tmp("sample-image");
  const fs::path one = tmp / "x1", three = tmp / "x3";
  ASSERT_EQ(RunTool("new '" + one.string() + "'"), 0);
  ASSERT_EQ(RunTool("new '" + three.string() + "' --scale 3"), 0);
  ce::ParseError error;
  auto small = ce::DeviceImage::Open(one, &error);
  ASSERT_TRUE(small) << error.ToString();
  auto big = ce::DeviceImage::Open(three, &error);
  ASSERT_TRUE(big) << error.ToString();

  // The band around the factor 3 leaves room for content that does not scale exactly: a count of
  // 10 at scale 1 may become 25 to 35.
  auto grows = [](double a, double b) { return b >= 2.5 * a && b <= 3.5 * a; };
  for (const char* ext : {".dll", ".exe", ".jpg", ".mp3"}) {
    const auto a = CountFiles(one / "fs", ext), b = CountFiles(three / "fs", ext);
    EXPECT_TRUE(grows(a, b)) << ext << ": " << a << " -> " << b;
  }
  using ce::RootKey;
  for (auto [root, path] : {std::pair{RootKey::ClassesRoot, L"CLSID"},
                            std::pair{RootKey::LocalMachine, L"Drivers\\Active"},
                            std::pair{RootKey::LocalMachine, L"Software\\Apps"}}) {
    const auto a = CountSubkeys(small->GetRegistry(), root, path);
    const auto b = CountSubkeys(big->GetRegistry(), root, path);
    EXPECT_TRUE(grows(a, b)) << ce::WideToUtf8(path) << ": " << a << " -> " << b;
  }
  auto processes = [](ce::DeviceImage& image) {
    auto snap = image.GetKernel().CreateToolhelp32Snapshot(ce::TH32CS_SNAPPROCESS, 0);
    ce::PROCESSENTRY32 entry;
    int n = 0;
    for (bool ok = snap.Process32First(entry); ok; ok = snap.Process32Next(entry)) ++n;
    return n;
  };
  EXPECT_TRUE(grows(processes(*small), processes(*big)))
      << processes(*small) << " -> " << processes(*big);
}

class DefaultImage : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_DATA_HOME");
    // The flag separates a variable that was unset from one set to an empty string; m_old alone
    // could not.
    m_had_old = old != nullptr;
    // The value is copied because a later setenv may invalidate the pointer from getenv.
    if (old) m_old = old;
    ::setenv("XDG_DATA_HOME", m_home.c_str(), 1);
  }
  void TearDown() override {
    if (m_had_old) {
      ::setenv("XDG_DATA_HOME", m_old.c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }
  // This must stay declared before m_home, whose initializer calls Path() on it.
  kvtest::TempDir m_temp{"sample-image-xdg"};
  fs::path m_home = m_temp.Path();
  std::string m_old;
  bool m_had_old = false;
};

TEST_F(DefaultImage, IsMadeOnceAndThenKeptAsTheUserLeftIt) {
  EXPECT_EQ(kvgen::DefaultImageDir(), m_home / "korvane" / "device");
  // Left by a first start that was killed while writing.
  const pid_t dead = ::fork();
  // The child leaves through _exit so that it neither runs the test program's exit handlers nor
  // flushes its copied output buffers. Once reaped, its id stands for a process that has ended.
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  // The folder name carries the id of its writer: process 4242 would give ".device.new-4242".
  const fs::path stale = m_home / "korvane" / (".device.new-" + std::to_string(dead));
  fs::create_directories(stale / "fs");
  std::string error;
  const fs::path dir = kvgen::EnsureDefaultImage(&error);
  ASSERT_EQ(dir, m_home / "korvane" / "device") << error;
  ASSERT_TRUE(kvgen::LooksLikeImage(dir));
  // Nothing of the temporary folders is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_home / "korvane"), fs::directory_iterator()), 1);

  // What the user changed there survives the next start.
  fs::remove(dir / "fs" / "My Documents" / "My Pictures" / "Beach.jpg");
  // The second call must return the existing folder without writing it again; a rewrite would
  // bring the deleted picture back.
  EXPECT_EQ(kvgen::EnsureDefaultImage(&error), dir);
  EXPECT_FALSE(fs::exists(dir / "fs" / "My Documents" / "My Pictures" / "Beach.jpg"));
}

TEST_F(DefaultImage, AFolderWithOtherContentIsLeftAloneAndReported) {
  const fs::path dir = m_home / "korvane" / "device";
  fs::create_directories(dir);
  std::ofstream(dir / "keep.txt") << "keep";
  std::string error;
  // An empty path is the sign of failure, and the message has to name the folder concerned.
  EXPECT_TRUE(kvgen::EnsureDefaultImage(&error).empty());
  EXPECT_NE(error.find(dir.string()), std::string::npos) << error;
  EXPECT_EQ(ReadAll(dir / "keep.txt"), "keep");
  EXPECT_FALSE(fs::exists(dir / "registry.reg"));
}

// An existing folder is no obstacle by itself; only content in it, as in the test above, prevents
// the image from being written.
TEST_F(DefaultImage, AnEmptyFolderIsFilled) {
  const fs::path dir = m_home / "korvane" / "device";
  fs::create_directories(dir);
  std::string error;
  EXPECT_EQ(kvgen::EnsureDefaultImage(&error), dir) << error;
  EXPECT_TRUE(kvgen::LooksLikeImage(dir));
}

}  // namespace
