// korvane-report diff: what changed between two images or two JSON
// reports, module by module - the rows added and removed and, for rows
// in both (the same "id"), the fields whose values differ.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "report/json_diff.h"

namespace korvane {

// The module reports at `path`: a device image (a folder holding
// registry.reg or device.json) gives every module's JSON report, a folder
// of JSON reports each of its "*.json" files in name order, a file the
// report it holds. `module` (empty: all) keeps only that module's. False
// with the problem in *problem.
bool LoadModuleReports(const std::filesystem::path& path, const std::string& module,
                       std::vector<Json>& documents, std::string* problem);

// korvane-report diff OLD NEW [--module NAME] [--format text|json] [-o FILE|-]
// Returns 0 done, 1 unreadable input or unwritable output, 2 usage.
int RunReportDiff(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace korvane
