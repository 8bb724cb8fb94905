/*
 * Checks how device paths, programs, folders and shortcuts are described and opened, over a host
 * folder that plays the device's file system. ShellTest builds a small tree in a temporary folder
 * and gives the shell a launcher that records command lines instead of running them. Its tests
 * call Open and compare the OpenResult, the recorded launches, the shell's own list of requests
 * and the last error. The parsing and naming functions need no files and are tested from tables.
 * DesktopOpenerTest goes back to the default launcher and lets it find a script through PATH.
 */
#include "platform/shell.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/error.h"
#include "platform/text.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace ce;

namespace {

// Creates the folders above the file first. Binary mode keeps the \r\n of the shortcuts as
// written, and the temporary stream is closed on return.
void WriteHost(const fs::path& p, std::string_view content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

// Sets or clears environment variables for one test and restores them.
class EnvGuard {
 public:
  // The old value is saved before the change. A null value removes the variable, which is not the
  // same as setting it to an empty text.
  void Set(const char* name, const char* value) {
    Save(name);
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Goes backwards so that the oldest value wins. If DISPLAY is set twice, the second entry holds
  // the value from the first Set and the first entry the real one, which is put back last.
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  // Copies the text, because the pointer from getenv may no longer be valid after setenv. nullopt
  // marks a variable that was not set.
  void Save(const char* name) {
    const char* v = std::getenv(name);
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The device root is a folder below base_, so secret.txt, written into base_ itself, lies
    // outside it and must stay out of reach.
    root_ = base_ / "fs";
    WriteHost(root_ / "Windows" / "calendar.exe", "MZ");
    // The number counts the characters of the target, quotes included: 21 for the path and 2
    // quotes. The line end is not counted.
    WriteHost(root_ / "Windows" / "StartUp" / "Calendar.lnk", "23#\"\\Windows\\calendar.exe\"\r\n");
    WriteHost(root_ / "Windows" / "Power.lnk", "46#\\Windows\\ctlpnl.exe cplmain.cpl,3");
    WriteHost(root_ / "Windows" / "Report.lnk", "26#\\My Documents\\Report.htm");
    WriteHost(root_ / "Windows" / "notes.txt", "not a shortcut");
    // The count and the target are well formed; it is the length of over 5000 bytes that makes
    // this shortcut invalid.
    WriteHost(root_ / "Windows" / "big.lnk", "5#\\abc\\" + std::string(5000, 'x'));
    WriteHost(root_ / "My Documents" / "Report.htm", "<html>");
    WriteHost(root_ / "My Documents" / "run.desktop", "[Desktop Entry]");
    WriteHost(base_ / "secret.txt", "outside");
    fs_ = std::make_unique<HostFileSystem>(root_);
    shell_ = std::make_unique<Shell>(*fs_);
    // launcher_ok_ is read at each call, so a test can make later launches fail by changing it.
    shell_->SetLauncher([this](const std::vector<std::string>& argv) {
      launched_.push_back(argv);
      return launcher_ok_;
    });
    // Sets up a session with a display, whatever the machine running the test has, so that opens
    // reach the launcher.
    env_.Set("KORVANE_NO_LAUNCH", nullptr);
    env_.Set("DISPLAY", ":99");
    env_.Set("WAYLAND_DISPLAY", nullptr);
  }
  OpenResult Open(const std::wstring& file, const std::wstring& params = L"",
                  const std::wstring& verb = L"open") {
    return shell_->ShellExecuteEx({verb, file, params});
  }

  // The order of these members matters. The temporary folder comes first, as base_ is taken from
  // it, and fs_ comes before shell_, which refers to it and must be destroyed earlier.
  kvtest::TempDir dir_{"kvsh"};
  fs::path base_ = dir_.Path(), root_;
  std::unique_ptr<HostFileSystem> fs_;
  std::unique_ptr<Shell> shell_;
  std::vector<std::vector<std::string>> launched_;
  bool launcher_ok_ = true;
  EnvGuard env_;
};

TEST(ShellTypes, TypeNamesAndIconsByName) {
  struct Case {
    const wchar_t* name;
    bool folder;
    const wchar_t* type;
    SystemIcon icon;
  };
  // The folder flag outweighs any extension, and the extension is matched without case. An unknown
  // one is put in upper case before " File", so data.xyz becomes "XYZ File"; a name without one,
  // or with nothing after its dot, is just "File".
  const Case cases[] = {
      {L"Windows", true, L"Folder", SystemIcon::Folder},
      {L"a.b.folder", true, L"Folder", SystemIcon::Folder},
      {L"calendar.EXE", false, L"Application", SystemIcon::Application},
      {L"coredll.dll", false, L"Application Extension", SystemIcon::Library},
      {L"readme.txt", false, L"Text Document", SystemIcon::Text},
      {L"Dll.htm", false, L"HTML Document", SystemIcon::Html},
      {L"alarm.wav", false, L"Wave Sound", SystemIcon::Sound},
      {L"song.mp3", false, L"MP3 Audio", SystemIcon::Sound},
      {L"photo.JPG", false, L"JPEG Image", SystemIcon::Image},
      {L"Calendar.lnk", false, L"Shortcut", SystemIcon::Shortcut},
      {L"data.xyz", false, L"XYZ File", SystemIcon::File},
      {L"README", false, L"File", SystemIcon::File},
      {L"trailing.", false, L"File", SystemIcon::File},
  };
  for (const auto& c : cases) {
    const ShellFileInfo info = FileInfoForName(c.name, c.folder);
    EXPECT_EQ(info.type_name, c.type) << WideToUtf8(c.name);
    EXPECT_EQ(info.icon_index, static_cast<int>(c.icon)) << WideToUtf8(c.name);
  }
  // The image list is drawn in this order: each kind sits at its own index.
  const auto& icons = SystemSmallIcons();
  // icon_index is used as a position in this list, so an entry out of place would show the wrong
  // picture.
  for (std::size_t i = 0; i < icons.size(); ++i)
    EXPECT_EQ(static_cast<int>(icons[i].kind), static_cast<int>(i));
  EXPECT_EQ(SystemSmallIconCount(), static_cast<int>(icons.size()));
}

TEST_F(ShellTest, FileInfoNeedsAnExistingPath) {
  EXPECT_EQ(shell_->GetFileInfo(L"\\")->type_name, L"Folder");
  EXPECT_EQ(shell_->GetFileInfo(L"\\WINDOWS\\CALENDAR.EXE")->type_name, L"Application");
  // Unlike FileInfoForName, which judges by the name alone, this call needs the file to exist and
  // sets the last error if it does not.
  EXPECT_FALSE(shell_->GetFileInfo(L"\\Windows\\device.exe"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(ShellTest, SpecialFoldersDefaultAndOverride) {
  EXPECT_EQ(shell_->GetSpecialFolderPath(CSIDL_PERSONAL), L"\\My Documents");
  EXPECT_EQ(shell_->GetSpecialFolderPath(CSIDL_STARTUP), L"\\Windows\\StartUp");
  EXPECT_EQ(shell_->GetSpecialFolderPath(CSIDL_DESKTOP), L"\\Windows\\Desktop");
  EXPECT_EQ(shell_->GetSpecialFolderPath(CSIDL_FONTS), L"\\Windows\\Fonts");
  EXPECT_FALSE(shell_->GetSpecialFolderPath(0x7F));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // The map given here is laid over the defaults: it can replace a folder or add an id that has no
  // default, and ids it does not mention, such as CSIDL_STARTUP, keep theirs.
  Shell custom(*fs_, {{CSIDL_PERSONAL, L"\\Documents"}, {CSIDL_FONTS, L""}, {0x7F, L"\\X"}});
  EXPECT_EQ(custom.GetSpecialFolderPath(CSIDL_PERSONAL), L"\\Documents");
  EXPECT_FALSE(custom.GetSpecialFolderPath(CSIDL_FONTS));
  EXPECT_EQ(custom.GetSpecialFolderPath(0x7F), L"\\X");
  EXPECT_EQ(custom.GetSpecialFolderPath(CSIDL_STARTUP), L"\\Windows\\StartUp");

  struct Case {
    const wchar_t* name;
    std::optional<int> id;
  };
  // Names work in either case, with or without the CSIDL_ prefix. Numbers may be decimal or
  // hexadecimal, so "26" and "AppData" (0x1A) mean the same folder. A prefix without digits and a
  // number out of range give nothing.
  const Case names[] = {
      {L"personal", 5},         {L"CSIDL_STARTUP", 7}, {L"AppData", 0x1A},
      {L"program_files", 0x26}, {L"0x14", 0x14},       {L"26", 26},
      {L"bogus", std::nullopt}, {L"0x", std::nullopt}, {L"99999999", std::nullopt}};
  for (const auto& c : names) EXPECT_EQ(CsidlFromName(c.name), c.id) << WideToUtf8(c.name);
}

TEST(ShellShortcuts, ParsesCountAndTarget) {
  struct Case {
    std::string content;
    std::optional<std::wstring> target;
  };
  // The count limits the target but need not match it. With the byte order mark skipped,
  // "5#\a.exe" keeps five of six characters, \a.ex. Text without leading digits, without the # or
  // with only blanks behind it has no target.
  const std::vector<Case> cases = {
      {"23#\"\\Windows\\calendar.exe\"", L"\"\\Windows\\calendar.exe\""},
      {"23#\"\\Windows\\calendar.exe\"\r\n", L"\"\\Windows\\calendar.exe\""},
      {"46#\\Windows\\ctlpnl.exe cplmain.cpl,4", L"\\Windows\\ctlpnl.exe cplmain.cpl,4"},
      {"999#\\Windows\\short.exe", L"\\Windows\\short.exe"},  // count beyond the data
      {"4#\\abc\\def", L"\\abc"},                             // count shorter than the data
      {"99999999999999999999#\\x.exe", L"\\x.exe"},           // absurd count
      {"\xEF\xBB\xBF"
       "5#\\a.exe",
       L"\\a.ex"},
      {"7#\\caf\xE9.exe", L"\\caf\u00e9.e"},  // ANSI
      {"#\\a.exe", std::nullopt},
      {"12 \\a.exe", std::nullopt},
      {"x12#\\a.exe", std::nullopt},
      {"12#", std::nullopt},
      {"3#   ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseShortcut(c.content), c.target) << c.content;
}

TEST(ShellShortcuts, SplitsProgramAndArguments) {
  struct Case {
    const wchar_t* line;
    const wchar_t* program;
    const wchar_t* arguments;
  };
  // A quoted program runs to the closing quote, or to the end if there is none; an unquoted one
  // ends at the first blank. Blanks before the arguments and the line end after them are dropped.
  const Case cases[] = {
      {L"\"\\Windows\\calendar.exe\"", L"\\Windows\\calendar.exe", L""},
      {L"\"\\Program Files\\App\\a.exe\"  -x y\r\n", L"\\Program Files\\App\\a.exe", L"-x y"},
      {L"\\Windows\\ctlpnl.exe cplmain.cpl,4", L"\\Windows\\ctlpnl.exe", L"cplmain.cpl,4"},
      {L"  \\Windows\\a.exe", L"\\Windows\\a.exe", L""},
      {L"\"\\unterminated.exe", L"\\unterminated.exe", L""},
  };
  for (const auto& c : cases) {
    const CommandLine line = SplitCommandLine(c.line);
    EXPECT_EQ(line.program, c.program) << WideToUtf8(c.line);
    EXPECT_EQ(line.arguments, c.arguments) << WideToUtf8(c.line);
  }
}

TEST_F(ShellTest, ReadsShortcutFilesSafely) {
  EXPECT_EQ(shell_->GetShortcutTarget(L"\\windows\\startup\\calendar.LNK", 399),
            L"\"\\Windows\\calendar.exe\"");
  // The limit cuts the target without an error: five characters are the quote, the backslash and
  // "Win".
  EXPECT_EQ(shell_->GetShortcutTarget(L"\\Windows\\StartUp\\Calendar.lnk", 5), L"\"\\Win");
  // Text without a count, a file that is too long and a folder all exist but are no shortcuts, so
  // the error differs from that of the missing file below.
  for (const wchar_t* p : {L"\\Windows\\notes.txt", L"\\Windows\\big.lnk", L"\\Windows"}) {
    EXPECT_FALSE(shell_->GetShortcutTarget(p)) << WideToUtf8(p);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << WideToUtf8(p);
  }
  EXPECT_FALSE(shell_->GetShortcutTarget(L"\\Windows\\gone.lnk"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(ShellTest, DeviceFilesAndFoldersGoToTheDesktop) {
  const OpenResult file = Open(L"\\my documents\\REPORT.HTM");
  EXPECT_EQ(file.outcome, OpenOutcome::Launched);
  const OpenResult browser = Open(L"\\windows\\iexplore.exe", L"\\My Documents\\Report.htm");
  EXPECT_EQ(browser.outcome, OpenOutcome::Launched);
  const OpenResult folder = Open(L"\\windows\\fexplore.exe", L"\\My Documents");
  const OpenResult file_in_explorer =
      Open(L"\\windows\\fexplore.exe", L"\"\\My Documents\\Report.htm\"");
  const OpenResult explore_verb = Open(L"\\My Documents\\", L"", L"explore");
  ASSERT_EQ(launched_.size(), 5u);
  const fs::path report = root_ / "My Documents" / "Report.htm";
  const fs::path docs = root_ / "My Documents";
  // In the order of the five calls above.
  const std::vector<fs::path> expected = {report, report, docs, docs, docs};
  for (std::size_t i = 0; i < launched_.size(); ++i) {
    ASSERT_EQ(launched_[i].size(), 2u);
    EXPECT_EQ(launched_[i][0], "xdg-open");
    // Asks whether both paths lead to the same file, so the spelling of the host path does not
    // matter.
    EXPECT_TRUE(fs::equivalent(launched_[i][1], expected[i])) << launched_[i][1];
  }
  EXPECT_TRUE(fs::equivalent(folder.host_target, docs));
  EXPECT_EQ(file_in_explorer.outcome, OpenOutcome::Launched);
  EXPECT_EQ(explore_verb.outcome, OpenOutcome::Launched);
  EXPECT_EQ(shell_->Requests().size(), 5u);
  // The request keeps the device path as the caller gave it, not the host path that was launched.
  EXPECT_EQ(shell_->Requests()[1].parameters, L"\\My Documents\\Report.htm");
}

TEST_F(ShellTest, WithoutADesktopRequestsAreRecordedOnly) {
  for (const char* no_desktop : {"no-launch", "no-display"}) {
    // This guard lives for one pass, so the second pass starts again without KORVANE_NO_LAUNCH.
    // Removing DISPLAY is enough there, because SetUp already removed WAYLAND_DISPLAY.
    EnvGuard env;
    if (std::string(no_desktop) == "no-launch") {
      env.Set("KORVANE_NO_LAUNCH", "1");
    } else {
      env.Set("DISPLAY", nullptr);
    }
    const OpenResult r = Open(L"\\My Documents\\Report.htm");
    EXPECT_EQ(r.outcome, OpenOutcome::RecordedOnly) << no_desktop;
    // Recording without launching counts as success, and the host path is still worked out.
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(fs::equivalent(r.host_target, root_ / "My Documents" / "Report.htm"));
  }
  EXPECT_TRUE(launched_.empty());
  EXPECT_EQ(shell_->Requests().size(), 2u);
  shell_->ClearRequests();
  EXPECT_TRUE(shell_->Requests().empty());
}

TEST_F(ShellTest, DeviceProgramsAreRecordedWithTheirCommandLine) {
  // ctlpnl.exe is not in the test's tree and is accepted all the same, while unknown.exe in the
  // failure test is not found: some program names are known without a file.
  const OpenResult cpl = Open(L"\\windows\\ctlpnl.exe", L"\\windows\\cplmain.cpl,4,2");
  EXPECT_EQ(cpl.outcome, OpenOutcome::RecordedOnly);
  EXPECT_NE(cpl.message.find(L"\\windows\\ctlpnl.exe \\windows\\cplmain.cpl,4,2"),
            std::wstring::npos);
  EXPECT_EQ(Open(L"Peghelp.exe", L"file:korvhelp.htm#Main_Contents").outcome,
            OpenOutcome::RecordedOnly);
  EXPECT_EQ(Open(L"\\Windows\\calendar.exe").outcome, OpenOutcome::RecordedOnly);
  // Shortcuts are followed to what they start.
  const OpenResult power = Open(L"\\Windows\\Power.lnk");
  EXPECT_EQ(power.outcome, OpenOutcome::RecordedOnly);
  // The arguments come from the shortcut's own text, as Open was called without any.
  EXPECT_NE(power.message.find(L"ctlpnl.exe cplmain.cpl,3"), std::wstring::npos);
  EXPECT_EQ(Open(L"\\Windows\\StartUp\\Calendar.lnk").outcome, OpenOutcome::RecordedOnly);
  // This shortcut leads to a document, not a program, so it makes the one launch of this test.
  EXPECT_EQ(Open(L"\\Windows\\Report.lnk").outcome, OpenOutcome::Launched);
  ASSERT_EQ(launched_.size(), 1u);
  EXPECT_TRUE(fs::equivalent(launched_[0][1], root_ / "My Documents" / "Report.htm"));
}

TEST_F(ShellTest, FailuresSetTheLastErrorAndNeverLaunch) {
  struct Case {
    const wchar_t* file;
    const wchar_t* params;
    const wchar_t* verb;
    DWORD error;
  };
  // The paths with .. and the host path /etc are refused as names, whether given as the file or as
  // a program's argument. run.desktop exists in the tree and is still denied.
  const Case cases[] = {
      {L"\\My Documents\\gone.htm", L"", L"open", ERROR_FILE_NOT_FOUND},
      {L"\\Windows\\unknown.exe", L"", L"open", ERROR_FILE_NOT_FOUND},
      {L"\\..\\secret.txt", L"", L"open", ERROR_INVALID_NAME},
      {L"\\windows\\iexplore.exe", L"\\..\\secret.txt", L"open", ERROR_INVALID_NAME},
      {L"\\windows\\fexplore.exe", L"/etc", L"open", ERROR_INVALID_NAME},
      {L"\\Windows\\notes.txt", L"", L"print", ERROR_NOT_SUPPORTED},
      {L"\\Windows\\big.lnk", L"", L"open", ERROR_INVALID_DATA},
      {L"\\My Documents\\run.desktop", L"", L"open", ERROR_ACCESS_DENIED},
      {L"", L"", L"open", ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    // Cleared so that an error left by the previous case can't pass for the one expected now.
    SetLastError(0);
    const OpenResult r = Open(c.file, c.params, c.verb);
    EXPECT_EQ(r.outcome, OpenOutcome::Failed) << WideToUtf8(c.file);
    EXPECT_EQ(r.error, c.error) << WideToUtf8(c.file);
    EXPECT_EQ(GetLastError(), c.error) << WideToUtf8(c.file);
  }
  EXPECT_TRUE(launched_.empty());
  // Failed opens are recorded as requests too.
  EXPECT_EQ(shell_->Requests().size(), std::size(cases));

  // The file is found this time, and the failure comes from the launcher returning false.
  launcher_ok_ = false;
  const OpenResult r = Open(L"\\My Documents\\Report.htm");
  EXPECT_EQ(r.outcome, OpenOutcome::Failed);
  EXPECT_EQ(GetLastError(), r.error);
}

}  // namespace

namespace {

// The desktop's real opener, found on PATH as a user's session finds it; a
// script of the test stands in for xdg-open and ends as the case says.
class DesktopOpenerTest : public ShellTest {
 protected:
  // The script writes its first argument to base_/opened and then runs `body`. PATH holds nothing
  // but the script's folder afterwards, so a body has to use shell built-ins or full paths, as the
  // sleep case does.
  void UseOpener(const std::string& body) {
    const fs::path bin = base_ / "bin";
    fs::create_directories(bin);
    const fs::path script = bin / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\necho \"$1\" > '" << (base_ / "opened").string() << "'\n"
                          << body << "\n";
    // A file from ofstream is not executable, and could not be started from PATH without this.
    fs::permissions(script, fs::perms::owner_all);
    env_.Set("PATH", bin.c_str());
  }
  OpenResult OpenWithTheDesktop() {
    // Replacing the shell also drops the launcher that SetUp installed.
    shell_ = std::make_unique<Shell>(*fs_);  // the default launcher, not the recording one
    return Open(L"\\My Documents\\Report.htm");
  }
};

TEST_F(DesktopOpenerTest, AnOpenerThatFailsIsTheOpensError) {
  struct Case {
    const char* body;
    OpenOutcome outcome;
    DWORD error;
  };
  // An exit code other than 0 is turned into an error, and so is an end by a signal. The sleep
  // case is still running when the open returns, so no exit code is known by then and it counts as
  // launched.
  const Case cases[] = {
      {"exit 0", OpenOutcome::Launched, ERROR_SUCCESS},
      {"exit 4", OpenOutcome::Failed, ERROR_NO_ASSOCIATION},  // no handler
      {"exit 3", OpenOutcome::Failed, ERROR_NO_ASSOCIATION},  // no browser or tool
      {"exit 2", OpenOutcome::Failed, ERROR_FILE_NOT_FOUND},
      {"kill -9 $$", OpenOutcome::Failed, ERROR_NO_ASSOCIATION},
      // A handler run in the foreground holds the opener while the file is
      // open: that is a success, not a wait for the handler to end.
      {"exec /bin/sleep 3 </dev/null >/dev/null 2>&1", OpenOutcome::Launched, ERROR_SUCCESS},
  };
  for (const auto& c : cases) {
    UseOpener(c.body);
    const OpenResult r = OpenWithTheDesktop();
    EXPECT_EQ(r.outcome, c.outcome) << c.body;
    EXPECT_EQ(r.error, c.error) << c.body;
    if (c.outcome == OpenOutcome::Failed) {
      EXPECT_EQ(GetLastError(), c.error) << c.body;
    }
    std::string opened;
    ASSERT_EQ(ReadWholeFile(base_ / "opened", opened), 0) << c.body;
    // The opener must get the host path as one argument, although it contains a blank. The line
    // break comes from echo.
    EXPECT_EQ(opened, (root_ / "My Documents" / "Report.htm").string() + "\n") << c.body;
  }
}

TEST_F(DesktopOpenerTest, NoOpenerAtAllIsAFailureToo) {
  fs::create_directories(base_ / "empty");
  // A folder without any programs as the whole PATH makes sure that an xdg-open installed on the
  // machine is not found. The error is the same as for an opener without a handler.
  env_.Set("PATH", (base_ / "empty").c_str());
  const OpenResult r = OpenWithTheDesktop();
  EXPECT_EQ(r.outcome, OpenOutcome::Failed);
  EXPECT_EQ(r.error, ERROR_NO_ASSOCIATION);
  EXPECT_EQ(SystemMessageText(r.error),
            L"No application is associated with the specified file for this operation.\r\n");
}

}  // namespace
