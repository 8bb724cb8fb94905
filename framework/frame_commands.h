// What pages ask of the frame they sit in: showing, hiding, enabling and
// disabling toolbar and menu commands, and the two posted frame messages.
// The frame installs itself here, so pages never know the frame's class;
// without a frame every request does nothing.
#pragma once

namespace korvane {

class FrameCommands {
 public:
  virtual ~FrameCommands() = default;
  virtual void ShowCommand(int cmd, bool show, bool enable) = 0;
  virtual void EnableCommand(int cmd, bool enable) = 0;
  // WM_FRAME_DEVICES_CHANGED, handled once the caller's handler is done.
  virtual void PostDevicesChanged() = 0;
  // WM_HOST_RESHOW: the host shows `moduleId` again.
  virtual void PostHostReshow(int moduleId) = 0;
  // Stops the host's auto-refresh timer, or starts it again (5000 ms) when
  // the current module refreshes itself.
  virtual void PauseHostRefresh(bool /*paused*/) {}
};

// The frame's link, or nullptr to remove it.
void SetFrameCommands(FrameCommands* frame);

void ShowCommand(int cmd, bool show, bool enable);
void EnableCommand(int cmd, bool enable);
// The cached Storage Card, Device Manager and Network pages are refreshed.
void PostFrameDevicesChanged();
// The Network page when its number of connections changes.
void PostHostReshow(int moduleId);
// The Network page while its Details dialog is open.
void PauseHostRefresh(bool paused);

}  // namespace korvane
