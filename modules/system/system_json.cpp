/*
 * Writes the records of three reports as JSON: each function casts the records to its own type,
 * adds rows under a key and fills their named fields. The casts are to references, so records of
 * another type throw std::bad_cast. The functions take no device, so the rows show what the
 * records already hold.
 */
#include "modules/system/system_json.h"

#include "modules/system/network_adapters.h"
#include "modules/system/sysinfo_report.h"
#include "modules/system/taskman_tree.h"
#include "report/json_report.h"

namespace korvane {

void WriteSysInfoJson(const ModuleRecords& records, JsonRows& rows) {
  for (const SysInfoBlock& block : dynamic_cast<const SysInfoReport&>(records).blocks) {
    const std::wstring category = SysInfoCategoryOf(block.category).text;
    for (const SysInfoItem& item : block.rows) {
      // The category is part of the key because two categories may use the same item name: "Name"
      // under "Memory" becomes "Memory\Name".
      Json& row = rows.Add(category + L"\\" + item.name);
      row["category"] = JsonText(category);
      row["name"] = JsonText(item.name);
      row["value"] = JsonText(item.value);
    }
  }
}

namespace {

// Starting from Json::array() makes an empty list come out as [] and not as null.
Json TextArray(const std::vector<std::wstring>& lines) {
  Json array = Json::array();
  for (const std::wstring& line : lines) array.push_back(JsonText(line));
  return array;
}

Json ModulesJson(const std::vector<ModuleLine>& lines) {
  Json array = Json::array();
  for (const ModuleLine& line : lines)
    array.push_back({{"name", JsonText(line.name)}, {"path", JsonText(ModuleFilePath(line))}});
  return array;
}

}  // namespace

void WriteProcessJson(const ModuleRecords& records, JsonRows& rows) {
  const auto& tree = dynamic_cast<const ProcessTree&>(records);
  for (const auto& item : tree.processes) {
    // An item without a process node has no id to form a key from, so it gets no row.
    if (!item || !item->process) continue;
    const CProcessNode& p = *item->process;
    // The same form as ProcessFindKey, for example "12:a.exe".
    Json& row = rows.Add(std::to_wstring(p.m_dwProcessId) + L":" + item->text);
    row["name"] = JsonText(item->text);
    row["processId"] = p.m_dwProcessId;
    row["path"] = JsonText(ProcessFilePath(p, item->text));
    row["location"] = JsonText(p.m_strLocation);
    row["parentProcessId"] = p.m_dwParentProcessId;
    row["threads"] = p.m_dwThreadCount;
    row["usage"] = p.m_dwUsageCount;
    row["moduleId"] = p.m_dwModuleId;
    row["defaultHeapId"] = p.m_dwDefaultHeapId;
    row["basePriority"] = p.m_lBasePriority;
    row["details"] = TextArray(DetailLines(p));
    // Without a window the field stays in the row with an empty text.
    row["window"] = JsonText(item->window ? item->windowLine : L"");
    row["modules"] = ModulesJson(item->moduleLines);
  }
  // The totals are the tree's own figures, not a count of the rows, so items passed over above do
  // not lower them.
  rows.Summary()["processes"] = tree.processCount;
  rows.Summary()["threads"] = tree.threadTotal;
}

void WriteNetworkJson(const ModuleRecords& records, JsonRows& rows) {
  for (const NetAdapter& a : dynamic_cast<const NetAdapterList&>(records).adapters) {
    Json& row = rows.Add(a.adapterName);
    row["adapterName"] = JsonText(a.adapterName);
    row["connection"] = JsonText(ConnectionTitle(a));
    row["displayName"] = JsonText(a.displayName);
    row["index"] = a.index;
    row["type"] = JsonText(NetTypeName(a.type));
    row["speedMbps"] = a.speedMbps;
    row["macAddress"] = JsonText(a.macAddress);
    row["dhcpEnabled"] = a.dhcpEnabled;
    row["ipAddress"] = JsonText(a.ipAddress);
    row["subnetMask"] = JsonText(a.subnetMask);
    row["gateway"] = JsonText(a.gateway);
    row["dhcpServer"] = JsonText(a.dhcpServer);
    row["dnsServer"] = JsonText(a.dnsServer);
    row["winsServer"] = JsonText(a.winsServer);
  }
}

}  // namespace korvane
