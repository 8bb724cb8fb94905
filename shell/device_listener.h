// The frame's device-change listener: one worker thread waits for the
// system's device-change event and hands each accepted change to the UI
// thread; after one change it stays disarmed until the frame's five-second
// timer rearms it, so bursts of changes refresh once. Both flags are shared
// with the worker and therefore atomic.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace korvane {

class DeviceChangeListener {
 public:
  // Blocks until the event is signalled; false when the wait fails.
  using Wait = std::function<bool()>;
  // Makes a pending Wait return (used to stop the worker).
  using Wake = std::function<void()>;
  // Runs on the worker thread: must only hand the change over.
  using Changed = std::function<void()>;

  DeviceChangeListener() = default;
  ~DeviceChangeListener() { Stop(); }
  DeviceChangeListener(const DeviceChangeListener&) = delete;
  DeviceChangeListener& operator=(const DeviceChangeListener&) = delete;

  // Starts the worker when armed (it is at construction).
  void Start(Wait wait, Wake wake, Changed changed);
  // Sets the stop flag, wakes the worker and waits for it to end.
  void Stop();
  // The quiet time is over: the next change is handed over again.
  void Rearm() { m_bListenerArmed = true; }
  bool IsArmed() const { return m_bListenerArmed; }
  bool IsRunning() const { return m_thread.joinable(); }
  // Changes the worker has dealt with, handed over or dropped: lets a
  // caller wait for the worker instead of guessing how long it takes.
  unsigned ChangesTaken() const { return m_changesTaken; }

 private:
  void Run();

  std::atomic<bool> m_bStopListener{false};
  std::atomic<bool> m_bListenerArmed{true};
  std::atomic<unsigned> m_changesTaken{0};
  Wait m_wait;
  Wake m_wake;
  Changed m_changed;
  std::thread m_thread;
};

}  // namespace korvane
