// The Task Manager's report: every process of the tree with its details and
// the modules of its Modules folder, as HTML or XML.
#pragma once

#include <string>

namespace korvane {

class ProcessTree;

inline constexpr const wchar_t* kProcessReportTitle = L"Processes List";

// The document for `tree` in `format` under `title` (not empty).
std::wstring ProcessReportText(const ProcessTree& tree, int format, const std::wstring& title);

}  // namespace korvane
