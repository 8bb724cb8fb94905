// korvane-device reg and ls, run as a program on small hand-made images.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/atomic_file.h"
#include "platform/registry.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  std::string out;
  std::string err;
  int code = -1;
};

// `runner` goes before the program (e.g. to run it as another user).
ToolRun RunTool(const std::string& args, const fs::path& scratch, const std::string& runner = "") {
  const fs::path err_file = scratch / "stderr.txt";
  // Bounded, so a program waiting on a FIFO fails the test instead of hanging it.
  const std::string command = "timeout 60 " + runner + " '" KORVANE_DEVICE_EXE "' " + args +
                              " 2>'" + err_file.string() + "'";
  ToolRun r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  const int status = ::pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ce::ReadWholeFile(err_file, r.err);
  return r;
}

class DeviceCli : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(m_dir / "image" / "fs"); }

  void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string Image() const {
    std::string quoted = "'";
    return quoted.append((m_dir / "image").string()).append("'");
  }

  kvtest::TempDir m_temp{"device-cli"};
  fs::path m_dir = m_temp.Path();
};

// A registry written by hand the way regedit would: REGEDIT4-era quirks
// (continuations, comments, a deletion) that the export must normalise.
const char kHandWritten[] =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; comment\r\n"
    "[HKEY_LOCAL_MACHINE\\ident]\r\n"
    "\"Name\"=\"Pocket_PC\"\r\n"
    "\"Desc\"=\"say \\\"hi\\\" \\\\ there\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Drivers\\Active\\01]\r\n"
    "\"Hnd\"=dword:0002a3b0\r\n"
    "\"Key\"=\"Drivers\\\\BuiltIn\\\\Serial\"\r\n"
    "\"Blob\"=hex:01,02,03,\\\r\n"
    "  04,05\r\n"
    "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
    "\"Gone\"=\"x\"\r\n"
    "\"Gone\"=-\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\ControlPanel\\Owner]\r\n"
    "@=\"default\"\r\n"
    "\"Odd\"=hex(5):00,00,00,01";  // no final newline

TEST_F(DeviceCli, RegExportRoundTripsAndSelectsASubtree) {
  WriteFile(m_dir / "image" / "registry.reg", kHandWritten);
  const ToolRun whole = RunTool("reg " + Image(), m_dir);
  ASSERT_EQ(whole.code, 0) << whole.err;
  EXPECT_EQ(whole.out.rfind("Windows Registry Editor Version 5.00", 0), 0u);
  EXPECT_NE(whole.out.find("\"Hnd\"=dword:0002a3b0"), std::string::npos);
  EXPECT_NE(whole.out.find("hex(7):"), std::string::npos);
  EXPECT_NE(whole.out.find("hex(5):00,00,00,01"), std::string::npos);
  EXPECT_EQ(whole.out.find("Gone"), std::string::npos);

  // The export read back exports to the same text.
  ce::ParseError error;
  const auto reread = ce::Registry::Parse(whole.out, "export", &error);
  ASSERT_NE(reread, nullptr) << error.ToString();
  EXPECT_EQ(reread->ExportText(), whole.out);

  const ToolRun sub = RunTool("reg " + Image() + " 'HKLM\\Drivers'", m_dir);
  ASSERT_EQ(sub.code, 0) << sub.err;
  EXPECT_NE(sub.out.find("[HKEY_LOCAL_MACHINE\\Drivers\\Active\\01]"), std::string::npos);
  EXPECT_EQ(sub.out.find("ident"), std::string::npos);
  EXPECT_EQ(sub.out.find("Owner"), std::string::npos);

  // A file the export wrote comes out as it is, whole or in part; one
  // changed from that form (a value set twice) is written from its values.
  WriteFile(m_dir / "image" / "registry.reg", whole.out);
  EXPECT_EQ(RunTool("reg " + Image(), m_dir).out, whole.out);
  EXPECT_EQ(RunTool("reg " + Image() + " 'HKLM\\Drivers'", m_dir).out, sub.out);
  std::string twice = whole.out;
  twice.insert(twice.find("\"Hnd\""), "\"Hnd\"=dword:00000001\n");
  WriteFile(m_dir / "image" / "registry.reg", twice);
  EXPECT_EQ(RunTool("reg " + Image(), m_dir).out, whole.out);
}

TEST_F(DeviceCli, RegErrorsNameTheFileAndLine) {
  WriteFile(m_dir / "image" / "registry.reg",
            "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\a]\n\"v\"=dword:xyz\n");
  const ToolRun bad = RunTool("reg " + Image(), m_dir);
  EXPECT_EQ(bad.code, 1);
  EXPECT_TRUE(bad.out.empty());
  EXPECT_NE(bad.err.find("registry.reg:4"), std::string::npos) << bad.err;

  WriteFile(m_dir / "image" / "registry.reg", kHandWritten);
  const ToolRun missing = RunTool("reg " + Image() + " 'HKLM\\NoSuchKey'", m_dir);
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("no key"), std::string::npos);
}

TEST_F(DeviceCli, LsListsAFolderWithAttributesSizesAndTimes) {
  const fs::path root = m_dir / "image" / "fs";
  WriteFile(root / "Windows" / "b.dll", std::string(1234, 'x'));
  WriteFile(root / "Windows" / "A.EXE", "MZ");
  fs::create_directories(root / "Windows" / "StartUp");
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1262304000, 0}};  // 2010-01-01 00:00:00
  ASSERT_EQ(::utimensat(AT_FDCWD, (root / "Windows" / "b.dll").c_str(), times, 0), 0);

  const ToolRun all = RunTool("ls " + Image() + " '\\windows'", m_dir);
  ASSERT_EQ(all.code, 0) << all.err;
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = all.out.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(all.out.substr(start, nl - start));
  ASSERT_EQ(lines.size(), 3u) << all.out;
  // Case-insensitive name order; archive files, a directory.
  EXPECT_EQ(lines[0].substr(0, 11), "00000020\t2\t");
  EXPECT_EQ(lines[0].substr(lines[0].rfind('\t') + 1), "A.EXE");
  EXPECT_EQ(lines[1], "00000020\t1234\t2010-01-01 00:00:00\tb.dll");
  EXPECT_EQ(lines[2].substr(0, 9), "00000010\t");
  EXPECT_EQ(lines[2].substr(lines[2].rfind('\t') + 1), "StartUp");

  const ToolRun dlls = RunTool("ls " + Image() + " '\\Windows' '*.DLL'", m_dir);
  EXPECT_EQ(dlls.out, "00000020\t1234\t2010-01-01 00:00:00\tb.dll\n");

  const ToolRun outside = RunTool("ls " + Image() + " '\\..\\..'", m_dir);
  EXPECT_EQ(outside.code, 1);
  EXPECT_TRUE(outside.out.empty());
}

TEST_F(DeviceCli, CheckSaysHowTheRegistryWasRead) {
  const fs::path image = m_dir / "image";
  WriteFile(image / "device.json", "{}");
  const std::string head = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Owner]\n";
  WriteFile(image / "registry.reg", head + "\"Name\"=\"M\xC3\xBCller\"\n");
  const ToolRun utf8 = RunTool("check " + Image(), m_dir);
  EXPECT_EQ(utf8.code, 0) << utf8.err;
  EXPECT_EQ(utf8.out, (image / "registry.reg").string() + ": read as UTF-8\nok\n");

  WriteFile(image / "registry.reg", head + "\"Name\"=\"M\xC3\xBCller\"\n\"City\"=\"K\xF6ln\"\n");
  const ToolRun stray = RunTool("check " + Image(), m_dir);
  EXPECT_EQ(stray.code, 0) << stray.err;
  EXPECT_NE(stray.out.find("Windows-1252 (ANSI): the first is line 5\nok\n"), std::string::npos)
      << stray.out;
  // The UTF-8 line was read as UTF-8 all the same.
  EXPECT_NE(RunTool("reg " + Image(), m_dir).out.find("\"Name\"=\"M\xC3\xBCller\""),
            std::string::npos);
}

// The image's own parts as a FIFO or as links out of the image: refused at
// once, by check and ls alike, without showing anything from outside.
TEST_F(DeviceCli, HostilePartsAreRefusedWithoutWaitingOrReadingOutside) {
  const fs::path image = m_dir / "image";
  WriteFile(m_dir / "outside" / "device.json", "host-secret\n");
  WriteFile(m_dir / "outside" / "fs" / "host-secret.txt", "x");
  struct Case {
    const char* part;
    std::function<void(const fs::path&)> make;
    const char* says;
  } cases[] = {
      {"registry.reg", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); }, "a FIFO"},
      {"device.json", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); }, "a FIFO"},
      {"device.json", [](const fs::path& p) { fs::create_symlink("../outside/device.json", p); },
       "leads out of the image folder"},
      {"fs", [](const fs::path& p) { fs::create_directory_symlink("../outside/fs", p); },
       "leads out of the image folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    fs::remove_all(image);
    WriteFile(image / "registry.reg", "Windows Registry Editor Version 5.00\n");
    WriteFile(image / "device.json", "{}");
    fs::create_directories(image / "fs");
    fs::remove_all(image / c.part);
    c.make(image / c.part);
    for (const std::string& command : {"check " + Image(), "ls " + Image() + " '\\'"}) {
      if (c.part == std::string("registry.reg") && command[0] == 'l')
        continue;  // ls reads no registry
      const ToolRun run = RunTool(command, m_dir);
      EXPECT_EQ(run.code, 1) << command;
      EXPECT_NE(run.err.find((image / c.part).string() + ": "), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
      EXPECT_EQ((run.out + run.err).find("host-secret"), std::string::npos) << run.out << run.err;
    }
  }
}

// A folder that cannot be listed is said to be so, not shown as empty:
// ls fails on it, and check warns about it.
TEST_F(DeviceCli, LsAndCheckSayAFolderCannotBeRead) {
  const fs::path image = m_dir / "image";
  WriteFile(image / "registry.reg", "Windows Registry Editor Version 5.00\n");
  WriteFile(image / "device.json", "{}");
  fs::create_directories(image / "fs" / "Open" / "Secret");
  WriteFile(image / "fs" / "Open" / "Secret" / "a.txt", "x");
  ::chmod((image / "fs" / "Open" / "Secret").c_str(), 0);
  // Root reads any folder: run the program as nobody then, who must reach
  // the image through the test's private folder.
  const std::string runner =
      ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  fs::permissions(m_dir, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
  const ToolRun ls = RunTool("ls " + Image() + " '\\Open\\Secret'", m_dir, runner);
  const ToolRun check = RunTool("check " + Image(), m_dir, runner);
  ::chmod((image / "fs" / "Open" / "Secret").c_str(), 0755);
  EXPECT_EQ(ls.code, 1);
  EXPECT_TRUE(ls.out.empty()) << ls.out;
  EXPECT_NE(ls.err.find("Access is denied."), std::string::npos) << ls.err;
  EXPECT_EQ(check.code, 0) << check.err;
  EXPECT_NE(check.out.find((image / "fs" / "Open" / "Secret").string() +
                           ": warning: the folder cannot be read"),
            std::string::npos)
      << check.out;
  EXPECT_EQ(check.out.substr(check.out.size() - 3), "ok\n");
}

}  // namespace
