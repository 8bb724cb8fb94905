// The device image the suite runs on, made current for the whole program:
// its registry (settings), shell (open requests), kernel (memory) and the
// device-change notifications.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace ce {
class DeviceImage;
struct HostOptions;
class Registry;
class Shell;
}  // namespace ce

namespace korvane {

class SuiteDevice {
 public:
  // Loading fails with a message naming the file and line or JSON path.
  static std::unique_ptr<SuiteDevice> Open(const std::filesystem::path& dir, std::string* error);
  // The running machine (read-only unless `allowActions`), named by its
  // host name.
  static std::unique_ptr<SuiteDevice> OpenHost(bool allowActions, std::string* error);
  // The same, reading the machine's facts where `options` says.
  static std::unique_ptr<SuiteDevice> OpenHost(const ce::HostOptions& options, std::string* error);
  ~SuiteDevice();
  ce::DeviceImage& Image() { return *m_image; }
  ce::Registry& Registry();
  ce::Shell& Shell();
  // Makes this device the one the suite's windows use, and watches the
  // image for device changes.
  void Install();

 private:
  SuiteDevice() = default;
  std::unique_ptr<ce::DeviceImage> m_image;
};

// The platform side of the device-change listener: the auto-reset event
// "OvrinEvent1" and the notification that has the system signal it.
class DeviceChangeEvent {
 public:
  // nullptr when the event cannot be made; the listener then never fires.
  static std::unique_ptr<DeviceChangeEvent> Register();
  ~DeviceChangeEvent();
  // False when the wait fails.
  bool Wait();
  void Wake();
  bool IsRegistered() const;
  // Removes the notification registration (the frame's close).
  void Clear();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace korvane
