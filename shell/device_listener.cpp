#include "shell/device_listener.h"

namespace korvane {

void DeviceChangeListener::Start(Wait wait, Wake wake, Changed changed) {
  if (m_thread.joinable() || !m_bListenerArmed || !wait) return;
  m_wait = std::move(wait);
  m_wake = std::move(wake);
  m_changed = std::move(changed);
  m_bStopListener = false;
  m_thread = std::thread([this] { Run(); });
}

void DeviceChangeListener::Run() {
  while (!m_bStopListener) {
    if (!m_wait()) break;
    if (m_bStopListener) break;
    // Changes while disarmed are dropped, not replayed later.
    if (m_bListenerArmed.exchange(false) && m_changed) m_changed();
    ++m_changesTaken;  // after the hand-over, so a waiter finds it queued
  }
}

void DeviceChangeListener::Stop() {
  if (!m_thread.joinable()) return;
  m_bStopListener = true;
  if (m_wake) m_wake();
  m_thread.join();
}

}  // namespace korvane
