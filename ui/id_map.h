// The one place that knows toolkit ids. The suite's command and window ids
// (32776, 57664, 59648 ...) are above what wx accepts or collide with its
// stock ids, so each is given a wx id here; ids below wx's stock range are
// used as they are.
#pragma once

namespace korvane::ui {

// The wx id for a suite id (a command, control or window id).
int WxId(int suiteId);
// The suite id for a wx id; the wx id itself when it is not mapped.
int SuiteId(int wxId);

}  // namespace korvane::ui
