// What Find looks for in the system modules: the Task Manager's processes
// and the modules each has loaded, and the network connections; the keys
// of their hits and the items those keys name in the pages' records.
#pragma once

#include <string>
#include <vector>

#include "framework/module_find.h"

namespace korvane {

class NetAdapterList;
class ProcessTree;
struct ModuleLine;
struct ProcessItem;

// "<process id>:<name>": a process keeps its id while it runs, and a new
// process under a reused id has another name more often than not.
std::wstring ProcessFindKey(const ProcessItem& process);
// The process's key, "/", the module's name.
std::wstring ModuleFindKey(const ProcessItem& process, const ModuleLine& line);
void FindProcesses(const ModuleRecords& records, const FindQuery& query,
                   std::vector<FindHit>& hits);

// The process a key names and, for a module's key, the module's name.
struct ProcessKeyTarget {
  const ProcessItem* process = nullptr;  // null: no process of the tree
  std::wstring module;                   // empty: the process itself
};
ProcessKeyTarget ResolveProcessKey(const ProcessTree& tree, const std::wstring& key);

// A connection by its adapter name; the hit shows the connection's title.
void FindAdapters(const ModuleRecords& records, const FindQuery& query, std::vector<FindHit>& hits);
// The connection of `adapterName`, or -1.
int AdapterIndexOfKey(const NetAdapterList& list, const std::wstring& adapterName);

}  // namespace korvane
