// A small device file system in a temporary folder for the Media Files
// tests: files and folders written by the test, ROM attributes through the
// image's attribute table, and host links.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "modules/hardware/mediafiles_scan.h"
#include "platform/filesystem.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "temp_dir.h"

namespace korvane::test {

class MediaImage {
 public:
  MediaImage() { std::filesystem::create_directories(Root()); }
  MediaImage(const MediaImage&) = delete;
  MediaImage& operator=(const MediaImage&) = delete;

  std::filesystem::path Root() const { return m_dir / "fs"; }

  // A file of `size` bytes at device path `path` ("\Pics\a.jpg").
  void File(const std::wstring& path, std::size_t size = 1) {
    const std::filesystem::path host = HostOf(path);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << std::string(size, 'x');
  }
  void Folder(const std::wstring& path) { std::filesystem::create_directories(HostOf(path)); }
  void Rom(const std::wstring& path, ce::DWORD bit = ce::FILE_ATTRIBUTE_INROM) {
    m_overrides[path].attributes = bit;
  }
  // A host link at `path` to `target` (relative to the link's folder).
  void Link(const std::wstring& path, const std::string& target) {
    std::filesystem::create_directory_symlink(target, HostOf(path));
  }
  std::filesystem::path HostOf(const std::wstring& path) const {
    std::filesystem::path host = Root();
    std::wstring part;
    for (wchar_t c : path + L"\\") {
      if (c != L'\\') {
        part += c;
        continue;
      }
      if (!part.empty()) host /= ce::WideToUtf8(part);
      part.clear();
    }
    return host;
  }

  // The file system as it is now, and the sources of a search over it with
  // the shell's file information.
  ce::HostFileSystem& Fs() {
    m_fs = std::make_unique<ce::HostFileSystem>(Root(), m_overrides);
    m_shell = std::make_unique<ce::Shell>(*m_fs);
    return *m_fs;
  }
  MediaSearchSources Sources() {
    MediaSearchSources src;
    src.fs = &Fs();
    ce::Shell* shell = m_shell.get();
    src.fileInfo = [shell](const std::wstring& path) { return shell->GetFileInfo(path); };
    return src;
  }

 private:
  kvtest::TempDir m_dir{"korvane-media"};
  ce::FileOverrideTable m_overrides;
  std::unique_ptr<ce::HostFileSystem> m_fs;
  std::unique_ptr<ce::Shell> m_shell;
};

// The full paths of the model's rows, in row order.
inline std::vector<std::wstring> RowPaths(const MediaFileSearch& search,
                                          const MediaRowModel& model) {
  std::vector<std::wstring> paths;
  for (std::size_t r = 0; r < model.RowCount(); ++r)
    paths.push_back(search.FullPath(*model.RecordAt(r)));
  return paths;
}

}  // namespace korvane::test
