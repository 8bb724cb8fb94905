/*
 * Turns collected records into JSON rows, each filed under a key, and then fills the summary. The
 * list writers go through the model by index, skip an index without a record, and put raw numbers
 * beside the column fields that AddListFields writes. Devices sit in a tree, so their writer
 * recurses and carries the class path down. The writers cast to a reference, so records of the
 * wrong type throw std::bad_cast instead of giving an empty report.
 */
#include "modules/hardware/hardware_json.h"

#include "modules/hardware/devmanager_scan.h"
#include "modules/hardware/instsoftware_list.h"
#include "modules/hardware/instsoftware_log.h"
#include "modules/hardware/mediafiles_scan.h"
#include "modules/hardware/storage_cards.h"
#include "platform/filesystem.h"
#include "platform/text.h"
#include "report/json_report.h"

namespace korvane {

void WriteMediaFilesJson(const ModuleRecords& records, JsonRows& rows) {
  const auto& list = dynamic_cast<const MediaFileList&>(records);
  // The search supplies both the paths and the total, so without it neither rows nor summary are
  // written.
  if (!list.search) return;
  for (std::size_t i = 0; i < list.model.RowCount(); ++i) {
    const MediaFileRow* record = list.model.RecordAt(i);
    if (!record) continue;
    const std::wstring path = list.search->FullPath(*record);
    Json& row = rows.Add(path);
    row["path"] = JsonText(path);
    AddListFields(row, list.model, i, {"name", "location", "type", "size", "modified"});
    row["bytes"] = record->size;
  }
  rows.Summary()["count"] = JsonText(MediaCountText(list.model.RowCount()));
  rows.Summary()["total"] = JsonText(MediaTotalText(list.search->Total()));
}

namespace {

Json& AddProgram(const InstalledSoftwareList& list, std::size_t i, const InstalledApp& app,
                 JsonRows& rows) {
  Json& row = rows.Add(app.name);
  AddListFields(row, list.model, i, {"name", "size"});
  row["bytes"] = app.size;
  return row;
}

void AddInstalledSummary(const InstalledSoftwareList& list, JsonRows& rows) {
  rows.Summary()["count"] = JsonText(InstalledCountText(list.model.RowCount()));
  rows.Summary()["total"] = JsonText(InstalledTotalText(list.total));
}

Json LogEntries(const std::vector<UninstallEntry>& entries) {
  Json array = Json::array();
  for (const UninstallEntry& entry : entries)
    array.push_back({{"type", JsonText(UninstallTypeWord(entry.type))},
                     {"name", JsonText(entry.name)},
                     {"location", JsonText(entry.location)},
                     {"size", JsonText(entry.size)}});
  return array;
}

// The programs in list order; with `logs`, each with the entries its
// uninstall log lists now, as the detailed report reads them (only when
// the log is there).
void WriteInstalled(const ModuleRecords& records, JsonRows& rows, bool logs) {
  const auto& list = dynamic_cast<const InstalledSoftwareList&>(records);
  for (std::size_t i = 0; i < list.model.RowCount(); ++i) {
    const InstalledApp* app = list.model.RecordAt(i);
    if (!app) continue;
    Json& row = AddProgram(list, i, *app, rows);
    // The plain report leaves "files" out altogether; the detailed one writes it in every row, as
    // an empty array if there is no log.
    if (!logs) continue;
    const std::wstring log = UninstallLogPath(app->name);
    // The order matters: a null file system or an empty name ends the test before `list.fs` is
    // used.
    const bool hasLog = list.fs && !app->name.empty() &&
                        list.fs->GetFileAttributes(log) != ce::INVALID_FILE_ATTRIBUTES;
    row["files"] = hasLog ? LogEntries(ReadUninstallEntries(*list.fs, log)) : Json::array();
  }
  AddInstalledSummary(list, rows);
}

}  // namespace

void WriteInstalledJson(const ModuleRecords& records, JsonRows& rows) {
  WriteInstalled(records, rows, false);
}

void WriteInstalledDetailedJson(const ModuleRecords& records, JsonRows& rows) {
  WriteInstalled(records, rows, true);
}

void WriteStorageJson(const ModuleRecords& records, JsonRows& rows) {
  const auto& list = dynamic_cast<const StorageCardList&>(records);
  for (std::size_t i = 0; i < list.model.RowCount(); ++i) {
    const StorageCardInfo* card = list.model.RecordAt(i);
    if (!card) continue;
    Json& row = rows.Add(card->name);
    AddListFields(row, list.model, i, {"name", "total", "free", "used", "usedPercent"});
    row["totalBytes"] = card->total;
    row["freeBytes"] = card->free;
    row["usedBytes"] = card->used;
  }
  const StorageSummary& s = list.summary;
  // The summary is assigned as one object, which replaces anything set in it before; usedPercent
  // goes in as stored, the others as text.
  rows.Summary() = {{"count", JsonText(s.count)},   {"total", JsonText(s.total)},
                    {"used", JsonText(s.used)},     {"free", JsonText(s.free)},
                    {"usedPercent", s.usedPercent}, {"caption", JsonText(s.caption)}};
}

namespace {

// Joins both maps into one object. The second map is written later, so a name found in both keeps
// its text from otherValues.
Json ValuesJson(const DeviceRecord& record) {
  Json values = Json::object();
  for (const DeviceValueMap* map : {&record.mainValues, &record.otherValues})
    for (const auto& [name, text] : map->Entries()) values[ce::WideToUtf8(name)] = JsonText(text);
  return values;
}

// A node without a record is an external modem. Its row key is the class and text, such as
// "Modems\X", with no leading "\" as Find's key has. The record's fields are still written, as
// empty texts and an empty object, so device and modem rows have the same shape.
void AddDevice(const DeviceNode& node, const std::wstring& classText, JsonRows& rows) {
  const DeviceRecord* record = node.record;
  Json& row = rows.Add(record ? record->key : classText + L"\\" + node.text);
  row["class"] = JsonText(classText);
  row["name"] = JsonText(node.text);
  row["key"] = JsonText(record ? record->key : L"");
  row["deviceName"] = JsonText(record ? record->name : L"");
  row["clientInfo"] = JsonText(record ? record->clientInfo : L"");
  row["pnpId"] = JsonText(record ? record->pnpId : L"");
  row["values"] = record ? ValuesJson(*record) : Json::object();
}

// The devices under a class node; a subclass (the codecs) files its own
// under its text.
void AddClass(const DeviceNode& node, const std::wstring& classText, JsonRows& rows) {
  for (const auto& child : node.children) {
    // A record or a lack of children makes the child a row; otherwise it is a subclass, and its
    // text is added to the path. Devices under the codec node of a class "A" get the class
    // "A\Audio Compression Codecs".
    if (child->record || !child->HasChildren())
      AddDevice(*child, classText, rows);
    else
      AddClass(*child, classText + L"\\" + child->text, rows);
  }
}

}  // namespace

void WriteDeviceManagerJson(const ModuleRecords& records, JsonRows& rows) {
  const auto& tree = dynamic_cast<const DeviceTree&>(records);
  // Class nodes go straight to AddClass and not through its child test, so a class without devices
  // gives no row instead of passing for a modem.
  for (const auto& classNode : tree.root.children) AddClass(*classNode, classNode->text, rows);
  rows.Summary()["count"] = JsonText(DeviceCountText(tree.deviceCount));
}

}  // namespace korvane
