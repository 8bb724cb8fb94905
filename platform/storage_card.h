// Storage-card enumeration (the platform library's first/next flash card):
// the cards of the image's `storage_cards` whose folders exist under fs/.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/device_json.h"
#include "platform/error.h"
#include "platform/filesystem.h"

namespace ce {

// A card search; the cards are taken when it is opened. Closes when
// destroyed (FindClose).
class FlashCardFind {
 public:
  FlashCardFind() = default;
  explicit FlashCardFind(std::vector<WIN32_FIND_DATA> cards)
      : cards_(std::move(cards)), valid_(true) {}
  bool IsValid() const { return valid_; }
  explicit operator bool() const { return valid_; }
  void Close() { valid_ = false; }

 private:
  friend class StorageCards;
  std::vector<WIN32_FIND_DATA> cards_;
  std::size_t next_ = 1;  // the first card came with FindFirstFlashCard
  bool valid_ = false;
};

class StorageCards {
 public:
  StorageCards(std::vector<StorageCardDesc> cards, FileSystem& fs, FaultTable& faults);
  // Virtual so the host device lists the machine's removable volumes.
  virtual ~StorageCards() = default;
  StorageCards(const StorageCards&) = delete;
  StorageCards& operator=(const StorageCards&) = delete;
  void Update(std::vector<StorageCardDesc> cards);

  // The first card's find data (a folder: directory and temporary
  // attributes, the folder's times, the name) and a handle for the rest;
  // an invalid handle with ERROR_NO_MORE_FILES when no card is inserted.
  virtual FlashCardFind FindFirstFlashCard(WIN32_FIND_DATA& data);
  // The next card; false with ERROR_NO_MORE_FILES at the end.
  bool FindNextFlashCard(FlashCardFind& find, WIN32_FIND_DATA& data);

  // The card volumes ("\Storage Card" with its space) for the file system's
  // volume table.
  std::vector<VolumeSpace> Volumes() const;
  // The card folder names the image lists (present or not).
  std::vector<std::wstring> Folders() const;

 private:
  mutable std::mutex mutex_;
  std::vector<StorageCardDesc> cards_;
  FileSystem& fs_;
  FaultTable& faults_;
};

}  // namespace ce
