// The machine's mounted removable volumes as storage cards: a mount of
// /proc/mounts whose disk /sys/block marks removable (or that hangs off a
// USB bus). A card's name is its mount folder below the root
// ("media\ann\STICK"), so "\" + name is its device path, and its space
// comes from the file system's statvfs, 64-bit.
#pragma once

#include <string>
#include <vector>

#include "platform/host/host_options.h"
#include "platform/storage_card.h"

namespace ce {

struct HostMount {
  std::string source;  // "/dev/sdb1"
  std::string folder;  // "/media/ann/STICK"
  std::string type;
};
// /proc/mounts text, its escapes ("\040") undone.
std::vector<HostMount> ParseMounts(std::string_view text);
// Whether the block device `source` names sits on a removable disk.
bool IsRemovableSource(const HostOptions& options, const std::string& source);
// The removable mounts, in mount order.
std::vector<HostMount> RemovableMounts(const HostOptions& options);

class HostStorageCards : public StorageCards {
 public:
  HostStorageCards(FileSystem& fs, FaultTable& faults, HostOptions options);
  FlashCardFind FindFirstFlashCard(WIN32_FIND_DATA& data) override;

 private:
  FileSystem& host_fs_;
  HostOptions options_;
};

}  // namespace ce
