// The Device Manager's report: the device tree as an HTML table (one row a
// device) or as XML (one row element a class, one item a device with every
// value of its driver key), walking the tree in the order the page shows.
#pragma once

#include <string>
#include <vector>

#include "modules/hardware/devmanager_scan.h"

namespace korvane {

// The items a class node's rows come from, in report order: when one of its
// children has children of its own (the codec subclass, wherever the sort
// put it), that child's devices first, then the node's other children;
// otherwise the node's children. Empty groups are left out.
std::vector<std::vector<const DeviceNode*>> DeviceReportGroups(const DeviceNode& classNode);

// The report text of `tree` in `format` under `title`.
std::wstring DeviceManagerReportText(const DeviceTree& tree, int format, const std::wstring& title);

}  // namespace korvane
