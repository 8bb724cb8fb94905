// One running suite per user: the first instance holds a lock and listens
// on a local socket beside it; a second start finds the lock taken, asks the
// first one to come to the front and ends.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

namespace korvane {

class InstanceChannel {
 public:
  InstanceChannel() = default;
  ~InstanceChannel() { Release(); }
  InstanceChannel(const InstanceChannel&) = delete;
  InstanceChannel& operator=(const InstanceChannel&) = delete;

  // The lock and socket of instance `name` in `dir` (the user's runtime
  // folder unless a test gives its own).
  static std::filesystem::path DefaultDir();

  // True when this process is now the running instance; `raise` then runs
  // on a worker thread whenever a later start asks for the window. False
  // when another instance holds the lock: it has been asked to come to the
  // front.
  bool Claim(const std::filesystem::path& dir, const std::string& name,
             std::function<void()> raise);
  void Release();

 private:
  void Serve();

  int m_hLock = -1;
  int m_hSocket = -1;
  std::filesystem::path m_socketPath;
  std::function<void()> m_raise;
  std::atomic<bool> m_bStop{false};
  std::thread m_thread;
};

}  // namespace korvane
