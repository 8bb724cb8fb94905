// The X server the desktop runs on, when there is one: the display's size
// and depth, and the window manager's client list with each window's
// process, title and class. libX11 is loaded when first needed, so the
// programs start and report without it and without a display.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace ce {

struct X11Screen {
  LONG width = 0;
  LONG height = 0;
  LONG width_mm = 0;
  LONG height_mm = 0;
  LONG depth = 0;
};

struct X11Window {
  std::uint32_t id = 0;  // the X window id (29 bits)
  DWORD pid = 0;         // _NET_WM_PID; 0 when the client does not say
  std::wstring title;    // _NET_WM_NAME, else WM_NAME
  std::wstring class_name;
  bool visible = true;  // not minimised (_NET_WM_STATE_HIDDEN)
};

class X11Session {
 public:
  // nullptr without DISPLAY, without libX11, or when the server refuses.
  static std::unique_ptr<X11Session> Open();
  ~X11Session();
  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;

  X11Screen Screen() const;
  // _NET_CLIENT_LIST in its order; empty without a window manager.
  std::vector<X11Window> Clients() const;
  // The same windows' ids only: one request.
  std::vector<std::uint32_t> ClientIds() const;
  // Asks the window manager to close or to activate a window (EWMH).
  bool RequestClose(std::uint32_t window) const;
  bool RequestActivate(std::uint32_t window) const;
  std::uint32_t ActiveWindow() const;

 private:
  struct Api;
  X11Session() = default;
  std::unique_ptr<Api> api_;
  void* display_ = nullptr;
};

}  // namespace ce
