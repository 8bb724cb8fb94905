/*
 * Looks up the text of a string id in a constant map that is built once, on the first call. An id
 * without an entry gives an empty string, not an error.
 */
#include "resources/string_table.h"

#include <map>

namespace korvane {

std::wstring LoadString(int id) {
  static const std::map<int, std::wstring> kStrings = {
      {IDS_SAVE, L"Save"},
      {IDS_ABOUT, L"About"},
      {IDS_APP_TITLE, L"Korvane"},
      {IDS_GO_BACK, L"Go back to Main Menu"},
      {IDS_REFRESH, L"Refresh"},
      {IDS_OPEN, L"Open"},
      {IDS_OPTION, L"Option"},
      {IDS_ADVANCES, L"Advances"},
      {IDS_VIEWS, L"Views"},
      {IDS_GO_UP, L"Go Up"},
      {IDS_PROPERTIES, L"Properties"},
  };
  auto it = kStrings.find(id);
  return it == kStrings.end() ? std::wstring() : it->second;
}

}  // namespace korvane
