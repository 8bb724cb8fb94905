// The storage cards of the Storage Card module: the platform's card
// enumeration, each card's space, the megabyte texts and the summary that
// adds the figures as shown, the comparators of the five columns and the
// report. No display needed: the page shows the model filled here, and its
// report (the page's Save and korvane-report alike) reads the same list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "framework/module_descriptor.h"
#include "framework/row_model.h"

namespace ce {
class DeviceImage;
class FileSystem;
class Registry;
class StorageCards;
}  // namespace ce

namespace korvane {

// The five fields, in table order.
enum StorageField : int {
  kCardName = 0,
  kCardTotal = 1,
  kCardFree = 2,
  kCardUsed = 3,
  kCardUsedPercent = 4,
};
inline constexpr const wchar_t* kStorageReportTitle = L"Storage Card";
inline constexpr const wchar_t* kStorageRowElement = L"row";

// One listed card. The sizes are the card's full 64-bit figures.
struct StorageCardInfo {
  std::wstring name;
  std::uint64_t total = 0;
  std::uint64_t free = 0;
  std::uint64_t used = 0;
  int usedPercent = 0;
};
using StorageRowModel = RecordRowModel<StorageCardInfo>;

// The summary texts under the list, "(n/a)" until the first refresh.
struct StorageSummary {
  std::wstring count = L"(n/a)";
  std::wstring total = L"(n/a)";
  std::wstring used = L"(n/a)";
  std::wstring free = L"(n/a)";
  int usedPercent = 0;
  std::wstring caption;  // the gauge's "%d%% used"
};

// What the page shows and the report writes.
struct StorageCardList : ModuleRecords {
  StorageRowModel model;
  StorageSummary summary;
};

// A card's figures from its space; a card without space is 0 % used.
StorageCardInfo MakeStorageCardInfo(std::wstring name, std::uint64_t total, std::uint64_t free);
// "%4.1fMB" of bytes x 2^-20 in single precision (" 0.0MB" for none).
std::wstring MegabyteText(std::uint64_t bytes);

// Fields and widths of the list, and the column map of an order text (the
// "fc" setting).
void SetUpStorageColumns(RowModel& model, std::wstring_view order);

// The module's one collector, for the page's Refresh and korvane-report:
// the cards the enumeration yields, each with its space (a card whose space
// cannot be read is left out), one row each, and the summary, which adds
// the megabyte figures as the rows show them and only for the fields that
// are columns. The model's fields and column map are left alone.
void CollectStorageCards(StorageCardList& list, ce::StorageCards* cards, ce::FileSystem* fs);
// The list as the page's first refresh shows it, for korvane-report: the
// stored column order, nothing written to the registry.
std::unique_ptr<StorageCardList> CollectStorageCardList(ce::DeviceImage& image);

// Three-way comparison for `field` in ascending order: sizes and percent
// as numbers with the name breaking ties, the name without regard to case.
int CompareStorageCards(int field, const StorageCardInfo& a, const StorageCardInfo& b);
void SortStorageCards(StorageRowModel& model, int field, int direction);

// The report: the list, then the summary as the page shows it.
std::wstring StorageReportText(const StorageCardList& list, int format, const std::wstring& title);

}  // namespace korvane
