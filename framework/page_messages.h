// Private window messages between the frame, the host and the pages.
#pragma once

namespace korvane {

inline constexpr int WM_USER = 0x0400;
inline constexpr int WM_FRAME_DEVICES_CHANGED = WM_USER + 100;
inline constexpr int WM_PAGE_OPEN = WM_USER + 101;
inline constexpr int WM_HOST_RESHOW = WM_USER + 102;
inline constexpr int WM_PAGE_SETVIEW = WM_USER + 103;
inline constexpr int WM_PAGE_GETVIEW = WM_USER + 104;
inline constexpr int WM_PAGE_UPLEVEL = WM_USER + 105;

// The view after "Change View": values, both, keys, values again.
inline int NextView(int view) { return view >= 1 && view < 3 ? view + 1 : 1; }

}  // namespace korvane
