// CSuiteApp: start-up and shutdown of the suite's program.
#pragma once

#include <wx/app.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/default_image_finder.h"
#include "shell/suite_device.h"
#include "shell/suite_options.h"

namespace ce {
class NamedMutex;
class TopLevelWindowPublication;
}  // namespace ce

namespace korvane {

class CMainFrame;
class CountingMessageBoxSink;
class HostWalkProgress;

class CSuiteApp : public wxApp {
 public:
  explicit CSuiteApp(SuiteOptions options, DefaultImageFinder findDefaultImage = {});
  ~CSuiteApp() override;
  bool OnInit() override;
  int OnExit() override;

 private:
  void ShowSplash();
  // The device the suite starts on: --host, --device DIR or the default image.
  std::unique_ptr<SuiteDevice> OpenStartDevice(std::string* error);
  std::unique_ptr<SuiteDevice> OpenImageDevice(std::string* error);
  // Shows the progress of long file walks while the device is the host.
  void WatchHostWalks();
  // File > Host Device / Device Image: a new frame over the other device.
  void SwitchDevice();

  SuiteOptions m_options;
  std::unique_ptr<ce::NamedMutex> m_hInstanceMutex;
  // Lets a second start find the frame by its title and bring it forward.
  std::unique_ptr<ce::TopLevelWindowPublication> m_pFramePublication;
  std::unique_ptr<SuiteDevice> m_device;
  DefaultImageFinder m_findDefaultImage;
  // The device switched away from: kept open while the old frame's pages
  // may still reach it, and for switching back.
  std::unique_ptr<SuiteDevice> m_otherDevice;
  std::unique_ptr<CountingMessageBoxSink> m_pCountingSink;
  std::unique_ptr<HostWalkProgress> m_pWalkProgress;
};

// The program's main(); `findDefaultImage` finds the image when no
// --device is given.
int RunSuite(int argc, char** argv, DefaultImageFinder findDefaultImage);

}  // namespace korvane
