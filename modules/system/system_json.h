// The JSON rows of the system modules' reports.
#pragma once

namespace korvane {

class JsonRows;
class ModuleRecords;

// Name/value rows by category and name.
void WriteSysInfoJson(const ModuleRecords& records, JsonRows& rows);
// Processes by id and name, each with its details, window and modules.
void WriteProcessJson(const ModuleRecords& records, JsonRows& rows);
// Connections by adapter name.
void WriteNetworkJson(const ModuleRecords& records, JsonRows& rows);

}  // namespace korvane
