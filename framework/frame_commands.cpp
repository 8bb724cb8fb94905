/*
 * Forwards calls to the one registered frame and drops them silently while none is set. The
 * pointer is not owned, so it must be reset to null before the frame is destroyed.
 */
#include "framework/frame_commands.h"

namespace korvane {
namespace {

// Belongs to the user-interface thread.
FrameCommands* g_frame = nullptr;

}  // namespace

void SetFrameCommands(FrameCommands* frame) { g_frame = frame; }

void ShowCommand(int cmd, bool show, bool enable) {
  if (g_frame) g_frame->ShowCommand(cmd, show, enable);
}

void EnableCommand(int cmd, bool enable) {
  if (g_frame) g_frame->EnableCommand(cmd, enable);
}

void PostFrameDevicesChanged() {
  if (g_frame) g_frame->PostDevicesChanged();
}

void PostHostReshow(int moduleId) {
  if (g_frame) g_frame->PostHostReshow(moduleId);
}

void PauseHostRefresh(bool paused) {
  if (g_frame) g_frame->PauseHostRefresh(paused);
}

}  // namespace korvane
