// The JSON rows of the storage, device and installation modules' reports.
#pragma once

namespace korvane {

class JsonRows;
class ModuleRecords;

// Files by path.
void WriteMediaFilesJson(const ModuleRecords& records, JsonRows& rows);
// Programs by name (their key under Software\Apps).
void WriteInstalledJson(const ModuleRecords& records, JsonRows& rows);
// The same, each program with the entries its uninstall log lists.
void WriteInstalledDetailedJson(const ModuleRecords& records, JsonRows& rows);
// Cards by name, and the summary under the list.
void WriteStorageJson(const ModuleRecords& records, JsonRows& rows);
// Devices by driver key (external modems, which have none, by class and
// name), in tree order.
void WriteDeviceManagerJson(const ModuleRecords& records, JsonRows& rows);

}  // namespace korvane
