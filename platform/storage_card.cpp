/*
 * Lists the storage cards an image describes as a first/next search. FindFirstFlashCard keeps the
 * configured cards whose folders exist and stores them in the search object, so FindNextFlashCard
 * walks that fixed list and does not notice cards that come or go later. The mutex guards only the
 * list of configured cards.
 */
#include "platform/storage_card.h"

#include "platform/file_attributes.h"

namespace ce {

StorageCards::StorageCards(std::vector<StorageCardDesc> cards, FileSystem& fs, FaultTable& faults)
    : cards_(std::move(cards)), fs_(fs), faults_(faults) {}

void StorageCards::Update(std::vector<StorageCardDesc> cards) {
  std::lock_guard lock(mutex_);
  cards_ = std::move(cards);
}

FlashCardFind StorageCards::FindFirstFlashCard(WIN32_FIND_DATA& data) {
  if (auto e = faults_.Check("FindFirstFlashCard")) {
    SetLastError(*e);
    return {};
  }
  std::vector<WIN32_FIND_DATA> found;
  // Folders() returns a copy, so the lock is not held during the file system lookups.
  for (const auto& folder : Folders()) {
    // A card is inserted while its folder is there.
    auto info = fs_.GetFileData(L"\\" + folder);
    if (!info || !info->IsDirectory()) continue;
    info->dwFileAttributes |= FILE_ATTRIBUTE_TEMPORARY;
    found.push_back(*info);
  }
  if (found.empty()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return {};
  }
  data = found.front();
  return FlashCardFind(std::move(found));
}

bool StorageCards::FindNextFlashCard(FlashCardFind& find, WIN32_FIND_DATA& data) {
  if (!find.valid_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (auto e = faults_.CheckStep("FindNextFlashCard", find.next_)) {
    SetLastError(*e);
    return false;
  }
  if (find.next_ >= find.cards_.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return false;
  }
  // The index moves on only after success, so a step that failed through the fault table can be
  // tried again.
  data = find.cards_[find.next_++];
  return true;
}

std::vector<VolumeSpace> StorageCards::Volumes() const {
  std::lock_guard lock(mutex_);
  std::vector<VolumeSpace> out;
  for (const auto& c : cards_) {
    out.push_back(VolumeSpace{L"\\" + c.folder, DiskFreeSpace{c.free, c.total, c.free}});
  }
  return out;
}

std::vector<std::wstring> StorageCards::Folders() const {
  std::lock_guard lock(mutex_);
  std::vector<std::wstring> out;
  for (const auto& c : cards_) out.push_back(c.folder);
  return out;
}

}  // namespace ce
