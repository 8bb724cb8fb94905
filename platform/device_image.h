// A device image on disk (registry.reg, device.json, fs/) opened as one
// handheld: it owns the registry, the file system, the shell and every
// kernel-side service, and tells registered listeners when the image
// changes on disk.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/database.h"
#include "platform/device_json.h"
#include "platform/device_library.h"
#include "platform/filesystem.h"
#include "platform/kernel.h"
#include "platform/locale.h"
#include "platform/network.h"
#include "platform/parse_error.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/storage_card.h"
#include "platform/sync.h"

namespace ce {

struct HostOptions;
class HostActionPolicy;

class DeviceImage {
 public:
  // Opens the image in `dir`. registry.reg, device.json and fs/ must be
  // inside `dir` (a link among them may not lead out), the two files regular
  // files within kMaxImageFileBytes. On failure returns nullptr and fills
  // *error with the first problem (file and line, or file and JSON path).
  // Nothing in the image is written.
  static std::unique_ptr<DeviceImage> Open(const std::filesystem::path& dir, ParseError* error);
  // The same, collecting every problem found in *errors.
  static std::unique_ptr<DeviceImage> Open(const std::filesystem::path& dir,
                                           std::vector<ParseError>* errors);
  // An image made in code, for tests of code that reads the current device:
  // the description as given, the file system over `fs_root`, and the
  // registry given (an empty one when null), kept in memory. Device changes
  // re-read nothing. nullptr when fs_root cannot be opened.
  static std::unique_ptr<DeviceImage> Assemble(const std::filesystem::path& fs_root,
                                               const DeviceDescription& desc,
                                               std::unique_ptr<Registry> registry = nullptr);
  // The running machine as a device (platform/host/): the same services
  // answered from /proc, /sys and the host's file system, an empty registry
  // in memory, read-only unless options.allow_actions. nullptr when the
  // root folder cannot be opened.
  static std::unique_ptr<DeviceImage> OpenHost(const HostOptions& options);
  // Checks an image without keeping it: every problem found, empty when good.
  static std::vector<ParseError> Check(const std::filesystem::path& dir);

  ~DeviceImage();
  DeviceImage(const DeviceImage&) = delete;
  DeviceImage& operator=(const DeviceImage&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }
  const std::filesystem::path& RegistryFile() const { return registry_file_; }

  Registry& GetRegistry() { return *registry_; }
  HostFileSystem& GetFileSystem() { return *fs_; }
  Shell& GetShell() { return *shell_; }
  Kernel& GetKernel() { return *kernel_; }
  Network& GetNetwork() { return *network_; }
  DatabaseStore& GetDatabases() { return *databases_; }
  StorageCards& GetStorageCards() { return *cards_; }
  DeviceLibrary& GetDeviceLibrary() { return *library_; }
  DeviceNotifications& GetNotifications() { return *notifications_; }
  FaultTable& GetFaults() { return faults_; }
  const LocaleInfo& Locale() const { return kernel_->Locale(); }
  // Whether this is the host device rather than an image, and if so
  // whether it was opened to act on the machine.
  bool IsHost() const { return host_actions_ != nullptr; }
  bool HostActionsAllowed() const;

  // Watches device.json and the fs/ root; each change re-reads the power,
  // memory, store, card and file tables (a broken device.json is ignored
  // and the old facts stay) and signals the registered events. Returns
  // false when the watch could not be set up.
  bool StartWatching();
  void StopWatching() { notifications_->StopWatching(); }
  // A device change by hand (tests, demos): re-reads and signals as above.
  void SignalDeviceChange();

 private:
  DeviceImage() = default;
  void Build(std::unique_ptr<HostFileSystem> fs, DeviceDescription desc);
  void ReloadDescription();

  std::filesystem::path dir_;
  std::filesystem::path registry_file_;
  std::filesystem::path json_file_;
  FaultTable faults_;
  std::unique_ptr<Registry> registry_;
  std::unique_ptr<HostFileSystem> fs_;
  std::unique_ptr<Shell> shell_;
  std::unique_ptr<Kernel> kernel_;
  std::unique_ptr<Network> network_;
  std::unique_ptr<DatabaseStore> databases_;
  std::unique_ptr<StorageCards> cards_;
  std::unique_ptr<DeviceLibrary> library_;
  std::unique_ptr<DeviceNotifications> notifications_;
  std::mutex reload_mutex_;
  std::shared_ptr<HostActionPolicy> host_actions_;  // null for an image
};

}  // namespace ce
