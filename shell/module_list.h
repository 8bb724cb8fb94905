// The fifteen modules in module order, each its own descriptor. The host's
// policy, the launcher, the command table, the Save flow and korvane-report
// all read this list; a new module is one line in it.
#pragma once

#include <string_view>
#include <vector>

#include "framework/module_descriptor.h"

namespace korvane {

// Entry i is module i.
const std::vector<const ModuleDescriptor*>& AllModules();
// nullptr outside 0..14.
const ModuleDescriptor* FindModule(int id);
// The module whose report korvane-report calls `cliName` (case-insensitive),
// or nullptr.
const ModuleDescriptor* FindModuleByCliName(std::wstring_view cliName);

}  // namespace korvane
