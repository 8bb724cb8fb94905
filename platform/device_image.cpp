#include "platform/device_image.h"

#include <unistd.h>

#include <cstdint>
#include <future>
#include <system_error>

#include "platform/image_file.h"

namespace ce {

namespace {

std::vector<VolumeSpace> Volumes(const DeviceDescription& desc,
                                 const std::vector<VolumeSpace>& cards) {
  std::vector<VolumeSpace> out;
  if (desc.store) {
    out.push_back(VolumeSpace{L"\\", DiskFreeSpace{desc.store->free_size, desc.store->store_size,
                                                   desc.store->free_size}});
  }
  out.insert(out.end(), cards.begin(), cards.end());
  return out;
}

// Below this size a file is read sooner than a thread to read it beside
// the other starts and gets a processor of its own.
constexpr std::uintmax_t kThreadWorthyBytes = 128 << 10;

bool IsWorthAThread(const std::filesystem::path& file) {
  std::error_code ec;
  const std::uintmax_t bytes = std::filesystem::file_size(file, ec);
  return !ec && bytes >= kThreadWorthyBytes;
}

}  // namespace

std::unique_ptr<DeviceImage> DeviceImage::Open(const std::filesystem::path& dir,
                                               ParseError* error) {
  std::vector<ParseError> errors;
  auto image = Open(dir, &errors);
  if (!image && error) {
    *error = errors.empty() ? ParseError{dir.string(), 0, "", "cannot be opened"} : errors.front();
  }
  return image;
}

std::unique_ptr<DeviceImage> DeviceImage::Open(const std::filesystem::path& dir,
                                               std::vector<ParseError>* errors) {
  std::vector<ParseError> found;
  auto fail = [&](std::string file, std::string message) {
    found.push_back(ParseError{std::move(file), 0, "", std::move(message)});
  };
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    fail(dir.string(), "not a device image folder");
    if (errors) errors->insert(errors->end(), found.begin(), found.end());
    return nullptr;
  }

  std::unique_ptr<DeviceImage> image(new DeviceImage());
  image->dir_ = dir;
  image->registry_file_ = dir / "registry.reg";
  image->json_file_ = dir / "device.json";

  // Every part is read before anything is built, so all problems come out
  // together and a broken image is refused whole. The registry and
  // device.json share nothing, so large ones are read side by side.
  ParseError reg_error;
  const bool have_registry = std::filesystem::exists(image->registry_file_, ec);
  const bool have_json = std::filesystem::exists(image->json_file_, ec);
  const bool side_by_side = have_registry && have_json && IsWorthAThread(image->registry_file_) &&
                            IsWorthAThread(image->json_file_);
  std::future<std::unique_ptr<Registry>> registry;
  if (have_registry) {
    registry = std::async(
        side_by_side ? std::launch::async : std::launch::deferred,
        [&image, &reg_error] { return Registry::Load(image->registry_file_, &reg_error); });
  }
  std::optional<DeviceDescription> desc;
  std::vector<ParseError> json_errors;
  if (have_json) desc = LoadDeviceJson(image->json_file_, &json_errors);
  if (!have_registry) {
    fail(image->registry_file_.string(), "missing (every image has a registry)");
  } else {
    image->registry_ = registry.get();
    if (!image->registry_) found.push_back(reg_error);
  }
  if (!have_json) {
    fail(image->json_file_.string(), "missing (an empty object {} says nothing is available)");
  }
  found.insert(found.end(), json_errors.begin(), json_errors.end());
  const std::filesystem::path fs_root = dir / "fs";
  std::string fs_error;
  const int fs_fd = OpenImageFolder(dir, "fs", &fs_error);
  if (fs_fd < 0) {
    fail(fs_root.string(),
         std::filesystem::exists(fs_root, ec) ? fs_error : "missing: the device's root folder");
  }
  if (!found.empty() || !desc) {
    if (fs_fd >= 0) ::close(fs_fd);
    if (errors) errors->insert(errors->end(), found.begin(), found.end());
    return nullptr;
  }

  auto fs = std::make_unique<HostFileSystem>(fs_fd, fs_root, desc->files);
  image->Build(std::move(fs), std::move(*desc));
  return image;
}

std::unique_ptr<DeviceImage> DeviceImage::Assemble(const std::filesystem::path& fs_root,
                                                   const DeviceDescription& desc,
                                                   std::unique_ptr<Registry> registry) {
  std::unique_ptr<DeviceImage> image(new DeviceImage());
  image->dir_ = fs_root.parent_path();
  image->registry_ = registry ? std::move(registry) : std::make_unique<Registry>();
  auto fs = std::make_unique<HostFileSystem>(fs_root, desc.files);
  if (!fs->IsOpen()) return nullptr;
  image->Build(std::move(fs), desc);
  return image;
}

// The description is taken by value so that Open can move its process list
// into the kernel instead of copying it.
void DeviceImage::Build(std::unique_ptr<HostFileSystem> fs, DeviceDescription desc) {
  faults_.Replace(desc.faults);
  fs_ = std::move(fs);
  shell_ = std::make_unique<Shell>(*fs_, desc.special_folders);
  kernel_ = std::make_unique<Kernel>(desc, faults_, std::move(desc.processes));
  network_ = std::make_unique<Network>(desc.network, kernel_->Clock(), faults_);
  databases_ = std::make_unique<DatabaseStore>(desc.databases, faults_);
  cards_ = std::make_unique<StorageCards>(desc.storage_cards, *fs_, faults_);
  fs_->SetVolumes(Volumes(desc, cards_->Volumes()));
  library_ = std::make_unique<DeviceLibrary>(desc.device_library, faults_);
  notifications_ = std::make_unique<DeviceNotifications>();
  notifications_->SetChangeHook([this] { ReloadDescription(); });
}

std::vector<ParseError> DeviceImage::Check(const std::filesystem::path& dir) {
  std::vector<ParseError> errors;
  auto image = Open(dir, &errors);
  if (!image && errors.empty())
    errors.push_back(ParseError{dir.string(), 0, "", "cannot be opened"});
  return errors;
}

DeviceImage::~DeviceImage() {
  // The watcher calls back into the services; it stops before they go.
  if (notifications_) notifications_->StopWatching();
}

bool DeviceImage::StartWatching() {
  if (IsHost()) return false;  // the host's facts are read afresh on every query
  return notifications_->StartWatching(dir_, fs_->Root());
}

void DeviceImage::SignalDeviceChange() { notifications_->DeviceChanged(); }

void DeviceImage::ReloadDescription() {
  std::lock_guard lock(reload_mutex_);
  if (json_file_.empty()) return;  // assembled in code: nothing on disk to re-read
  std::vector<ParseError> errors;
  auto desc = LoadDeviceJson(json_file_, &errors);
  if (!desc) return;  // a half-written or broken file: keep what we had
  kernel_->Update(*desc);
  cards_->Update(desc->storage_cards);
  network_->Update(desc->network);
  fs_->SetOverrides(desc->files);
  fs_->SetVolumes(Volumes(*desc, cards_->Volumes()));
}

}  // namespace ce
