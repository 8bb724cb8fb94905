// One viewer per user: the handheld finds the running window by its class
// and title; here a lock named after both stands in for that.
#pragma once

#include <memory>

class wxSingleInstanceChecker;

namespace quorra {

class CSingleInstance {
 public:
  CSingleInstance();
  ~CSingleInstance();
  // True when another viewer already holds the lock.
  bool AnotherIsRunning() const;

 private:
  std::unique_ptr<wxSingleInstanceChecker> m_pChecker;
};

}  // namespace quorra
