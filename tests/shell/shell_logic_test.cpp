/*
 * Holds the shell's tables, policies and option parser to fixed expectations. Many checks cross
 * two tables: ids taken from the menu, the toolbar or the launcher are looked up in the command,
 * string or module table, so an entry added on one side alone fails. Module policies are compared
 * as whole sets, which catches an extra module number as well as a missing one. The toolbar test
 * is one sequence, and its later checks depend on the calls before them.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/module_ids.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "resources/menus.h"
#include "resources/string_table.h"
#include "shell/command_table.h"
#include "shell/launcher_table.h"
#include "shell/module_list.h"
#include "shell/module_policy.h"
#include "shell/suite_options.h"
#include "shell/toolbar_state.h"

namespace korvane {
namespace {

// Gathers ids by recursion into the set the caller passes in. A submenu contributes its children's
// ids but not its own, id 0 is left out, and the set folds an id used in two menus into one.
void CollectIds(const std::vector<MenuItem>& items, std::set<int>& ids) {
  for (const auto& item : items) {
    if (item.IsSubmenu())
      CollectIds(item.children, ids);
    else if (item.id != 0)
      ids.insert(item.id);
  }
}

TEST(CommandTable, EveryMenuCommandReachesTheHostExceptTheFramesOwn) {
  std::set<int> ids;
  CollectIds(*LoadMenu(res::kMainMenu), ids);
  for (int id : ids) {
    // Exit and the device switch replace or end the frame itself.
    if (id == cmd::kExit || id == cmd::kSwitchDevice)
      EXPECT_FALSE(LookupHostCommand(id)) << id;
    else
      EXPECT_TRUE(LookupHostCommand(id)) << id;
  }
  for (const auto& b : MainToolbar()) EXPECT_TRUE(LookupHostCommand(b.command)) << b.command;
}

TEST(CommandTable, WindowMenuOpensTheModuleOfTheSameName) {
  // The Window menu's texts are the module names of the module table.
  std::vector<MenuItem> window = LoadMenu(res::kMainMenu)->back().children;
  int modules = 0;
  for (const auto& group : window) {
    for (const auto& item : group.children) {
      if (item.id == 0) continue;
      const auto command = LookupHostCommand(item.id);
      // ASSERT rather than EXPECT, because the next lines dereference the result.
      ASSERT_TRUE(command);
      ASSERT_EQ(command->action, HostAction::ShowModule);
      EXPECT_STREQ(FindModule(command->arg)->menuText, item.text.c_str());
      // The reverse lookup must give back the same id, so the two directions cannot drift apart.
      EXPECT_EQ(ModuleCommand(command->arg), item.id);
      ++modules;
    }
  }
  // The count also keeps the loops from passing without having checked anything.
  EXPECT_EQ(modules, 14);  // every module but About, which is in the File menu
  EXPECT_EQ(LookupHostCommand(cmd::kAbout)->arg, kAbout);
  EXPECT_EQ(LookupHostCommand(cmd::kViewKeys)->arg, kViewKeys);
  EXPECT_EQ(LookupHostCommand(cmd::kViewAsIcon)->arg, 0);
  EXPECT_EQ(LookupHostCommand(cmd::kGoBack)->action, HostAction::ShowLauncher);
}

TEST(ModulePolicy, CachedTimedAndDeviceChangeModules) {
  std::set<int> cached, timed, device, view;
  for (int m = 0; m < kModuleCount; ++m) {
    if (KeepsPageCached(m)) cached.insert(m);
    if (IsAutoRefreshModule(m)) timed.insert(m);
    if (RefreshesOnDeviceChange(m)) device.insert(m);
    if (HasPageView(m)) view.insert(m);
  }
  EXPECT_EQ(cached, (std::set<int>{4, 7, 8, 9, 11}));
  EXPECT_EQ(timed, (std::set<int>{1, 3, 12}));
  EXPECT_EQ(device, (std::set<int>{3, 10, 11}));
  EXPECT_EQ(view, (std::set<int>{0, 9}));
  // This list is not the set above: module 3 refreshes on a device change without being listed,
  // and 12 is listed without being in the set.
  EXPECT_EQ(DevicesChangedModules(), (std::vector<int>{10, 11, 12}));
}

TEST(ModulePolicy, PageCacheKeepsCreationOrder) {
  // The cache is expected to return the very pointers it was given, so only the addresses of these
  // variables matter.
  int a = 0, b = 0, c = 0;
  PageCache<int> cache;
  cache.Append(4, &a);
  cache.Append(7, &b);
  cache.Append(11, &c);
  EXPECT_EQ(cache.Find(7), &b);
  EXPECT_TRUE(cache.Remove(7));
  EXPECT_FALSE(cache.Remove(7));
  EXPECT_EQ(cache.Find(7), nullptr);
  ASSERT_EQ(cache.Size(), 2u);
  // Taking 7 out of 4, 7, 11 closes the gap, so 11 moves from index 2 to index 1.
  EXPECT_EQ(cache.Entries()[1].first, 11);
}

TEST(ToolbarState, LauncherAndModuleStates) {
  ToolbarState t;
  // The id -1 addresses the whole toolbar. Hiding everything still leaves the view and Help
  // buttons, which is the launcher's state.
  t.ShowCommand(-1, false, false);
  for (const auto& b : MainToolbar()) {
    const bool visible = b.command == cmd::kChangeView || b.command == cmd::kHelp;
    EXPECT_EQ(t.IsVisible(b.command), visible) << b.command;
  }
  // What the host does when it shows a module, then a page's own commands.
  t.ShowCommand(cmd::kRefresh, true, true);
  t.ShowCommand(cmd::kChangeView, false, false);
  t.ShowCommand(cmd::kGoBack, true, false);
  // Visible but disabled: the two flags are independent.
  t.ShowCommand(cmd::kProperties, true, false);
  EXPECT_TRUE(t.IsVisible(cmd::kRefresh));
  EXPECT_TRUE(t.IsEnabled(cmd::kRefresh));
  EXPECT_FALSE(t.IsVisible(cmd::kChangeView));
  EXPECT_TRUE(t.IsVisible(cmd::kGoBack));
  EXPECT_TRUE(t.IsEnabled(cmd::kGoBack));  // untracked: always enabled
  EXPECT_TRUE(t.IsVisible(cmd::kProperties));
  EXPECT_FALSE(t.IsEnabled(cmd::kProperties));

  // Hiding keeps the flag; EnableCommand(-1) clears all six.
  t.ShowCommand(cmd::kRefresh, false, false);
  EXPECT_TRUE(t.IsEnabled(cmd::kRefresh));
  t.EnableCommand(-1, false);
  for (int c :
       {cmd::kOptions, cmd::kProperties, cmd::kCustomize, cmd::kRefresh, cmd::kOpen, cmd::kUpLevel})
    EXPECT_FALSE(t.IsEnabled(c)) << c;
  EXPECT_TRUE(t.IsEnabled(cmd::kSave));

  t.ShowCommand(cmd::kHelp, false, false);  // Help never leaves the toolbar
  EXPECT_TRUE(t.IsVisible(cmd::kHelp));
  const unsigned before = t.Generation();
  t.ShowCommand(cmd::kHelp, true, true);
  EXPECT_EQ(t.Generation(), before);  // no change, no re-layout
}

TEST(Resources, ToolbarTooltipsAndLauncher) {
  const auto& buttons = MainToolbar();
  EXPECT_EQ(LoadString(buttons[0].tooltipId), L"Go back to Main Menu");
  EXPECT_EQ(LoadString(buttons[6].tooltipId), L"Advances");
  EXPECT_EQ(buttons[9].command, cmd::kHelp);
  EXPECT_EQ(LoadString(buttons[9].tooltipId), L"About");
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_FALSE(LoadString(buttons[i].tooltipId).empty()) << i;
    EXPECT_EQ(buttons[i].dropDown, buttons[i].command == cmd::kChangeView) << i;
  }
  std::set<int> images;
  for (int i = 0; i < kModuleCount; ++i) {
    // Position and module id must agree, so that an entry can be picked by its module number
    // without a search.
    EXPECT_EQ(LauncherEntries()[static_cast<std::size_t>(i)].moduleId, i);
    images.insert(LauncherEntries()[static_cast<std::size_t>(i)].image);
  }
  EXPECT_EQ(images.size(), 15u);  // each entry its own image
  EXPECT_EQ(CountCommands(*LoadMenu(res::kViewKeysMenu)), 3);
  // Stops here on null, since the loop below dereferences the template.
  ASSERT_NE(FindDialogTemplate(134), nullptr);
  for (int id : {1004, 1002, 1006, 1059, 1003, 1008, 1005, 1009, 1007, 1010})
    EXPECT_NE(FindDialogTemplate(134)->Find(id), nullptr) << id;
  EXPECT_EQ(FindDialogTemplate(133), nullptr);  // pages not built yet have no template
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

TEST(SuiteOptions, CommandLine) {
  std::string error;
  auto o = ParseSuiteOptions({"--device", "/img", "--scale", "2", "--no-splash"}, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->device, "/img");
  EXPECT_DOUBLE_EQ(o->scale, 2.0);
  EXPECT_FALSE(o->splash);
  auto defaults = ParseSuiteOptions({}, &error);
  ASSERT_TRUE(defaults);
  EXPECT_TRUE(defaults->device.empty());
  EXPECT_EQ(defaults->scale, 0.0);  // from the screen
  EXPECT_TRUE(defaults->splash);
  // A missing value, a word, zero, trailing characters and an unknown option must each fail. Zero
  // is refused when given although an absent --scale yields 0.0, and "2x" shows that the whole
  // argument has to be a number.
  for (const auto& bad : std::vector<std::vector<std::string>>{
           {"--device"}, {"--scale", "big"}, {"--scale", "0"}, {"--scale", "2x"}, {"--fast"}}) {
    // Cleared for each case, or text left by the previous one would satisfy the check below.
    error.clear();
    EXPECT_FALSE(ParseSuiteOptions(bad, &error)) << bad[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace korvane
