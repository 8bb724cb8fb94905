/*
 * Matches a Find query against process and connection records, and turns a hit's key back into the
 * item it names. The finders write the keys that ResolveProcessKey and AdapterIndexOfKey read, so
 * a change to a key's form must be made on both sides. Records of another type give no hits.
 */
#include "modules/system/system_find.h"

#include "modules/system/network_adapters.h"
#include "modules/system/taskman_tree.h"

namespace korvane {

// An item without a process node takes id 0, as in "0:name".
std::wstring ProcessFindKey(const ProcessItem& process) {
  const ce::DWORD id = process.process ? process.process->m_dwProcessId : 0;
  return std::to_wstring(id) + L":" + process.text;
}

std::wstring ModuleFindKey(const ProcessItem& process, const ModuleLine& line) {
  return ProcessFindKey(process) + L"/" + line.name;
}

void FindProcesses(const ModuleRecords& records, const FindQuery& query,
                   std::vector<FindHit>& hits) {
  const auto* tree = dynamic_cast<const ProcessTree*>(&records);
  if (!tree) return;
  for (const auto& process : tree->processes) {
    AddHitIfMatch(query, L"Process", process->text, ProcessFindKey(*process), hits);
    // Many processes load the same library: the hit names the process too.
    for (const ModuleLine& line : process->moduleLines)
      if (query.Matches(line.name))
        hits.push_back({kNoModule, L"Module", line.name + L" (" + process->text + L")",
                        ModuleFindKey(*process, line)});
  }
}

ProcessKeyTarget ResolveProcessKey(const ProcessTree& tree, const std::wstring& key) {
  for (const auto& process : tree.processes) {
    const std::wstring own = ProcessFindKey(*process);
    if (key == own) return {process.get(), {}};
    // For "12:a.exe/b.dll" the process's own key has 8 characters, key[8] is the slash and the
    // module is "b.dll". With nothing after the slash the key names nothing.
    if (key.size() > own.size() + 1 && key.starts_with(own) && key[own.size()] == L'/')
      return {process.get(), key.substr(own.size() + 1)};
  }
  return {};
}

void FindAdapters(const ModuleRecords& records, const FindQuery& query,
                  std::vector<FindHit>& hits) {
  const auto* list = dynamic_cast<const NetAdapterList*>(&records);
  if (!list) return;
  for (const NetAdapter& adapter : list->adapters) {
    const std::wstring title = ConnectionTitle(adapter);
    // One hit at most per connection, even when both texts match.
    if (query.Matches(title) || query.Matches(adapter.adapterName))
      hits.push_back({kNoModule, L"Adapter", title, adapter.adapterName});
  }
}

int AdapterIndexOfKey(const NetAdapterList& list, const std::wstring& adapterName) {
  for (std::size_t i = 0; i < list.adapters.size(); ++i)
    if (list.adapters[i].adapterName == adapterName) return static_cast<int>(i);
  return -1;
}

}  // namespace korvane
