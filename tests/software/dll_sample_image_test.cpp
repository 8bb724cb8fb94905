// The DLL list of the generated sample handheld: every library on it, with
// the version strings the platform's own parser finds in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "modules/software/dll_scan.h"
#include "platform/device_image.h"
#include "platform/pe_image.h"
#include "platform/text.h"
#include "platform/version_info.h"
#include "sample/sample_image.h"
#include "software_fixture.h"

namespace korvane::test {
namespace {

// Whether VarFileInfo comes before StringFileInfo in the file: raw readers
// then see no strings, by design.
bool VarFileInfoFirst(const std::vector<std::uint8_t>& bytes) {
  // Looks for the name as UTF-16LE bytes anywhere in the file, without parsing it. A name that is
  // missing gives end(), so a file without VarFileInfo compares as false.
  auto find = [&](const wchar_t* text) {
    const auto needle = ce::WideToUtf16Le(text, false);
    return std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
  };
  return find(L"VarFileInfo") < find(L"StringFileInfo");
}

TEST(DllSampleImageTest, ListsEveryLibraryWithItsVersionStrings) {
  TempImage temp;
  const auto dir = temp.Dir() / "sample";
  std::string error;
  ASSERT_TRUE(kvgen::WriteSampleImage(dir, {}, &error)) << error;
  ce::ParseError parseError;
  auto image = ce::DeviceImage::Open(dir, &parseError);
  ASSERT_TRUE(image) << parseError.ToString();
  ce::FileSystem& fs = image->GetFileSystem();

  // Builds the expected set from the host's own directory walk, independently of the scan. Each
  // host path is turned into a device path: fs/Windows/a.dll becomes \Windows\a.dll.
  std::set<std::wstring> onDisk;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "fs")) {
    if (!entry.is_regular_file()) continue;
    const std::wstring name = ce::Utf8ToWide(entry.path().filename().string());
    // The name must be longer than the extension, so a file called just ".dll" is not expected in
    // the list.
    if (name.size() > 4 && ce::EqualsNoCase(name.substr(name.size() - 4), L".dll")) {
      std::wstring device = ce::Utf8ToWide(entry.path().lexically_relative(dir / "fs").string());
      std::replace(device.begin(), device.end(), L'/', L'\\');
      onDisk.insert(L"\\" + device);
    }
  }
  // Guards against an empty or nearly empty sample, with which the comparisons below would pass
  // without testing much.
  ASSERT_GT(onDisk.size(), 20u);

  DllList list;
  SetUpDllColumns(list.model, L"01234567890");
  CollectDlls(list, &fs, false);
  std::set<std::wstring> listed;
  int withVersion = 0;
  for (std::size_t r = 0; r < list.model.RowCount(); ++r) {
    const DllRecord& record = *list.model.RecordAt(r);
    const std::wstring path = list.inventory->FullPath(record);
    listed.insert(path);
    const auto bytes = fs.ReadFile(path, 1 << 24);
    ASSERT_TRUE(bytes);
    // The first non-empty value for each key wins, across the version resources and their string
    // tables in the order the parser returns them.
    std::wstring description, vendor, version;
    if (auto pe = ce::PeImage::Parse(*bytes)) {
      for (const auto& v : ce::ReadVersionResources(*pe))
        for (const auto& table : v.string_tables)
          for (const auto& [key, value] : table.strings) {
            if (key == L"FileDescription" && description.empty()) description = value;
            if (key == L"CompanyName" && vendor.empty()) vendor = value;
            if (key == L"FileVersion" && version.empty()) version = value;
          }
    }
    SCOPED_TRACE(ce::WideToUtf8(path));
    // For these files an empty description is the right answer, so they are checked for that alone
    // and not counted in withVersion.
    if (!description.empty() && VarFileInfoFirst(*bytes)) {
      EXPECT_EQ(list.inventory->Description(record), L"");
      continue;
    }
    EXPECT_EQ(list.inventory->Description(record), description);
    EXPECT_EQ(list.inventory->Vendor(record), vendor);
    EXPECT_EQ(list.inventory->Version(record), version);
    if (!version.empty()) ++withVersion;
  }
  EXPECT_EQ(listed, onDisk);
  EXPECT_GT(withVersion, 20);

  // A host link from \\Windows back to itself lists nothing twice.
  const std::size_t rows = list.model.RowCount();
  // The target "." is relative to the folder that holds the link, so it names Windows itself.
  std::filesystem::create_directory_symlink(".", dir / "fs" / "Windows" / "loop");
  CountingFileSystem counted(fs, 1000);
  // Collecting again into the same list must replace the old rows as well as ignore the link;
  // otherwise the count would grow.
  CollectDlls(list, &counted, false);
  EXPECT_EQ(list.model.RowCount(), rows);
  // This number is tied to the generated sample and has to change when a library is added to it or
  // removed.
  EXPECT_EQ(rows, 63u);
}

}  // namespace
}  // namespace korvane::test
