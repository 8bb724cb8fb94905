// What the GUI tells the user on the host device: why an action was refused
// (once per user action, unless the page already said it), and how far a
// long walk of the machine's files has got, with a way to cancel it.
#pragma once

#include <chrono>
#include <memory>

#include "common/message_box.h"

namespace ce {
class DeviceImage;
}

namespace korvane {

// A message-box sink that counts what it shows, so a refusal notice can
// tell whether the page has spoken since.
class CountingMessageBoxSink : public MessageBoxSink {
 public:
  explicit CountingMessageBoxSink(MessageBoxSink& inner) : m_inner(inner) {}
  int Show(const std::wstring& text, const std::wstring& caption, unsigned type) override;
  unsigned Shown() const { return m_nShown; }

 private:
  MessageBoxSink& m_inner;
  unsigned m_nShown = 0;
};

// Installs the refusal notice (shown after the current event, when no
// message box came up meanwhile) for the whole program; the sink must be
// the current one and outlive the program's event loop.
void InstallRefusalNotice(CountingMessageBoxSink& sink);
void RemoveRefusalNotice();

// While alive, walks of the device's files (a host device only) show a
// progress window once they take longer than `showAfter`, whose Cancel
// stops the walk.
class HostWalkProgress {
 public:
  static constexpr std::chrono::milliseconds kShowAfter{700};
  explicit HostWalkProgress(ce::DeviceImage& device,
                            std::chrono::milliseconds showAfter = kShowAfter);
  ~HostWalkProgress();
  HostWalkProgress(const HostWalkProgress&) = delete;
  HostWalkProgress& operator=(const HostWalkProgress&) = delete;

 private:
  struct State;
  std::unique_ptr<State> m_state;
  ce::DeviceImage& m_device;
};

}  // namespace korvane
