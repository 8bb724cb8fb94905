// The host device's one rule for acting on the machine: actions are off
// unless the program was started with --allow-actions. A refused action sets
// ERROR_ACTIONS_OFF and tells the notice, so a program can say why even
// where the caller ignores the failure (a cache folder emptied file by file).
#pragma once

#include <functional>

namespace ce {

using RefusedActionNotice = std::function<void()>;
// The program's notice; an empty one for none. Called on the thread that
// was refused.
void SetRefusedActionNotice(RefusedActionNotice notice);

class HostActionPolicy {
 public:
  explicit HostActionPolicy(bool allowed) : allowed_(allowed) {}
  bool Allowed() const { return allowed_; }
  // True when actions are on; otherwise false with ERROR_ACTIONS_OFF, after
  // telling the notice.
  bool Permit() const;

 private:
  bool allowed_;
};

}  // namespace ce
