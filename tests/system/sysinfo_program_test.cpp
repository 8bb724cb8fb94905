// What a row opens: the program behind a start-up or task switch row, and
// the folder behind a System Folders row.
#include "modules/system/sysinfo_program.h"

#include <gtest/gtest.h>

#include "sysinfo_fixture.h"

namespace korvane::test {
namespace {

class ProgramTest : public SysInfoDeviceTest {
 protected:
  void SetUp() override {
    SysInfoDeviceTest::SetUp();
    Write(L"\\Windows\\notes.exe", "MZ");
    Write(L"\\Windows\\clock.exe", "MZ");
    Write(L"\\Program Files\\Backup\\backup.exe", "MZ");
    Write(L"\\Program Files\\Backup\\prog.exe", "MZ");
    Write(L"\\Windows\\StartUp\\Clock.lnk", Shortcut("\"\\Windows\\clock.exe\" /boot\r\n"));
    Write(L"\\Windows\\StartUp\\Gone.lnk", Shortcut("\"\\Program Files\\Gone\\gone.exe\""));
    Write(L"\\Windows\\StartUp\\desktop.ini", "[.ShellClassInfo]");
    m_desc.special_folders = {{ce::CSIDL_DESKTOP, L"\\Windows\\Desktop"},
                              {ce::CSIDL_APPDATA, L"\\Windows\\Application Data"},
                              {ce::CSIDL_FONTS, L""}};
  }
  ResolvedProgram Resolve(const std::wstring& value) {
    return ResolveRowProgram(value, &Image().GetFileSystem(), &Image().GetShell());
  }
};

TEST_F(ProgramTest, ResolutionCases) {
  const struct {
    const wchar_t* value;
    const wchar_t* program;
    bool missing;
  } cases[] = {
      {L"\\Windows\\notes.exe", L"\\Windows\\notes.exe", false},
      // A bare name or a folder-less path is looked for under \Windows.
      {L"notes.exe", L"\\Windows\\notes.exe", false},
      {L"\\notes.exe", L"\\Windows\\notes.exe", false},
      // The arguments start at the first "/" after the last ".exe".
      {L"\\Program Files\\Backup\\backup.exe /safe", L"\\Program Files\\Backup\\backup.exe", false},
      {L"\\Program Files\\Backup\\backup.exe   /safe /x", L"\\Program Files\\Backup\\backup.exe",
       false},
      {L"notes.exe /safe", L"\\Windows\\notes.exe", false},
      {L"\\PROGRAM FILES\\BACKUP\\PROG.EXE /x", L"\\PROGRAM FILES\\BACKUP\\PROG.EXE", false},
      // A shortcut is followed; quotes and line breaks go.
      {L"\\Windows\\StartUp\\Clock.lnk", L"\\Windows\\clock.exe", false},
      {L"\\Windows\\StartUp\\Gone.lnk", L"", true},
      // Not a shortcut after all: the path stays, and it exists.
      {L"\\Windows\\StartUp\\desktop.ini", L"\\Windows\\StartUp\\desktop.ini", false},
      {L"\\Program Files\\Planner\\planner.exe", L"", true},
      {L"", L"", false},
  };
  for (const auto& c : cases) {
    const ResolvedProgram program = Resolve(c.value);
    EXPECT_EQ(program.path, c.program) << ce::WideToUtf8(c.value);
    EXPECT_EQ(program.missing, c.missing) << ce::WideToUtf8(c.value);
  }
}

TEST_F(ProgramTest, ArgumentsCutBeforeTheCharacterAheadOfTheSlash) {
  // The character just before the "/" goes with the arguments, so a slash
  // right after the name takes the name's last letter with it.
  EXPECT_TRUE(Resolve(L"\\Windows\\notes.exe/x").missing);
  // A ".exe" at the very start does not count.
  EXPECT_EQ(Resolve(L".exe /x").path, L"");
}

TEST_F(ProgramTest, SystemFolderPaths) {
  ce::Shell& shell = Image().GetShell();
  EXPECT_EQ(SystemFolderPath(L"Desktop", L"\\Elsewhere", &shell), L"\\Windows\\Desktop");
  EXPECT_EQ(SystemFolderPath(L"application data", L"", &shell), L"\\Windows\\Application Data");
  // The shell knows no fonts folder on this device.
  EXPECT_EQ(SystemFolderPath(L"FONTS", L"\\Windows\\Fonts", &shell), L"");
  EXPECT_EQ(SystemFolderPath(L"IE Cache", L"\\Cache", &shell), L"\\Cache");
  EXPECT_EQ(SystemFolderPath(L"Desktop", L"\\Desk", nullptr), L"");
}

}  // namespace
}  // namespace korvane::test
