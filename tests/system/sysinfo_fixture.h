// A small device for the System Information tests: a description and a
// registry made in code, files written under a temporary fs/ folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "modules/system/sysinfo_collect.h"
#include "platform/device_image.h"
#include "platform/text.h"
#include "temp_dir.h"

namespace korvane::test {

class SysInfoDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(m_dir / "fs");
    m_registry = std::make_unique<ce::Registry>();
  }
  void TearDown() override { m_image.reset(); }

  // The image over what the test set up so far; made once.
  ce::DeviceImage& Image() {
    if (!m_image) m_image = ce::DeviceImage::Assemble(m_dir / "fs", m_desc, std::move(m_registry));
    return *m_image;
  }
  ce::Registry& Registry() { return m_image ? m_image->GetRegistry() : *m_registry; }
  SysInfoSource Source() { return SysInfoSourceOf(&Image()); }

  ce::RegKey Key(ce::RootKey root, const std::wstring& path) {
    ce::RegKey key;
    EXPECT_EQ(Registry().CreateKey(root, path, key), ce::ERROR_SUCCESS);
    return key;
  }
  void SetText(ce::RootKey root, const std::wstring& path, const std::wstring& name,
               const std::wstring& text) {
    Registry().SetString(Key(root, path), name, text);
  }
  // A file under fs/ at device path `path`.
  void Write(const std::wstring& path, const std::string& content) {
    std::string relative = ce::WideToUtf8(path);
    for (char& c : relative)
      if (c == '\\') c = '/';
    const auto host = m_dir / "fs" / relative.substr(1);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << content;
  }
  // "<count>#<target>" as the shell writes shortcuts.
  static std::string Shortcut(const std::string& target) {
    return std::to_string(target.size()) + "#" + target;
  }
  void InstallLibrary(const ce::LibraryFunctionMap& functions) {
    m_desc.device_library = functions;
  }
  static ce::LibraryFunctionDesc Text(const std::wstring& text) {
    ce::LibraryFunctionDesc f;
    f.is_text = true;
    f.text = text;
    return f;
  }
  static ce::LibraryFunctionDesc Number(ce::DWORD number) {
    ce::LibraryFunctionDesc f;
    f.number = number;
    return f;
  }
  static ce::LibraryFunctionDesc Failing(bool isText) {
    ce::LibraryFunctionDesc f;
    f.is_text = isText;
    f.fails = true;
    return f;
  }

  kvtest::TempDir m_temp{"korvane-sysinfo"};
  std::filesystem::path m_dir = m_temp.Path();
  ce::DeviceDescription m_desc;

 private:
  std::unique_ptr<ce::Registry> m_registry;
  std::unique_ptr<ce::DeviceImage> m_image;
};

using Names = std::vector<std::wstring>;

inline Names NamesOf(const SysInfoRows& rows) {
  Names names;
  for (const auto& item : rows.items) names.push_back(item.name);
  return names;
}

// The value of the row named `name`, or "<none>".
inline std::wstring ValueOf(const SysInfoRows& rows, const std::wstring& name) {
  for (const auto& item : rows.items)
    if (item.name == name) return item.value;
  return L"<none>";
}

}  // namespace korvane::test
