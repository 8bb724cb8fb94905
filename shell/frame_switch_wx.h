// Moving the suite to another device while it runs: the frame's pages hold
// on to the device they were built on, so the frame is replaced.
#pragma once

namespace korvane {

class CMainFrame;
class SuiteDevice;

// Makes `device` the suite's device: current for every service, the
// reports named after its registry's device name.
void InstallSuiteDevice(SuiteDevice& device);
// Closes the current frame (while the old device is still current, so its
// pages close on what they were built on), installs `device` and opens a
// new frame on it, which becomes the program's top window. The old device
// must stay open until the old frame is gone (the next idle time).
CMainFrame* ReopenFrameOn(SuiteDevice& device);

}  // namespace korvane
