// A device image in a temporary folder for the Task Manager's tests: the
// processes of a device.json written by the test and the files their
// executables and icons need.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/device_image.h"
#include "platform/kernel.h"
#include "temp_dir.h"

namespace korvane::test {

class TaskImage {
 public:
  // `files` are device paths below fs/ ("Windows/device.exe").
  TaskImage(const std::string& deviceJson, const std::vector<std::string>& files,
            const std::string& deviceName = "Pocket_PC") {
    std::filesystem::create_directories(m_dir / "fs");
    for (const std::string& file : files) {
      const auto host = m_dir / "fs" / file;
      std::filesystem::create_directories(host.parent_path());
      std::ofstream(host) << "MZ";
    }
    std::ofstream(m_dir / "registry.reg")
        << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Ident]\r\n\"Name\"=\""
        << deviceName << "\"\r\n";
    std::ofstream(m_dir / "device.json") << deviceJson;
    ce::ParseError error;
    m_image = ce::DeviceImage::Open(m_dir, &error);
    m_error = error.ToString();
  }
  ~TaskImage() { m_image.reset(); }  // before its folder goes
  TaskImage(const TaskImage&) = delete;
  TaskImage& operator=(const TaskImage&) = delete;

  bool IsOpen() const { return m_image != nullptr; }
  const std::string& Error() const { return m_error; }
  ce::DeviceImage& Image() { return *m_image; }
  ce::Kernel& Kernel() { return m_image->GetKernel(); }

  // Whether the process is in a fresh snapshot.
  bool IsRunning(ce::DWORD processId) {
    auto snapshot = Kernel().CreateToolhelp32Snapshot(ce::TH32CS_SNAPPROCESS, 0);
    ce::PROCESSENTRY32 entry;
    for (bool more = snapshot.Process32First(entry); more; more = snapshot.Process32Next(entry))
      if (entry.th32ProcessID == processId) return true;
    return false;
  }

 private:
  kvtest::TempDir m_temp{"korvane-taskman"};
  std::filesystem::path m_dir = m_temp.Path();
  std::unique_ptr<ce::DeviceImage> m_image;
  std::string m_error;
};

}  // namespace korvane::test
