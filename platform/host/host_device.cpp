// The host device: DeviceImage's services built from platform/host/.
#include <unistd.h>

#include "platform/device_image.h"
#include "platform/host/host_actions.h"
#include "platform/host/host_files.h"
#include "platform/host/host_kernel.h"
#include "platform/host/host_network.h"
#include "platform/host/host_options.h"
#include "platform/host/host_storage.h"
#include "platform/host/host_system.h"
#include "platform/text.h"

namespace ce {
namespace {

// The device name the reports carry (HKLM\Ident "Name"): the machine's host name.
void NameAfterHost(Registry& registry) {
  char name[256] = {};
  // The size less one leaves the zero-filled last byte as terminator when the name is cut. On
  // failure or an empty name the Name value is simply not written.
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return;
  RegKey key;
  if (registry.CreateKey(RootKey::LocalMachine, L"Ident", key) == ERROR_SUCCESS)
    registry.SetString(key, L"Name", Utf8ToWide(name));
}

}  // namespace

std::unique_ptr<DeviceImage> DeviceImage::OpenHost(const HostOptions& options) {
  std::unique_ptr<DeviceImage> image(new DeviceImage());
  // The file system keeps a bare reference to this policy, so the image must hold the shared
  // pointer as long as it holds fs_.
  auto actions = std::make_shared<HostActionPolicy>(options.allow_actions);
  auto fs = std::make_unique<HostRootFileSystem>(options, *actions);
  // A root that does not open yields null, so callers have to test the result.
  if (!fs->IsOpen()) return nullptr;
  const DeviceDescription desc = HostDescription(options);
  image->host_actions_ = actions;
  image->dir_ = options.root;
  image->registry_ = std::make_unique<Registry>();
  NameAfterHost(*image->registry_);
  // fs is empty after this move; the services below therefore take *image->fs_, which must be set
  // before shell_ and cards_.
  image->fs_ = std::move(fs);
  image->shell_ = std::make_unique<Shell>(*image->fs_, desc.special_folders);
  image->kernel_ = std::make_unique<HostKernel>(desc, image->faults_, options, *actions);
  image->network_ = std::make_unique<HostNetwork>(image->kernel_->Clock(), image->faults_,
                                                  *image->registry_, options);
  image->databases_ = std::make_unique<DatabaseStore>(desc.databases, image->faults_);
  image->cards_ = std::make_unique<HostStorageCards>(*image->fs_, image->faults_, options);
  image->library_ = std::make_unique<DeviceLibrary>(desc.device_library, image->faults_);
  image->notifications_ = std::make_unique<DeviceNotifications>();
  return image;
}

// An image without a policy counts as not allowed.
bool DeviceImage::HostActionsAllowed() const { return host_actions_ && host_actions_->Allowed(); }

}  // namespace ce
