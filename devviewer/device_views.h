// The three views of the active drivers.
#pragma once

#include <optional>
#include <string_view>

#include "devviewer/device_tree.h"
#include "platform/registry.h"

namespace quorra {

enum class DeviceViewMode { ByType = 0, ByConnection = 1, Resources = 2 };

// Under `parent`, in sorted position, a grouping node with string
// `stringId` as its text, marked as having children.
DeviceTreeNode* InsertGroupNode(CDeviceTree& tree, DeviceTreeNode* parent, int stringId, int image);

void BuildTypeView(const ce::Registry& reg, CDeviceTree& tree);
void BuildConnectionView(const ce::Registry& reg, CDeviceTree& tree);
void BuildResourcesView(const ce::Registry& reg, CDeviceTree& tree);
void BuildView(const ce::Registry& reg, DeviceViewMode mode, CDeviceTree& tree);

// The View menu command of each view and back.
int ViewCommand(DeviceViewMode mode);
std::optional<DeviceViewMode> ViewFromCommand(int command);
// "type", "connection", "resources" as --print takes them.
std::optional<DeviceViewMode> ViewFromName(std::string_view name);

}  // namespace quorra
