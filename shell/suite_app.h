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
  // `device` is the one checked before start-up; without one the start
  // shows `refusal` and ends. `findDefaultImage` finds the image to switch
  // to from the host.
  CSuiteApp(SuiteOptions options, DefaultImageFinder findDefaultImage,
            std::unique_ptr<SuiteDevice> device, std::string refusal);
  ~CSuiteApp() override;
  bool OnInit() override;
  int OnExit() override;

 private:
  void ShowSplash();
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
  std::string m_strRefusal;
};

// The program's main(); `findDefaultImage` finds the image when no
// --device is given. Exit codes: 0 a normal end, or a second start that
// brought the running one forward; 1 a refused image; 2 a bad argument.
int RunSuite(int argc, char** argv, const DefaultImageFinder& findDefaultImage);

}  // namespace korvane
