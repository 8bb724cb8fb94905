// A small device image in a temporary folder: files written by the test,
// ROM attributes through the attribute table, and PE libraries from the
// suite's writer.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/filesystem.h"
#include "platform/text.h"
#include "sample/pe_writer.h"

namespace korvane::test {

class TempImage {
 public:
  TempImage() {
    char pattern[] = "/tmp/korvane-software-XXXXXX";
    if (::mkdtemp(pattern)) m_dir = pattern;
    std::filesystem::create_directories(Root());
  }
  ~TempImage() {
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
  }
  TempImage(const TempImage&) = delete;
  TempImage& operator=(const TempImage&) = delete;

  std::filesystem::path Dir() const { return m_dir; }
  std::filesystem::path Root() const { return m_dir / "fs"; }

  // Writes `bytes` at device path `path` ("\Windows\a.dll").
  void Write(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path host = HostOf(path);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream out(host, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  void Write(const std::wstring& path, std::size_t size) {
    Write(path, std::vector<std::uint8_t>(size, 'x'));
  }
  void MakeFolder(const std::wstring& path) { std::filesystem::create_directories(HostOf(path)); }
  // Marks a path with attributes in the image's table.
  void SetAttributes(const std::wstring& path, ce::DWORD attributes) {
    m_overrides[path].attributes = attributes;
  }

  // The file system over the image as it is now (attribute table included).
  ce::HostFileSystem& Fs() {
    m_fs = std::make_unique<ce::HostFileSystem>(Root(), m_overrides);
    return *m_fs;
  }

 private:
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

  std::filesystem::path m_dir;
  ce::FileOverrideTable m_overrides;
  std::unique_ptr<ce::HostFileSystem> m_fs;
};

// A version resource with one string table of `strings`.
inline kvgen::VersionResource VersionWith(std::vector<kvgen::VersionString> strings) {
  kvgen::VersionResource v;
  kvgen::VersionStringTable table;
  table.strings = std::move(strings);
  v.string_tables.push_back(std::move(table));
  return v;
}

inline std::vector<std::uint8_t> LibraryWith(std::vector<kvgen::VersionString> strings) {
  kvgen::PeRecipe recipe;
  recipe.versions.push_back(VersionWith(std::move(strings)));
  return kvgen::BuildPe(recipe);
}

}  // namespace korvane::test
