// A small device image in a temporary folder: files written by the test,
// ROM attributes through the attribute table, and PE libraries from the
// suite's writer.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/filesystem.h"
#include "platform/text.h"
#include "sample/pe_writer.h"
#include "temp_dir.h"

namespace korvane::test {

class TempImage {
 public:
  TempImage() { std::filesystem::create_directories(Root()); }
  TempImage(const TempImage&) = delete;
  TempImage& operator=(const TempImage&) = delete;

  std::filesystem::path Dir() const { return m_dir.Path(); }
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
  // A host link at device path `path` to `target` (relative to the link).
  void Link(const std::wstring& path, const std::string& target) {
    std::filesystem::create_directory_symlink(target, HostOf(path));
  }
  // Removes the file or link at device path `path`.
  void Remove(const std::wstring& path) { std::filesystem::remove(HostOf(path)); }
  // A FIFO at device path `path`; returns its host path.
  std::filesystem::path MakeFifo(const std::wstring& path) {
    std::filesystem::path host = HostOf(path);
    std::filesystem::create_directories(host.parent_path());
    EXPECT_EQ(::mkfifo(host.c_str(), 0644), 0);
    return host;
  }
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

  kvtest::TempDir m_dir{"korvane-software"};
  ce::FileOverrideTable m_overrides;
  std::unique_ptr<ce::HostFileSystem> m_fs;
};

// Forwards to another file system and counts the calls that look a path
// up. After `listingBudget` listings every further FindFirstFile fails, so
// a walk that would never end stops, and the count shows it.
class CountingFileSystem : public ce::FileSystem {
 public:
  explicit CountingFileSystem(ce::FileSystem& inner, std::size_t listingBudget = 10000)
      : m_inner(inner), m_budget(listingBudget) {}

  std::size_t listings = 0, opens = 0, rangeReads = 0, fileReads = 0;

  ce::FindHandle FindFirstFile(std::wstring_view pattern, ce::WIN32_FIND_DATA& first) override {
    if (++listings > m_budget) {
      ce::SetLastError(ce::ERROR_NOT_ENOUGH_MEMORY);
      return {};
    }
    return m_inner.FindFirstFile(pattern, first);
  }
  ce::DWORD GetFileAttributes(std::wstring_view path) override {
    return m_inner.GetFileAttributes(path);
  }
  std::optional<ce::WIN32_FIND_DATA> GetFileData(std::wstring_view path) override {
    return m_inner.GetFileData(path);
  }
  std::optional<std::uint64_t> GetFileSize(std::wstring_view path) override {
    return m_inner.GetFileSize(path);
  }
  std::unique_ptr<ce::FileReader> OpenForReading(std::wstring_view path) override {
    ++opens;
    return m_inner.OpenForReading(path);
  }
  std::optional<std::vector<std::uint8_t>> ReadFile(std::wstring_view path,
                                                    std::uint64_t max_bytes) override {
    ++fileReads;
    return m_inner.ReadFile(path, max_bytes);
  }
  std::optional<std::vector<std::uint8_t>> ReadRange(std::wstring_view path, std::uint64_t offset,
                                                     std::size_t length) override {
    ++rangeReads;
    return m_inner.ReadRange(path, offset, length);
  }
  bool WriteFile(std::wstring_view path, std::span<const std::uint8_t> data) override {
    return m_inner.WriteFile(path, data);
  }
  bool DeleteFile(std::wstring_view path) override { return m_inner.DeleteFile(path); }
  bool CreateDirectory(std::wstring_view path) override { return m_inner.CreateDirectory(path); }
  bool RemoveDirectory(std::wstring_view path) override { return m_inner.RemoveDirectory(path); }
  std::optional<ce::DiskFreeSpace> GetDiskFreeSpaceEx(std::wstring_view path) override {
    return m_inner.GetDiskFreeSpaceEx(path);
  }
  std::optional<std::filesystem::path> HostPath(std::wstring_view path) override {
    return m_inner.HostPath(path);
  }

 private:
  ce::FileSystem& m_inner;
  std::size_t m_budget;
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
