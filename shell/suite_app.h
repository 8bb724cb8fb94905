// CSuiteApp: start-up and shutdown of the suite's program.
#pragma once

#include <wx/app.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/suite_device.h"
#include "shell/suite_options.h"

namespace ce {
class NamedMutex;
class TopLevelWindowPublication;
}

namespace korvane {

class CMainFrame;

class CSuiteApp : public wxApp {
 public:
  CSuiteApp();
  ~CSuiteApp() override;
  bool OnInit() override;
  int OnExit() override;

 private:
  void ShowSplash();

  SuiteOptions m_options;
  std::unique_ptr<ce::NamedMutex> m_hInstanceMutex;
  // Lets a second start find the frame by its title and bring it forward.
  std::unique_ptr<ce::TopLevelWindowPublication> m_pFramePublication;
  std::unique_ptr<SuiteDevice> m_device;
};

// The program's main().
int RunSuite(int argc, char** argv);

}  // namespace korvane
