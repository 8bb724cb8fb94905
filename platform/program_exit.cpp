/*
 * Parks shared references in one mutex-guarded list, on request or when a process-wide flag is
 * set, and ends the process without running destructors.
 */
#include "platform/program_exit.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <vector>

namespace ce {
namespace {

struct Kept {
  std::mutex mutex;
  std::vector<std::shared_ptr<const void>> objects;
};

Kept& KeptObjects() {
  static Kept kept;
  return kept;
}

std::atomic<bool> g_endsWithoutTeardown{false};

}  // namespace

void KeepUntilExit(std::shared_ptr<const void> object) {
  Kept& kept = KeptObjects();
  std::lock_guard lock(kept.mutex);
  kept.objects.push_back(std::move(object));
}

void WillEndWithoutTeardown() { g_endsWithoutTeardown = true; }

bool EndsWithoutTeardown() { return g_endsWithoutTeardown; }

void ReleaseAtEnd(std::shared_ptr<const void> object) {
  // With the flag unset, the by-value parameter drops its reference on return.
  if (g_endsWithoutTeardown) KeepUntilExit(std::move(object));
}

void EndProgram(int code) {
  std::cout.flush();
  std::cerr.flush();
  // Comes after the C++ streams, which may write into stdio's buffers; _Exit runs no exit handlers
  // that would flush them.
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace ce
