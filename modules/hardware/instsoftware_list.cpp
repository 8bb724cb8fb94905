/*
 * Turns the registry's finished installations into the rows, the total and the label texts of the
 * installed programs list. CollectInstalledSoftware empties the list, asks InstalledProgramNames
 * for the subkeys, has the uninstall log of each one measured and appends a row through AddApp,
 * which also keeps the running total. Columns must be set up separately, which
 * CollectInstalledSoftwareList does before it fills a new list. Each row keeps its raw size beside
 * the formatted text, so sorting compares numbers.
 */
#include "modules/hardware/instsoftware_list.h"

#include "common/format_helpers.h"
#include "modules/hardware/instsoftware_log.h"
#include "platform/filesystem.h"
#include "platform/format.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace korvane {
namespace {

constexpr const wchar_t* kAppsKey = L"Software\\Apps";
// A finished installation carries this value.
constexpr const wchar_t* kInstalledValue = L"InstlDirCnt";
// Subkey names of up to 260 characters, with room for the terminator.
constexpr ce::DWORD kMaxNameChars = 261;
constexpr int kNameWidth = 160;
constexpr int kSizeWidth = 60;

// The total is 32-bit and unsigned, so a sum past 4 GB wraps around. The cell texts follow the
// column order set by SetUpInstalledColumns, name first.
void AddApp(InstalledSoftwareList& list, const std::wstring& name, std::uint32_t size) {
  auto record = std::make_unique<InstalledApp>();
  record->name = name;
  record->size = size;
  list.total += size;
  list.model.AddRecord(std::move(record), {name, FormatSize(size, 1)}, kInstalledRowImage);
}

bool IsFinishedInstall(const ce::Registry& registry, const ce::RegKey& apps,
                       const std::wstring& name) {
  ce::RegKey app;
  if (registry.OpenKey(apps, name, app) != ce::ERROR_SUCCESS) return false;
  ce::DWORD size = 0;
  // Only the presence of the value counts; its type and data are not fetched, so a value of zero
  // also marks a finished installation.
  return registry.QueryValue(app, kInstalledValue, nullptr, nullptr, &size) == ce::ERROR_SUCCESS;
}

}  // namespace

std::vector<std::wstring> InstalledProgramNames(const ce::Registry& registry) {
  std::vector<std::wstring> names;
  ce::RegKey apps;
  if (registry.OpenKey(ce::RootKey::LocalMachine, kAppsKey, apps) != ce::ERROR_SUCCESS)
    return names;
  for (ce::DWORD index = 0;; ++index) {
    std::wstring name;
    const ce::LONG rc = registry.EnumKey(apps, index, name, kMaxNameChars);
    if (rc == ce::ERROR_NO_MORE_ITEMS) break;
    // A name too long for the buffer names no key that opens.
    if (rc == ce::ERROR_SUCCESS && IsFinishedInstall(registry, apps, name)) names.push_back(name);
  }
  return names;
}

void SetUpInstalledColumns(RowModel& model) {
  model.SetFields({L"Name", L"Size"}, {kNameWidth, kSizeWidth});
  model.SetColumnMap({kInstalledName, kInstalledSize});
}

void CollectInstalledSoftware(InstalledSoftwareList& list, ce::Registry* registry,
                              ce::FileSystem* fs) {
  // Rows and total are reset together and before the null check, so a call without a registry
  // leaves an empty list, not the previous one.
  list.model.Clear();
  list.total = 0;
  list.fs = fs;
  if (!registry || !fs) return;
  for (const std::wstring& name : InstalledProgramNames(*registry))
    AddApp(list, name, MeasureInstalledSize(*fs, name));
}

std::unique_ptr<InstalledSoftwareList> CollectInstalledSoftwareList(ce::Registry* registry,
                                                                    ce::FileSystem& fs) {
  auto list = std::make_unique<InstalledSoftwareList>();
  SetUpInstalledColumns(list->model);
  CollectInstalledSoftware(*list, registry, &fs);
  return list;
}

int CompareInstalledApps(int field, const InstalledApp& a, const InstalledApp& b) {
  // Compared, not subtracted: with unsigned sizes 1 - 2 would give 4294967295 instead of a
  // negative result.
  if (field == kInstalledSize && a.size != b.size) return a.size < b.size ? -1 : 1;
  return ce::CompareNoCase(a.name, b.name);
}

void SortInstalledApps(InstalledAppModel& model, int field, int direction) {
  model.Sort([field](const InstalledApp& a,
                     const InstalledApp& b) { return CompareInstalledApps(field, a, b); },
             direction);
}

std::wstring InstalledCountText(std::size_t rows) {
  return ce::Format(L"%d item(s) found", {static_cast<int>(rows)});
}

std::wstring InstalledTotalText(std::uint32_t total) {
  return L"Total size: " + FormatSize(total, 1);
}

}  // namespace korvane
