#include "shell/suite_device.h"

#include "framework/suite_services.h"
#include "platform/filesystem.h"
#include "platform/registry.h"
#include "platform/shell.h"

namespace korvane {

std::unique_ptr<SuiteDevice> SuiteDevice::Open(const std::filesystem::path& dir,
                                               std::string* error) {
  std::unique_ptr<SuiteDevice> device(new SuiteDevice);
  device->m_dir = dir;
  ce::ParseError parseError;
  device->m_registry = ce::Registry::Load(dir / "registry.reg", &parseError);
  if (!device->m_registry) {
    *error = parseError.ToString();
    return nullptr;
  }
  device->m_fs = std::make_unique<ce::HostFileSystem>(dir / "fs");
  if (!device->m_fs->IsOpen()) {
    *error = (dir / "fs").string() + ": not a device folder";
    return nullptr;
  }
  device->m_shell = std::make_unique<ce::Shell>(*device->m_fs);
  return device;
}

SuiteDevice::~SuiteDevice() {
  if (SuiteRegistry() == m_registry.get()) SetSuiteRegistry(nullptr);
  if (SuiteShell() == m_shell.get()) SetSuiteShell(nullptr);
}

void SuiteDevice::Install() {
  SetSuiteRegistry(m_registry.get());
  SetSuiteShell(m_shell.get());
}

}  // namespace korvane
