// The JSON rows of the software inventory modules' reports.
#pragma once

namespace korvane {

class JsonRows;
class ModuleRecords;

// Libraries by path.
void WriteDllJson(const ModuleRecords& records, JsonRows& rows);
// Controls by class id.
void WriteActiveXJson(const ModuleRecords& records, JsonRows& rows);
// Databases by object id (with their facts and sort orders), or mounted
// volumes by name, as the list's mode says.
void WriteDatabaseJson(const ModuleRecords& records, JsonRows& rows);
// Programs by path (by their place in the tree when they have no version
// block), with the company they were filed under and their version strings.
void WriteAppFilesJson(const ModuleRecords& records, JsonRows& rows);

}  // namespace korvane
