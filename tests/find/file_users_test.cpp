// The "Used by" facts of a file over a small image: processes with it
// loaded, classes it serves, programs whose uninstall log lists it, its
// vendor.
#include "modules/software/file_users.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/device_image.h"
#include "platform/text.h"
#include "sample/pe_writer.h"
#include "temp_dir.h"

namespace korvane {
namespace {

// {C1} gives a full path, {C2} a bare name in capitals and {C3} a path followed by an argument.
// {C4} names a longer file that merely starts with the same text and must not match. Among the
// programs, "Half Installed" has a log but no InstlDirCnt, and "No Log" has the value but no log
// file; neither may be reported.
constexpr const char* kRegistry = R"(Windows Registry Editor Version 5.00

[HKEY_CLASSES_ROOT\CLSID\{C1}]
@="Chart Control"
[HKEY_CLASSES_ROOT\CLSID\{C1}\InprocServer32]
@="\\Program Files\\Chart\\chart.dll"
[HKEY_CLASSES_ROOT\CLSID\{C2}\InprocServer32]
@="CHART.DLL"
[HKEY_CLASSES_ROOT\CLSID\{C3}]
@="Chart Server"
[HKEY_CLASSES_ROOT\CLSID\{C3}\LocalServer32]
@="\\Program Files\\Chart\\chart.dll -Embedding"
[HKEY_CLASSES_ROOT\CLSID\{C4}]
@="Other"
[HKEY_CLASSES_ROOT\CLSID\{C4}\InprocServer32]
@="\\Program Files\\Chart\\chart.dll.bak"

[HKEY_LOCAL_MACHINE\Software\Apps\Chart Suite]
"InstlDirCnt"=dword:00000001
[HKEY_LOCAL_MACHINE\Software\Apps\Shared Tools]
"InstlDirCnt"=dword:00000001
[HKEY_LOCAL_MACHINE\Software\Apps\Half Installed]
[HKEY_LOCAL_MACHINE\Software\Apps\No Log]
"InstlDirCnt"=dword:00000001
)";

// Only 0x10 has the file from the Chart folder loaded, with path and name in another case. 0x20
// gives no path, which counts as \Windows. 0x40 has a file of the same name in a subfolder, so it
// must match neither.
constexpr const char* kProcesses = R"({"processes": [
  {"id": "0x10", "exe": "chartview.exe",
   "modules": [{"name": "coredll.dll", "path": "\\Windows"},
               {"name": "Chart.dll", "path": "\\program files\\chart"}]},
  {"id": "0x20", "exe": "explorer.exe", "modules": [{"name": "chart.dll"}]},
  {"id": "0x30", "exe": "clock.exe", "modules": [{"name": "coredll.dll", "path": "\\Windows"}]},
  {"id": "0x40", "exe": "reader.exe",
   "modules": [{"name": "chart.dll", "path": "\\Program Files\\Chart\\Old"}]}
]})";

// Lays out a device image in a temporary directory and opens it: registry.reg, device.json and the
// device's files under "fs". Two files named chart.dll, one in Program Files and one in Windows,
// let the tests tell apart users that differ only by folder.
class UsersImage {
 public:
  UsersImage() {
    std::filesystem::create_directories(m_dir / "fs");
    std::ofstream(m_dir / "registry.reg") << kRegistry;
    std::ofstream(m_dir / "device.json") << kProcesses;
    kvgen::VersionResource version;
    // CompanyName is where the vendor comes from. The copy in Windows is built from an empty
    // recipe, so it has no version strings and its vendor stays empty.
    version.string_tables = {{L"040904B0", {{L"CompanyName", L"Fabrikam, Inc."}}}};
    kvgen::PeRecipe recipe;
    recipe.versions = {version};
    Write(L"Program Files/Chart/chart.dll", kvgen::BuildPe(recipe));
    Write(L"Windows/chart.dll", kvgen::BuildPe(kvgen::PeRecipe{}));
    // A file, a shared file in a folder written with its "\", a
    // self-registered library; the half-installed program lists the file too.
    Log(L"Chart Suite",
        L"0\r\n\\Program Files\\Chart\r\nchart.exe\r\n"
        L"1\r\n\\Program Files\\Chart\\\r\nchart.dll\r\n");
    // This kind of record holds the whole path on one line, while the others put the folder and
    // the file on separate lines.
    Log(L"Shared Tools", L"6\r\n\\Program Files\\Chart\\chart.dll\r\n");
    // The record is the same kind as the first one of Chart Suite, so only the missing InstlDirCnt
    // keeps this program out of the result.
    Log(L"Half Installed", L"0\r\n\\Program Files\\Chart\r\nchart.dll\r\n");
    ce::ParseError error;
    // Opened last, once the registry, processes and files are in place. Gtest's ASSERT macros
    // cannot be used in a constructor, so the error text is kept for the test to report when
    // Image() is null.
    m_image = ce::DeviceImage::Open(m_dir, &error);
    m_error = error.ToString();
  }
  // Lets go of the image before m_temp is destroyed along with the members.
  ~UsersImage() { m_image.reset(); }
  UsersImage(const UsersImage&) = delete;
  UsersImage& operator=(const UsersImage&) = delete;

  ce::DeviceImage* Image() const { return m_image.get(); }
  const std::string& Error() const { return m_error; }
  // Needs an opened image, so check Image() first. The pointers lead into that image and are good
  // only as long as this object lives.
  FileUserSources Sources() const {
    return {&m_image->GetKernel(), &m_image->GetRegistry(), &m_image->GetFileSystem()};
  }

 private:
  // `relative` uses forward slashes and starts below the device's root. Binary mode keeps the
  // bytes of the libraries, and the "\r\n" of the logs, as they are.
  void Write(const std::wstring& relative, const std::vector<std::uint8_t>& bytes) {
    const auto host = m_dir / "fs" / ce::WideToUtf8(relative);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // The log is tied to its program by name alone: "Chart Suite" under Software\Apps goes with
  // "Windows/Chart Suite.unload". The text is stored as UTF-16.
  void Log(const std::wstring& program, const std::wstring& text) {
    Write(L"Windows/" + program + L".unload", ce::WideToUtf16Le(text, false));
  }

  // Must stay ahead of m_dir, which is initialised from it; members are set up in the order of
  // their declaration.
  kvtest::TempDir m_temp{"korvane-users"};
  std::filesystem::path m_dir = m_temp.Path();
  std::unique_ptr<ce::DeviceImage> m_image;
  std::string m_error;
};

// Joins kind, name and detail with "|" so that a failed comparison prints readable lines. Programs
// have no detail, so their lines end in a bare "|".
std::vector<std::wstring> Lines(const FileUsers& users) {
  std::vector<std::wstring> lines;
  for (const FileUser& user : users.users)
    lines.push_back(std::wstring(FileUserKindText(user.kind)) + L"|" + user.name + L"|" +
                    user.detail);
  return lines;
}

TEST(FileUsersTest, ListsProcessesClassesProgramsAndTheVendor) {
  UsersImage image;
  ASSERT_TRUE(image.Image()) << image.Error();
  // The expected list also fixes the order: processes, then classes, then programs.
  const FileUsers chart = FindFileUsers(image.Sources(), L"\\Program Files\\Chart\\chart.dll");
  // Case never matters; a longer name, another folder or a log that does not
  // open or belongs to an unfinished installation names nothing.
  EXPECT_EQ(Lines(chart), (std::vector<std::wstring>{
                              L"Process|chartview.exe|Process Id: 10",
                              L"Class|Chart Control|{C1} (InprocServer32)",
                              L"Class|Chart Server|{C3} (LocalServer32)",
                              L"Program|Chart Suite|",
                              L"Program|Shared Tools|",
                          }));
  EXPECT_EQ(chart.vendor, L"Fabrikam, Inc.");

  // A module and a server without a folder lie in \Windows; a class
  // without a name shows its id. No version strings: no vendor.
  const FileUsers windows = FindFileUsers(image.Sources(), L"\\windows\\chart.dll");
  EXPECT_EQ(Lines(windows), (std::vector<std::wstring>{
                                L"Process|explorer.exe|Process Id: 20",
                                L"Class|{C2}|{C2} (InprocServer32)",
                            }));
  EXPECT_EQ(windows.vendor, L"");

  // A file that nobody uses gives an empty list, and so does a search without sources on the next
  // line.
  EXPECT_TRUE(FindFileUsers(image.Sources(), L"\\Windows\\none.dll").users.empty());
  EXPECT_TRUE(FindFileUsers({}, L"\\Program Files\\Chart\\chart.dll").users.empty());
}

// Quotes mark where the file name ends, so the value with "-x" inside its quotes names another
// file. Without quotes, arguments may follow after a blank, yet the blank in "Program Files" must
// not end the name. The name has to match in full: neither "a.dl" nor "a.dllx" fits "a.dll". An
// empty value names nothing, even when the path is empty too.
TEST(FileUsersTest, ServerValuesNameTheirFile) {
  struct Case {
    const wchar_t* value;
    const wchar_t* path;
    bool names;
  };
  const Case cases[] = {
      {L"\\Windows\\a.dll", L"\\WINDOWS\\A.DLL", true},
      {L"a.dll", L"\\Windows\\a.dll", true},
      {L"\"\\Program Files\\A\\a.exe\" -Embedding", L"\\Program Files\\A\\a.exe", true},
      {L"\\Program Files\\A\\a.exe /Automation", L"\\Program Files\\A\\a.exe", true},
      {L"a.exe -Embedding", L"\\Windows\\a.exe", true},
      {L"\\Windows\\a.dll", L"\\Windows\\a.dl", false},
      {L"\\Windows\\a.dllx", L"\\Windows\\a.dll", false},
      {L"\"\\Windows\\a.exe -x\"", L"\\Windows\\a.exe", false},
      {L"", L"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ServerValueNames(c.value, c.path), c.names)
        << ce::WideToUtf8(c.value) << " / " << ce::WideToUtf8(c.path);
}

}  // namespace
}  // namespace korvane
