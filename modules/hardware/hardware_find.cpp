/*
 * Answers Find for media files, programs and devices: a finder offers a text and a key per record
 * to AddHitIfMatch, and a lookup turns such a key back into a row or node. Both halves must build
 * keys alike, so they share FullPath, the program name or VisitDeviceNodes. A finder given records
 * of another type adds no hits.
 */
#include "modules/hardware/hardware_find.h"

#include <functional>

#include "modules/hardware/devmanager_scan.h"
#include "modules/hardware/instsoftware_list.h"
#include "modules/hardware/mediafiles_scan.h"

namespace korvane {
namespace {

// Calls `visit` for every device and modem node below the root with its key.
void VisitDeviceNodes(const DeviceNode& node, const std::wstring& path,
                      const std::function<void(const DeviceNode&, const std::wstring&)>& visit) {
  for (const auto& child : node.children) {
    const std::wstring childPath = path + L"\\" + child->text;
    // A node without a record counts as a modem if it has no children and `path` is not empty. The
    // path is empty for the root's own children, which keeps empty class nodes out; a modem "X"
    // under "Modems" gets the key "\Modems\X".
    if (child->record)
      visit(*child, child->record->key);
    else if (!child->HasChildren() && !path.empty())
      visit(*child, childPath);
    VisitDeviceNodes(*child, childPath, visit);
  }
}

}  // namespace

void FindMediaFiles(const ModuleRecords& records, const FindQuery& query,
                    std::vector<FindHit>& hits) {
  const auto* list = dynamic_cast<const MediaFileList*>(&records);
  if (!list || !list->search) return;
  for (std::size_t row = 0; row < list->model.RowCount(); ++row)
    if (const MediaFileRow* record = list->model.RecordAt(row))
      AddHitIfMatch(query, L"File", record->name, list->search->FullPath(*record), hits);
}

int MediaRowOfKey(const MediaFileList& list, const std::wstring& path) {
  // Without a search no full path can be built to compare with, so no row matches.
  if (!list.search) return -1;
  const MediaFileSearch& search = *list.search;
  return FindRowByKey(list.model, path,
                      [&search](const MediaFileRow& r) { return search.FullPath(r); });
}

void FindPrograms(const ModuleRecords& records, const FindQuery& query,
                  std::vector<FindHit>& hits) {
  const auto* list = dynamic_cast<const InstalledSoftwareList*>(&records);
  if (!list) return;
  for (std::size_t row = 0; row < list->model.RowCount(); ++row)
    if (const InstalledApp* app = list->model.RecordAt(row))
      AddHitIfMatch(query, L"Program", app->name, app->name, hits);
}

int ProgramRowOfKey(const InstalledSoftwareList& list, const std::wstring& name) {
  return FindRowByKey(list.model, name, [](const InstalledApp& app) { return app.name; });
}

void FindDevices(const ModuleRecords& records, const FindQuery& query, std::vector<FindHit>& hits) {
  const auto* tree = dynamic_cast<const DeviceTree*>(&records);
  if (!tree) return;
  VisitDeviceNodes(tree->root, L"", [&](const DeviceNode& node, const std::wstring& key) {
    AddHitIfMatch(query, L"Device", node.text, key, hits);
  });
}

const DeviceNode* DeviceNodeOfKey(const DeviceTree& tree, const std::wstring& key) {
  const DeviceNode* found = nullptr;
  VisitDeviceNodes(tree.root, L"", [&](const DeviceNode& node, const std::wstring& nodeKey) {
    // The walk cannot be stopped early, so `found` is set once and the first of equal keys in tree
    // order wins.
    if (!found && nodeKey == key) found = &node;
  });
  return found;
}

}  // namespace korvane
