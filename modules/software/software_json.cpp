/*
 * Turns the records of four inventory modules into JSON rows and summary fields. Each public
 * writer casts the generic records to its own list type, so records of another module end in
 * std::bad_cast. The list writers walk their model by row index and skip rows without a record,
 * while the application files writer walks a tree of companies and programs. The summary is filled
 * last, so an early return leaves it untouched.
 */
#include "modules/software/software_json.h"

#include "modules/software/activex_scan.h"
#include "modules/software/appfiles_scan.h"
#include "modules/software/database_scan.h"
#include "modules/software/dll_scan.h"
#include "platform/text.h"
#include "report/json_report.h"

namespace korvane {

void WriteDllJson(const ModuleRecords& records, JsonRows& rows) {
  const auto& list = dynamic_cast<const DllList&>(records);
  for (std::size_t i = 0; i < list.model.RowCount(); ++i) {
    const DllRecord* record = list.model.RecordAt(i);
    // Without an inventory no full path can be built, so no row is written at all, yet the summary
    // still gets the model's row count and a total made from 0.
    if (!record || !list.inventory) continue;
    const std::wstring path = list.inventory->FullPath(*record);
    Json& row = rows.Add(path);
    row["path"] = JsonText(path);
    AddListFields(row, list.model, i,
                  {"name", "location", "description", "version", "vendor", "size"});
    row["bytes"] = record->size;
  }
  rows.Summary()["count"] = JsonText(DllCountText(list.model.RowCount()));
  rows.Summary()["total"] =
      JsonText(DllTotalText(list.inventory ? list.inventory->TotalSize() : 0));
}

void WriteActiveXJson(const ModuleRecords& records, JsonRows& rows) {
  const auto& list = dynamic_cast<const ActiveXList&>(records);
  for (std::size_t i = 0; i < list.model.RowCount(); ++i) {
    const ActiveXRecord* record = list.model.RecordAt(i);
    if (!record) continue;
    Json& row = rows.Add(record->classId);
    row["clsid"] = JsonText(record->classId);
    AddListFields(row, list.model, i, {"name", "progId", "classId", "location", "version", "size"});
    row["path"] = JsonText(ActiveXPropertiesPath(record->location));
    row["bytes"] = record->size;
  }
  rows.Summary()["count"] = JsonText(ActiveXCountText(list.model.RowCount()));
  rows.Summary()["total"] = JsonText(ActiveXTotalText(list.totalSize));
}

namespace {

Json SortOrdersJson(const std::vector<SortOrderFacts>& orders) {
  // Starting from an explicit array makes a database without sort orders give [] rather than null.
  Json array = Json::array();
  for (const SortOrderFacts& order : orders)
    array.push_back({{"property", order.number},
                     {"type", JsonText(order.typeName)},
                     {"style", JsonText(order.style)}});
  return array;
}

void WriteVolumes(const DatabaseList& list, JsonRows& rows) {
  for (std::size_t i = 0; i < list.model.RowCount(); ++i) {
    const DatabaseRecord* record = list.model.RecordAt(i);
    if (!record) continue;
    Json& row = rows.Add(record->name);
    AddListFields(row, list.model, i, {"name"});
  }
}

}  // namespace

void WriteDatabaseJson(const ModuleRecords& records, JsonRows& rows) {
  const auto& list = dynamic_cast<const DatabaseList&>(records);
  // Mounted volumes give only their names; returning here also means that no count, total or
  // errors reach the summary.
  if (list.mode == DatabaseMode::MountedVolumes) return WriteVolumes(list, rows);
  for (std::size_t i = 0; i < list.model.RowCount(); ++i) {
    const DatabaseRecord* record = list.model.RecordAt(i);
    if (!record) continue;
    // The report reads each database's facts again when it is made.
    const DatabaseFacts facts = ReadDatabaseFacts(list.store, record->oid, list.locale);
    // The row key is text and the field below a number: object 42 gives the key "42" and the oid
    // 42.
    Json& row = rows.Add(std::to_wstring(record->oid));
    row["oid"] = record->oid;
    AddListFields(row, list.model, i, {"name", "size"});
    row["bytes"] = record->size;
    row["type"] = JsonText(facts.typeText);
    row["records"] = facts.records;
    row["modified"] = JsonText(facts.modified);
    row["sortOrders"] = SortOrdersJson(facts.sortOrders);
  }
  rows.Summary()["count"] = JsonText(DatabaseCountText(list.model.RowCount()));
  rows.Summary()["total"] = JsonText(DatabaseTotalText(list.totalSize));
  // The array is written even when the list holds no errors, so a reader finds an empty array and
  // not an absent field.
  Json errors = Json::array();
  for (const std::wstring& error : list.errors) errors.push_back(JsonText(error));
  rows.Summary()["errors"] = errors;
}

namespace {

// A program without a record gives an empty object. Assignment by name keeps the last of repeated
// names: the pairs FileVersion 1.0 and then FileVersion 2.0 leave 2.0.
Json VersionStrings(const AppFileRecord* record) {
  Json strings = Json::object();
  if (record)
    for (const auto& [name, value] : record->pairs) strings[ce::WideToUtf8(name)] = JsonText(value);
  return strings;
}

void WritePrograms(const AppFilesTree& tree, int parent, const std::wstring& company,
                   JsonRows& rows) {
  for (int node : tree.Node(parent).children) {
    const AppNode& program = tree.Node(node);
    if (program.kind != AppNodeKind::Program) continue;
    const std::wstring path = tree.ProgramPath(node);
    // The row key falls back to the node's place in the tree when there is no program path, while
    // the path field below keeps the empty text.
    Json& row = rows.Add(path.empty() ? tree.NodePath(node) : path);
    row["path"] = JsonText(path);
    row["name"] = JsonText(program.text);
    row["company"] = JsonText(company);
    // green marks a program that has no version block, hence the negation.
    row["versionBlock"] = !program.green;
    row["strings"] = VersionStrings(tree.RecordOf(node));
  }
}

}  // namespace

void WriteAppFilesJson(const ModuleRecords& records, JsonRows& rows) {
  const AppFilesTree& tree = dynamic_cast<const AppFilesList&>(records).tree;
  // Both fixed nodes are read below, so a tree too small to hold the unrecognized one is left
  // alone: no rows and no summary.
  if (tree.NodeCount() <= AppFilesTree::kUnrecognized) return;
  for (int company : tree.Node(AppFilesTree::kRecognized).children)
    WritePrograms(tree, company, tree.Node(company).text, rows);
  // Programs here hang straight below the fixed node, with no company level between, so the
  // company is empty.
  WritePrograms(tree, AppFilesTree::kUnrecognized, L"", rows);
  rows.Summary()["count"] = JsonText(AppFilesCountText(tree.ProgramCount()));
  rows.Summary()["total"] = JsonText(AppFilesTotalText(tree.TotalSize()));
}

}  // namespace korvane
