/*
 * Builds the device views from registries made in code and mostly compares the whole printed tree,
 * so a change in order, nesting, image or data shows up as a difference in text. The other tests
 * look at what the print leaves out: selection, expansion and child flags, the replacing of an old
 * tree, sorted insertion, and the mapping between commands, names and views.
 */
#include <gtest/gtest.h>

#include "devviewer/device_views.h"
#include "devviewer/quorra_strings.h"
#include "registry_fixture.h"

namespace quorra {
namespace {

using testing::AddDriver;
using testing::SampleDrivers;
using testing::SetNumber;
using testing::SetText;

// Each call starts with a tree of its own and only reads the registry, so one registry can be
// printed in several modes without one view affecting the next.
std::string Print(const ce::Registry& reg, DeviceViewMode mode) {
  CDeviceTree tree;
  BuildView(reg, mode, tree);
  return tree.Print();
}

TEST(DeviceViews, EachViewFilesEveryDriverInSortedPlace) {
  auto reg = SampleDrivers();
  EXPECT_EQ(Print(*reg, DeviceViewMode::ByType), testing::kSampleTypeView);
  EXPECT_EQ(Print(*reg, DeviceViewMode::ByConnection), testing::kSampleConnectionView);
  EXPECT_EQ(Print(*reg, DeviceViewMode::Resources), testing::kSampleResourcesView);
}

TEST(DeviceViews, RootIsSelectedAndExpandedAndGroupsCarryTheChildFlag) {
  auto reg = SampleDrivers();
  CDeviceTree tree;
  BuildTypeView(*reg, tree);
  DeviceTreeNode* root = tree.Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(tree.Selected(), root);
  EXPECT_TRUE(root->expanded);
  // The flag is set on groups but not on the root, although the root has children too; it cannot
  // stand in for HasChildren().
  EXPECT_FALSE(root->childrenFlag);
  for (const auto& group : root->children) {
    EXPECT_TRUE(group->childrenFlag);
    EXPECT_FALSE(group->expanded);
  }
  // The last group in sorted order is "Ports (COM)" and its first child is COM1:, a plain device
  // without children.
  const DeviceTreeNode& device = *root->children.back()->children.front();
  EXPECT_FALSE(device.HasChildren());
  EXPECT_EQ(device.selectedImage, device.image);
}

// Groups are made only when something goes into them, so just the root is left. Its text is empty,
// which is why the line starts with the blank before the bracket.
TEST(DeviceViews, MissingKeysGiveAnEmptyView) {
  ce::Registry reg;
  for (DeviceViewMode mode :
       {DeviceViewMode::ByType, DeviceViewMode::ByConnection, DeviceViewMode::Resources})
    EXPECT_EQ(Print(reg, mode), " [image 0, data 999]\n");
}

TEST(DeviceViews, RebuildingReplacesTheOldTree) {
  auto reg = SampleDrivers();
  CDeviceTree tree;
  BuildResourcesView(*reg, tree);
  BuildTypeView(*reg, tree);
  // The resources view was built into the same tree first; a second root here would mean that it
  // was not cleared.
  EXPECT_EQ(tree.Roots().size(), 1u);
  EXPECT_EQ(tree.Print(), testing::kSampleTypeView);
}

// Type 3 goes to the modems and 6 to the infrared devices. A missing type and the unlisted 9 both
// end under the ports as unknown devices. "03" with type 6 becomes COM03: under "Infrared
// Devices", which sorts first although its key is third.
TEST(DeviceViews, SerialKindsFileUnderTheirGroups) {
  ce::Registry reg;
  const std::pair<const wchar_t*, std::optional<ce::DWORD>> kinds[] = {
      {L"01", std::nullopt}, {L"02", 3}, {L"03", 6}, {L"04", 9}};
  for (const auto& [sub, type] : kinds) {
    std::wstring key = std::wstring(L"Drivers\\S") + sub;
    AddDriver(reg, sub, std::wstring(L"COM") + sub + L":", key, L"COM");
    if (type) SetNumber(reg, key, L"DeviceType", *type);
  }
  EXPECT_EQ(Print(reg, DeviceViewMode::ByType),
            " [image 0, data 999]\n"
            "  Infrared Devices [image 8, data 999]\n"
            "    Standard Infrared Adapter (COM03:) [image 8, data 3]\n"
            "  Modems [image 7, data 999]\n"
            "    Standard Modem (COM02:) [image 7, data 2]\n"
            "  Ports (COM) [image 6, data 999]\n"
            "    Unknown Serial Device (COM01:) [image 4, data 1]\n"
            "    Unknown Serial Device (COM04:) [image 4, data 4]\n");
}

TEST(DeviceViews, ConnectionViewTakesAnySocketValueResourcesOnlyANumber) {
  ce::Registry reg;
  AddDriver(reg, L"01", L"DSK1:", L"Drivers\\D", L"DSK");
  // The socket is text on purpose. Its presence is enough to file the disk under PCMCIA, but the
  // resources view wants a number, so no Sockets group appears there.
  SetText(reg, L"Drivers\\Active\\01", L"Sckt", L"one");
  EXPECT_EQ(Print(reg, DeviceViewMode::ByConnection),
            " [image 0, data 999]\n"
            "  Standard Pocket PC system [image 2, data 999]\n"
            "    PCMCIA [image 3, data 999]\n"
            "      Standard Disk Drive (DSK1:) [image 13, data 1]\n");
  EXPECT_EQ(Print(reg, DeviceViewMode::Resources),
            " [image 0, data 999]\n"
            "  Device IDs [image 1, data 999]\n"
            "    01  Standard Disk Drive (DSK1:) [image 13, data 1]\n");
}

// "Alpha" goes before "beta"; "BETA" equals "beta" when case is ignored and so goes after it, and
// "gamma" comes last. The data then reads 2, 1, 3, 4.
TEST(DeviceTree, SortedPlacementIgnoresCaseAndKeepsEqualTextsInOrder) {
  CDeviceTree tree;
  DeviceTreeNode* root = tree.InsertRoot(L"r", 0, 999);
  tree.InsertSorted(root, L"beta", 0, 1);
  tree.InsertSorted(root, L"Alpha", 0, 2);
  tree.InsertSorted(root, L"BETA", 0, 3);
  tree.InsertSorted(root, L"gamma", 0, 4);
  std::vector<int> order;
  for (const auto& child : root->children) order.push_back(child->data);
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3, 4}));
}

TEST(DeviceViews, CommandsAndNamesMapToViews) {
  // Going to the command and back must return the same view.
  for (DeviceViewMode mode :
       {DeviceViewMode::ByType, DeviceViewMode::ByConnection, DeviceViewMode::Resources})
    EXPECT_EQ(ViewFromCommand(ViewCommand(mode)), mode);
  EXPECT_EQ(ViewCommand(DeviceViewMode::Resources), cmd::kResources);
  // A command that is not a view gives no value, and so does a name in the wrong case, such as
  // "Type" below.
  EXPECT_EQ(ViewFromCommand(cmd::kRefresh), std::nullopt);
  EXPECT_EQ(ViewFromName("connection"), DeviceViewMode::ByConnection);
  EXPECT_EQ(ViewFromName("Type"), std::nullopt);
}

}  // namespace
}  // namespace quorra
