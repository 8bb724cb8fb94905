// Runs code that must not wait on a FIFO. Should it still be running after
// a long while (it opened the FIFO for reading and waits for a writer), the
// guard opens and closes the FIFO's write end until it returns, so the test
// fails instead of hanging the run.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace korvane::test {

template <class Fn>
void RunWithoutWaitingOn(const std::filesystem::path& fifo, Fn&& fn) {
  auto done = std::async(std::launch::async, std::forward<Fn>(fn));
  if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) return done.get();
  ADD_FAILURE() << "still waiting on " << fifo << " after 30 s";
  while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
  }
  done.get();
}

}  // namespace korvane::test
