// The programs of the Installed Software module: every subkey of
// HKEY_LOCAL_MACHINE\Software\Apps that the cabinet installer finished
// (it has "InstlDirCnt"), with the disk space its uninstall log accounts
// for, the running total, and the order of the two columns. No display
// needed: the page shows the row model filled here, and both reports
// (the page's Save and korvane-report alike) read the same list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/module_descriptor.h"
#include "framework/row_model.h"

namespace ce {
class FileSystem;
class Registry;
}  // namespace ce

namespace korvane {

enum InstalledAppField : int { kInstalledName = 0, kInstalledSize = 1 };
inline constexpr const wchar_t* kInstalledReportTitle = L"Installed Software";
inline constexpr const wchar_t* kInstalledRowElement = L"row";
// The software-package picture of the shared small images.
inline constexpr int kInstalledRowImage = 6;

struct InstalledApp {
  std::wstring name;       // the subkey's name
  std::uint32_t size = 0;  // MeasureInstalledSize of the name
};

using InstalledAppModel = RecordRowModel<InstalledApp>;

// What the page shows and the reports write.
struct InstalledSoftwareList : ModuleRecords {
  InstalledAppModel model;
  std::uint32_t total = 0;       // all sizes, 32-bit as on the device
  ce::FileSystem* fs = nullptr;  // where the detailed report reads the logs
};

// The programs of "Software\Apps" whose installation finished (they carry
// "InstlDirCnt"), in enumeration order.
std::vector<std::wstring> InstalledProgramNames(const ce::Registry& registry);

// "Name" and "Size", in that order.
void SetUpInstalledColumns(RowModel& model);

// The module's one collector, for the page's Refresh and korvane-report:
// empties the rows and lists the programs in enumeration order. A log
// that does not open shows its failure box and lists its program with
// size 0. Nothing without a registry or a file system.
void CollectInstalledSoftware(InstalledSoftwareList& list, ce::Registry* registry,
                              ce::FileSystem* fs);
std::unique_ptr<InstalledSoftwareList> CollectInstalledSoftwareList(ce::Registry* registry,
                                                                    ce::FileSystem& fs);

// Three-way comparison for the column showing `field`: sizes as unsigned
// numbers on the Size column, and the names (without regard to case)
// otherwise and between equal sizes.
int CompareInstalledApps(int field, const InstalledApp& a, const InstalledApp& b);
// Sorts in the suite's convention (-1 ascending).
void SortInstalledApps(InstalledAppModel& model, int field, int direction);

// "%d item(s) found" and "Total size: ..." as the page's labels show them.
std::wstring InstalledCountText(std::size_t rows);
std::wstring InstalledTotalText(std::uint32_t total);

}  // namespace korvane
