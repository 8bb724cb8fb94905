/*
 * Searches the records of three software pages and turns a hit's key back into its place on the
 * page. Each Find function casts the general ModuleRecords to the list type it knows and adds
 * nothing when given another type. The key stored in a hit must be built the same way as in the
 * matching lookup function, or the hit cannot be located afterwards.
 */
#include "modules/software/software_find.h"

#include "modules/software/activex_scan.h"
#include "modules/software/appfiles_scan.h"
#include "modules/software/dll_scan.h"

namespace korvane {

void FindDlls(const ModuleRecords& records, const FindQuery& query, std::vector<FindHit>& hits) {
  const auto* list = dynamic_cast<const DllList*>(&records);
  // Full paths come from the inventory, so without one there is no key to give a hit.
  if (!list || !list->inventory) return;
  for (std::size_t row = 0; row < list->model.RowCount(); ++row)
    if (const DllRecord* record = list->model.RecordAt(row))
      AddHitIfMatch(query, L"DLL", record->name, list->inventory->FullPath(*record), hits);
}

int DllRowOfKey(const DllList& list, const std::wstring& path) {
  if (!list.inventory) return -1;
  const DllInventory& inventory = *list.inventory;
  // Rebuilds each record's key with FullPath, exactly as FindDlls stored it.
  return FindRowByKey(list.model, path,
                      [&inventory](const DllRecord& r) { return inventory.FullPath(r); });
}

void FindControls(const ModuleRecords& records, const FindQuery& query,
                  std::vector<FindHit>& hits) {
  const auto* list = dynamic_cast<const ActiveXList*>(&records);
  if (!list) return;
  for (std::size_t row = 0; row < list->model.RowCount(); ++row) {
    const ActiveXRecord* record = list->model.RecordAt(row);
    // A control found only by its ProgID is still shown under its name. The class id is the key
    // that ControlRowOfKey looks for.
    if (record && (query.Matches(record->name) || query.Matches(record->progId)))
      hits.push_back({kNoModule, L"Control", record->name, record->classId});
  }
}

int ControlRowOfKey(const ActiveXList& list, const std::wstring& classId) {
  return FindRowByKey(list.model, classId, [](const ActiveXRecord& r) { return r.classId; });
}

// Used both for storing and for looking up keys, so the fallback to the node's path applies
// equally on both sides.
std::wstring AppFileFindKey(const AppFilesTree& tree, int node) {
  std::wstring path = tree.ProgramPath(node);
  return path.empty() ? tree.NodePath(node) : path;
}

void FindAppFiles(const ModuleRecords& records, const FindQuery& query,
                  std::vector<FindHit>& hits) {
  const auto* list = dynamic_cast<const AppFilesList*>(&records);
  if (!list) return;
  const AppFilesTree& tree = list->tree;
  for (std::size_t i = 0; i < tree.NodeCount(); ++i) {
    const int node = static_cast<int>(i);
    if (tree.Node(node).kind == AppNodeKind::Program)
      AddHitIfMatch(query, L"File", tree.Node(node).text, AppFileFindKey(tree, node), hits);
  }
}

// Only Program nodes are considered, as in FindAppFiles, and keys must agree exactly, including
// case. If two nodes share a key the first one is returned; -1 means none has it.
int AppFileNodeOfKey(const AppFilesTree& tree, const std::wstring& key) {
  for (std::size_t i = 0; i < tree.NodeCount(); ++i) {
    const int node = static_cast<int>(i);
    if (tree.Node(node).kind == AppNodeKind::Program && AppFileFindKey(tree, node) == key)
      return node;
  }
  return -1;
}

}  // namespace korvane
