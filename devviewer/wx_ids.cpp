/*
 * Translates in both directions between command numbers and wx ids by scanning one small table of
 * pairs.
 */
#include "devviewer/wx_ids.h"

#include <array>
#include <utility>

#include "devviewer/quorra_strings.h"

namespace quorra {

namespace {

constexpr std::array<std::pair<int, int>, 8> kIds = {{
    {cmd::kExit, wxID_HIGHEST + 1},
    {cmd::kRefresh, wxID_HIGHEST + 2},
    {cmd::kProperties, wxID_HIGHEST + 3},
    {cmd::kAbout, wxID_HIGHEST + 4},
    {cmd::kByType, wxID_HIGHEST + 14},
    {cmd::kByConnection, wxID_HIGHEST + 15},
    {cmd::kResources, wxID_HIGHEST + 16},
    {cmd::kViewMenu, wxID_HIGHEST + 17},
}};

}  // namespace

int WxIdForCommand(int command) {
  for (const auto& [ours, wx] : kIds)
    if (ours == command) return wx;
  // wxID_ANY matches every id when handed to Bind, so an unlisted command should not be bound with
  // this result.
  return wxID_ANY;
}

std::optional<int> CommandForWxId(int wxId) {
  for (const auto& [ours, wx] : kIds)
    if (wx == wxId) return ours;
  return std::nullopt;
}

}  // namespace quorra
