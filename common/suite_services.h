// The device services the suite's windows use, set once at start-up (or by
// a test) and read by pages and helpers on the user-interface thread.
#pragma once

namespace ce {
class Registry;
class Shell;
}  // namespace ce

namespace korvane {

// The registry of the device image (settings live there); nullptr before
// start-up, when settings are simply not kept.
ce::Registry* SuiteRegistry();
void SetSuiteRegistry(ce::Registry* registry);

// The device shell (open requests); nullptr when there is none.
ce::Shell* SuiteShell();
void SetSuiteShell(ce::Shell* shell);

}  // namespace korvane
