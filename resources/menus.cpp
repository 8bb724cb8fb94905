/*
 * Builds the suite's menus and its toolbar as plain data, tying each text or string id to a
 * command number. LoadMenu returns a fresh tree on each call, so a caller may change its copy,
 * while MainToolbar hands out one shared constant array.
 */
#include "resources/menus.h"

#include "resources/command_ids.h"
#include "resources/string_table.h"

namespace korvane {
namespace {

MenuItem Item(const wchar_t* text, int id) { return {text, id, {}}; }
// An entry with no values set stands for a separator line.
MenuItem Separator() { return {}; }
// Popups carry id 0 because they open a list and send no command of their own.
MenuItem Popup(const wchar_t* text, std::vector<MenuItem> children) {
  return {text, 0, std::move(children)};
}

// Only the cmd names are brought in, so kMainMenu here is the command 32775 and not the menu
// resource 128 of the same name in res.
std::vector<MenuItem> MainMenu() {
  using namespace cmd;
  return {
      Popup(L"File",
            {Item(L"Main Menu", kMainMenu), Item(L"Host Device", kSwitchDevice), Separator(),
             Item(L"Help", kHelp), Item(L"About", kAbout), Separator(), Item(L"E&xit", kExit)}),
      Popup(L"View",
            {Item(L"Refresh", kRefresh), Separator(), Item(L"Properties", kProperties), Separator(),
             Item(L"Change View", kChangeView), Separator(), Item(L"Up one level", kUpLevel)}),
      Popup(L"Tools", {Item(L"Open", kOpen), Separator(), Item(L"Customize...", kCustomize),
                       Item(L"Options...", kOptions), Separator(), Item(L"Find...", kFind)}),
      Popup(L"Window",
            {Popup(L"System",
                   {Item(L"System Information", kSystemInfo), Separator(), Item(L"Memory", kMemory),
                    Item(L"Task Manager", kTaskManager), Separator(), Item(L"Power", kPower),
                    Separator(), Item(L"Internet Option", kInternetOption)}),
             Popup(L"Software",
                   {Item(L"DLL's", kDlls), Item(L"Registered ActiveX Control", kActiveX),
                    Separator(), Item(L"Databases", kDatabases), Item(L"Media Files", kMediaFiles),
                    Item(L"Installed Software", kInstalledSoftware),
                    Item(L"Application Files", kAppFiles)}),
             Popup(L"Hardware", {Item(L"Storage Card", kStorageCard), Separator(),
                                 Item(L"Device Manager", kDeviceManager), Separator(),
                                 Item(L"Network Settings", kNetwork)})}),
  };
}

}  // namespace

std::optional<std::vector<MenuItem>> LoadMenu(int id) {
  // The numbers equal res::kMainMenu, res::kViewKeysMenu and res::kLauncherViewMenu, so a change
  // there must be made here too. An unknown id gives an empty optional, which differs from a menu
  // without entries.
  switch (id) {
    case 128:
      return MainMenu();
    case 161:
      return std::vector<MenuItem>{Item(L"View Keys", cmd::kViewKeys),
                                   Item(L"View Values", cmd::kViewValues),
                                   Item(L"View Both", cmd::kViewBoth)};
    case 162:
      return std::vector<MenuItem>{Item(L"View as Icon", cmd::kViewAsIcon),
                                   Item(L"View as List", cmd::kViewAsList)};
    default:
      return std::nullopt;
  }
}

// Counts through nested popups by recursion. A popup adds the commands below it but not itself,
// and an entry with id 0 adds nothing; menu 161 gives 3. An empty list gives 0.
int CountCommands(const std::vector<MenuItem>& items) {
  int n = 0;
  for (const auto& item : items)
    n += item.IsSubmenu() ? CountCommands(item.children) : (item.id != 0);
  return n;
}

const std::array<ToolbarButton, kToolbarButtonCount>& MainToolbar() {
  using namespace cmd;
  // Built once, on the first call, so the returned reference stays valid until the program ends.
  // The array size is fixed by kToolbarButtonCount: an extra row does not compile, but a missing
  // one does and leaves a default button at the end, so change both together.
  static const std::array<ToolbarButton, kToolbarButtonCount> kButtons = {{
      {kGoBack, IDS_GO_BACK, false},
      {kSave, IDS_SAVE, false},
      {kRefresh, IDS_REFRESH, false},
      {kOpen, IDS_OPEN, false},
      {kProperties, IDS_PROPERTIES, false},
      {kOptions, IDS_OPTION, false},
      {kCustomize, IDS_ADVANCES, false},
      {kUpLevel, IDS_GO_UP, false},
      {kChangeView, IDS_VIEWS, true},
      {kHelp, IDS_ABOUT, false},
  }};
  return kButtons;
}

}  // namespace korvane
