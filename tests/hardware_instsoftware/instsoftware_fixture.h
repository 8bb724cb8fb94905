// A device image in a temporary folder for the Installed Software tests:
// files and uninstall logs written by the test, the programs' keys under
// Software\Apps, and a message sink that keeps the boxes shown.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/message_box.h"
#include "platform/filesystem.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "temp_dir.h"

namespace korvane::test {

struct ShownBox {
  std::wstring caption, text;
  unsigned type = 0;
};

// Installed while alive; answers every box with `answer`.
class KeptBoxes : public MessageBoxSink {
 public:
  explicit KeptBoxes(int answer = IDOK) : m_answer(answer) { SetMessageBoxSink(this); }
  ~KeptBoxes() override { SetMessageBoxSink(nullptr); }
  KeptBoxes(const KeptBoxes&) = delete;
  KeptBoxes& operator=(const KeptBoxes&) = delete;
  int Show(const std::wstring& text, const std::wstring& caption, unsigned type) override {
    shown.push_back({caption, text, type});
    return m_answer;
  }
  std::vector<ShownBox> shown;

 private:
  int m_answer;
};

class AppsImage {
 public:
  AppsImage() { std::filesystem::create_directories(m_dir / "fs" / "Windows"); }
  ~AppsImage() { m_fs.reset(); }  // before its folder goes
  AppsImage(const AppsImage&) = delete;
  AppsImage& operator=(const AppsImage&) = delete;

  const std::filesystem::path& Dir() const { return m_dir; }

  // Bytes at a device path ("\Windows\a.unload"), folders made on the way.
  void Write(const std::wstring& path, const std::string& bytes) {
    const std::filesystem::path host = HostOf(path);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
  }
  void Write(const std::wstring& path, std::size_t size) { Write(path, std::string(size, 'x')); }
  void MakeFolder(const std::wstring& path) { std::filesystem::create_directories(HostOf(path)); }
  // A log's text as the installer writes it: UTF-16LE, no byte-order mark.
  void WriteLog(const std::wstring& program, const std::wstring& text) {
    const auto bytes = ce::WideToUtf16Le(text, false);
    Write(L"\\Windows\\" + program + L".unload", std::string(bytes.begin(), bytes.end()));
  }
  // A program's key; `finished` gives it "InstlDirCnt".
  void AddProgram(const std::wstring& name, bool finished = true) {
    ce::RegKey key;
    m_registry.CreateKey(ce::RootKey::LocalMachine, L"Software\\Apps\\" + name, key);
    m_registry.SetDword(key, L"Instl", 1);
    if (finished) m_registry.SetDword(key, L"InstlDirCnt", 1);
  }

  ce::Registry& Registry() { return m_registry; }
  ce::HostFileSystem& Fs() {
    if (!m_fs) m_fs = std::make_unique<ce::HostFileSystem>(m_dir / "fs");
    return *m_fs;
  }

  // registry.reg (with the device name) and an empty device.json, so the
  // folder opens as a device image.
  void WriteImageFiles(const std::string& deviceName) {
    ce::RegKey ident;
    m_registry.CreateKey(ce::RootKey::LocalMachine, L"Ident", ident);
    m_registry.SetString(ident, L"Name", ce::Utf8ToWide(deviceName));
    m_registry.SaveAs(m_dir / "registry.reg");
    std::ofstream(m_dir / "device.json") << "{}";
  }

 private:
  std::filesystem::path HostOf(const std::wstring& path) const {
    std::filesystem::path host = m_dir / "fs";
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

  kvtest::TempDir m_temp{"korvane-instsoftware"};
  std::filesystem::path m_dir = m_temp.Path();
  ce::Registry m_registry;
  std::unique_ptr<ce::HostFileSystem> m_fs;
};

}  // namespace korvane::test
