// One viewer per user: the handheld finds the running window by its class
// and title; here the platform's named mutex, named after both, stands in.
#pragma once

#include <memory>
#include <string>

namespace ce {
class NamedMutex;
}

namespace quorra {

class CSingleInstance {
 public:
  CSingleInstance();
  ~CSingleInstance();
  // True when another viewer already holds the mutex.
  bool AnotherIsRunning() const;
  // "QUORRA Vell Device Manager".
  static std::wstring MutexName();

 private:
  std::unique_ptr<ce::NamedMutex> m_pMutex;
};

}  // namespace quorra
