// korvane-report diff: what changed between two images or two JSON
// reports, module by module - the rows added and removed and, for rows
// in both (the same "id"), the fields whose values differ.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "report/json_report.h"

namespace korvane {

// Whether `document` has the shape of a module's JSON report: an object
// with a "module" text and "rows", each an object with an "id" text;
// false with the reason in *problem.
bool IsModuleReportDocument(const Json& document, std::string* problem);

// The module reports at `path`: a device image (a folder holding
// registry.reg or device.json) gives every module's JSON report, a folder
// of JSON reports each of its "*.json" files in name order, a file the
// report it holds. `module` (empty: all) keeps only that module's. False
// with the problem in *problem.
bool LoadModuleReports(const std::filesystem::path& path, const std::string& module,
                       std::vector<Json>& documents, std::string* problem);

// {"modules": [{"module", "added", "removed", "changed", "summary"}]}: the
// modules in the order OLD names them, then those only NEW has. "changed"
// holds {"id", "fields": {name: {"old", "new"}}}; a field that one row
// lacks is null on that side.
Json DiffModuleReports(const std::vector<Json>& oldReports, const std::vector<Json>& newReports);
// The same as lines of text: "module: n added, n removed, n changed", then
// "+ id", "- id", "~ id" with "    field: old -> new" lines.
std::string DiffText(const Json& diff);

// korvane-report diff OLD NEW [--module NAME] [--format text|json] [-o FILE|-]
// Returns 0 done, 1 unreadable input or unwritable output, 2 usage.
int RunReportDiff(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace korvane
