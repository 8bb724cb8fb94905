// Two sets of module JSON reports compared row by row: the rows added and
// removed and, for rows in both (the same "id"), the fields whose values
// differ. Plain JSON work, apart from where the reports come from.
#pragma once

#include <string>
#include <vector>

#include "report/json_report.h"

namespace korvane {

// Parses outside JSON text; false for text that is no JSON or nests
// deeper than any report does.
bool ParseReportJson(const std::string& text, Json& document);

// Whether `document` has the shape of a module's JSON report: an object
// with a "module" text and "rows", each an object with an "id" text;
// false with the reason in *problem.
bool IsModuleReportDocument(const Json& document, std::string* problem);

// {"modules": [{"module", "added", "removed", "changed", "summary"}]}: the
// modules in the order OLD names them, then those only NEW has. "changed"
// holds {"id", "fields": {name: {"old", "new"}}}; a field that one row
// lacks is null on that side.
Json DiffModuleReports(const std::vector<Json>& oldReports, const std::vector<Json>& newReports);
// The same as lines of text: "module: n added, n removed, n changed", then
// "+ id", "- id", "~ id" with "    field: old -> new" lines.
std::string DiffText(const Json& diff);

}  // namespace korvane
