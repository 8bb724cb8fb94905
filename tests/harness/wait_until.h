// Waiting for something another thread or process does: poll the condition
// until it holds, up to a timeout, instead of sleeping a fixed time and
// hoping the other side was quick enough.
#pragma once

#include <chrono>
#include <thread>

namespace kvtest {

inline constexpr std::chrono::seconds kPatience{10};

// True once `done()` holds; false when `timeout` passed first. `done` runs
// on the calling thread, so it may also pump that thread's events.
template <class Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds timeout = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace kvtest
