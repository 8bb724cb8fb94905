// The suite's string table.
#pragma once

#include <string>

namespace korvane {

inline constexpr int IDS_SAVE = 65003;
inline constexpr int IDS_ABOUT = 65007;
inline constexpr int IDS_APP_TITLE = 65010;
inline constexpr int IDS_GO_BACK = 65011;
inline constexpr int IDS_REFRESH = 65012;
inline constexpr int IDS_OPEN = 65013;
inline constexpr int IDS_OPTION = 65014;
inline constexpr int IDS_ADVANCES = 65015;
inline constexpr int IDS_VIEWS = 65017;
inline constexpr int IDS_GO_UP = 65018;
inline constexpr int IDS_PROPERTIES = 65019;

// The text of string `id`, or an empty string when the table has none.
std::wstring LoadString(int id);

}  // namespace korvane
