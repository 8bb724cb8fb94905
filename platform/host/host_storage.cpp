/*
 * Lists the mounted volumes of removable disks as flash cards. Each search reads the mount table
 * afresh, keeps mounts whose source sits on a removable disk, turns their folders into device
 * paths and asks the file system about them. The proc, sys and root folders come from the options.
 */
#include "platform/host/host_storage.h"

#include "platform/file_attributes.h"
#include "platform/host/host_read.h"

namespace ce {
namespace {

// The disk a block device belongs to: itself, or the disk whose folder in
// /sys/block holds it as a partition.
std::optional<std::filesystem::path> DiskFolder(const HostOptions& options,
                                                const std::string& name) {
  // A disk has its own folder here, while a partition lies inside its disk's: "sdb1" is found as
  // sdb/sdb1/partition and gives the folder of sdb.
  const auto block = options.sys / "block";
  std::error_code ec;
  if (std::filesystem::exists(block / name, ec)) return block / name;
  for (const auto& disk : HostFolderNames(block))
    if (std::filesystem::exists(block / disk / name / "partition", ec)) return block / disk;
  return std::nullopt;
}

}  // namespace

std::vector<HostMount> ParseMounts(std::string_view text) {
  std::vector<HostMount> mounts;
  for (const std::string_view line : Lines(text)) {
    // Fields are split before unescaping; the other way round, a space in a folder name would
    // split it.
    const auto f = Fields(line);
    if (f.size() >= 3)
      mounts.push_back(
          HostMount{UnescapeMountField(f[0]), UnescapeMountField(f[1]), std::string(f[2])});
  }
  return mounts;
}

bool IsRemovableSource(const HostOptions& options, const std::string& source) {
  // Only a node right in /dev names a disk of /sys/block.
  if (!source.starts_with("/dev/")) return false;
  const std::string name = source.substr(5);
  // The name is joined to a path below, so one with a slash or ".." would lead out of the disk's
  // folder.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return false;
  const auto disk = DiskFolder(options, name);
  if (!disk) return false;
  if (ReadHostNumber(*disk / "removable").value_or(0) == 1) return true;
  // Many USB sticks and card readers say 0; the bus they hang off tells.
  std::error_code ec;
  // "device" is a link; its resolved path shows the buses the disk hangs off. A failure counts as
  // not removable.
  const auto device = std::filesystem::canonical(*disk / "device", ec);
  return !ec && device.string().find("/usb") != std::string::npos;
}

std::vector<HostMount> RemovableMounts(const HostOptions& options) {
  std::vector<HostMount> out;
  const auto text = ReadHostText(options.proc / "mounts", 4u << 20).value_or("");
  for (auto& m : ParseMounts(text))
    if (IsRemovableSource(options, m.source)) out.push_back(std::move(m));
  return out;
}

// host_fs_ is a reference, so the file system must outlive this object.
HostStorageCards::HostStorageCards(FileSystem& fs, FaultTable& faults, HostOptions options)
    : StorageCards({}, fs, faults), host_fs_(fs), options_(std::move(options)) {}

FlashCardFind HostStorageCards::FindFirstFlashCard(WIN32_FIND_DATA& data) {
  std::vector<WIN32_FIND_DATA> found;
  for (const auto& mount : RemovableMounts(options_)) {
    const auto device = DevicePathOf(options_.root, mount.folder);
    // A mount outside the root has no device path, and the root itself is no card.
    if (!device || *device == L"\\") continue;
    auto info = host_fs_.GetFileData(*device);
    if (!info || !info->IsDirectory()) continue;
    // Windows CE marks a storage card by the temporary attribute on a folder.
    info->dwFileAttributes |= FILE_ATTRIBUTE_TEMPORARY;
    info->cFileName = device->substr(1);
    found.push_back(std::move(*info));
  }
  if (found.empty()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return {};
  }
  // Copied before the list is moved; the find receives the first card too.
  data = found.front();
  return FlashCardFind(std::move(found));
}

}  // namespace ce
