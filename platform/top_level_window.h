// Top-level windows found by title across the programs of this host, the
// way a second instance on the device finds the first with FindWindow and
// brings it to the front with SetForegroundWindow.
//
// A program publishes its main window under its title; another process
// asking for that title makes the publisher's callback run. Only processes
// of the same user can ask (the socket lives in a private folder and the
// peer's credentials are checked).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

namespace ce {

class TopLevelWindowPublication {
 public:
  virtual ~TopLevelWindowPublication() = default;
};

// How long a caller may take to send its request before it is dropped.
inline constexpr std::chrono::milliseconds kSilentPeerLimit{1000};

// Publishes a window title. `bring_to_front` runs on a listener thread, not
// the UI thread: hand it over (wx: CallAfter). nullptr when the title is
// already published by a live process or nothing can be set up (the last
// error says why). Destroying the publication returns at once, whatever
// callers are still connected.
std::unique_ptr<TopLevelWindowPublication> PublishTopLevelWindow(
    std::wstring_view title, std::function<void()> bring_to_front,
    std::chrono::milliseconds silent_peer_limit = kSilentPeerLimit);

// FindWindow + SetForegroundWindow: true when a window with this title was
// found and asked to come to the front.
bool BringTopLevelWindowToFront(std::wstring_view title);

}  // namespace ce
